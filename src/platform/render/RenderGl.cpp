/*
 * Turns meshes, materials and instance data into GL state for the render passes. Mesh uploads are
 * cached in a slot on the mesh itself, keyed by context number and mesh version, so an unchanged
 * mesh costs two comparisons. Instance attributes are written into whichever vertex array is
 * bound, so the mesh's array has to be bound first. Cheaply lit programs are set up per variant on
 * demand, from source strings that outlive a change of context.
 */
#include <epoxy/gl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderGl.h"
#include "platform/render/ShaderSources.h"

namespace render_detail {

GLenum blendFactor(int f) {
  switch (f) {
    case 0: return GL_ZERO;
    case 1: return GL_ONE;
    case 2: return GL_DST_COLOR;
    case 3: return GL_SRC_COLOR;
    case 4: return GL_ONE_MINUS_DST_COLOR;
    case 5: return GL_SRC_ALPHA;
    case 6: return GL_ONE_MINUS_SRC_COLOR;
    case 7: return GL_DST_ALPHA;
    case 8: return GL_ONE_MINUS_DST_ALPHA;
    case 9: return GL_SRC_ALPHA_SATURATE;
    case 10: return GL_ONE_MINUS_SRC_ALPHA;
    default: return GL_ONE;
  }
}

// The slot keeps the vertex array in ids[0], the vertex buffer in ids[1] and the index buffer in
// ids[2]. The array ends up bound only when an upload happened, so callers must bind the returned
// name themselves.
GLuint meshVao(const Mesh& m, uint32_t ctx) {
  GpuSlot& s = m.gpu;
  if (s.context != ctx) {
    // Names made in another context mean nothing in this one, so they are forgotten here, not
    // deleted.
    s = GpuSlot{};
    glGenVertexArrays(1, &s.ids[0]);
    glGenBuffers(2, &s.ids[1]);
    s.context = ctx;
  }
  if (s.version != m.version()) {
    // Interleaves 8 floats per vertex: 24 vertices give 192 floats, or 768 bytes. Vertices beyond
    // the end of the normals point up, and those beyond the end of the uvs get (0, 0).
    std::vector<float> data;
    data.reserve(m.positions.size() * 8);
    for (size_t i = 0; i < m.positions.size(); ++i) {
      const glm::vec3& p = m.positions[i];
      glm::vec3 n = i < m.normals.size() ? m.normals[i] : glm::vec3(0, 1, 0);
      glm::vec2 t = i < m.uvs.size() ? m.uvs[i] : glm::vec2(0.0f);
      data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y});
    }
    // The vertex array records the index buffer binding and the attribute pointers, so it must be
    // bound before either is set.
    glBindVertexArray(s.ids[0]);
    glBindBuffer(GL_ARRAY_BUFFER, s.ids[1]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.ids[2]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)), m.indices.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    s.count = static_cast<int>(m.indices.size());
    s.version = m.version();
  }
  return s.ids[0];
}

bool closedShape(const Mesh& m) {
  struct Shape {
    const Mesh* mesh;
    uint64_t version;
  };
  // The versions are noted once, at the first call. A later edit that changes a shape's version
  // makes it count as open, so the shadow pass stops culling its faces.
  static const std::array<Shape, 4> shapes = [] {
    std::array<Shape, 4> s{};
    const char* names[] = {"cube", "sphere", "capsule", "cylinder"};
    for (size_t i = 0; i < s.size(); ++i) {
      const Mesh* b = Mesh::builtin(names[i]).get();
      s[i] = {b, b->version()};
    }
    return s;
  }();
  for (const Shape& s : shapes)
    if (&m == s.mesh) return m.version() == s.version;
  return false;
}

const Mesh& meshForScreen(const Mesh& m, const glm::mat4& model, float worldPerPixel) {
  if (m.lods().empty() || !(worldPerPixel > 0.0f)) return m;
  // The longest matrix column is the largest axis scale, which gives the strictest tolerance in
  // mesh units: 0.1 world units per pixel at scale 2 allows an error of 0.05. The negated
  // comparisons also send NaN to the full mesh.
  const float scale = std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                                glm::length(glm::vec3(model[2]))});
  if (!(scale > 0.0f)) return m;
  return m.lodWithin(worldPerPixel / scale);
}

bool belowShadowTexel(const Bounds& b, float texel) {
  // Twice the length of the extents is the box's diagonal, which no side or view of the box can
  // exceed.
  return 2.0f * glm::length(b.extents) < texel;
}

void applyMaterialState(const Material& m, bool mirrored) {
  if (m.blends()) {
    glEnable(GL_BLEND);
    // Alpha has its own factors so that it adds up as coverage: 0.5 drawn over 1 gives 0.5 + 1 *
    // 0.5 = 1.
    glBlendFuncSeparate(blendFactor(m.getInt("_SrcBlend")), blendFactor(m.getInt("_DstBlend")), GL_ONE,
                        GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
  glDepthMask(m.getInt("_ZWrite") != 0 ? GL_TRUE : GL_FALSE);
  int cull = m.getInt("_Cull");
  if (cull == 0) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(cull == 1 ? GL_FRONT : GL_BACK);
  }
  // Fronts are clockwise; a mirroring transform reverses the winding on screen, so the front side
  // is swapped with it.
  glFrontFace(mirrored ? GL_CCW : GL_CW);
}

void bindInstanceAttributes(GLuint buffer, size_t offset, int floats) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  const auto stride = static_cast<GLsizei>(floats * sizeof(float));
  for (GLuint c = 0; c < 4; ++c) {
    glEnableVertexAttribArray(3 + c);
    glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset + c * 4 * sizeof(float)));
    glVertexAttribDivisor(3 + c, 1);
  }
  for (GLuint c = 0; c < 3; ++c) {
    if (floats < RenderSystem::kMeshInstance) {
      // The same vertex array serves passes with both layouts and remembers what was enabled, so
      // attributes left on by a full instance must be turned off.
      glDisableVertexAttribArray(7 + c);
      continue;
    }
    glEnableVertexAttribArray(7 + c);
    // The three vectors follow the 16 matrix floats, so they start at floats 16, 19 and 22 of a
    // copy.
    glVertexAttribPointer(7 + c, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offset + (16 + c * 3) * sizeof(float)));
    glVertexAttribDivisor(7 + c, 1);
  }
}

}  // namespace render_detail

std::string RenderSystem::Gl::cheapName(unsigned slot) {
  return std::string(slot >= kCheapVariants ? "instanced " : "") + "cheaply lit standard (variant " +
         std::to_string(slot % kCheapVariants) + ")";
}

GlProgram& RenderSystem::Gl::cheapProgram(unsigned variant, bool instanced) {
  // Masking keeps the slot inside the array. Variant 6 (shadowed and glossy) is slot 6, or 6 + 64
  // = 70 when instanced.
  variant &= render_detail::kCheapAll;
  const unsigned slot = variant + (instanced ? kCheapVariants : 0u);
  GlProgram& p = cheap[slot];
  if (cheapSetUp[slot]) return p;
  cheapSetUp[slot] = true;
  // The sources must outlive the program: one set per variant for the process.
  struct Sources {
    std::string vertex, prelude, name;
  };
  static std::array<std::unique_ptr<Sources>, 2 * kCheapVariants> sources;
  auto& src = sources[slot];
  if (!src) {
    std::string defines = ShaderSources::cheapLight;
    const std::pair<unsigned, const char*> named[] = {{render_detail::kCheapShadowed, "SHADOWED"},
                                                      {render_detail::kCheapGlossy, "GLOSSY"},
                                                      {render_detail::kCheapTwoSided, "TWO_SIDED"},
                                                      {render_detail::kCheapFog, "FOG"},
                                                      {render_detail::kCheapCutout, "CUTOUT"}};
    for (const auto& [b, define] : named)
      if (variant & b) defines += std::string("#define ") + define + " 1\n";
    src = std::make_unique<Sources>();
    // The vertex source takes the defines before the untextured part is appended, so that part
    // reaches the fragment prelude alone.
    src->vertex = (instanced ? std::string(ShaderSources::instanced) : std::string()) + defines + ShaderSources::standardVertex;
    if (variant & render_detail::kCheapUntextured) defines += ShaderSources::untextured;
    src->prelude = defines + ShaderSources::fragmentCommon;
    src->name = cheapName(slot);
  }
  p.buildOnFirstUse(src->vertex.c_str(), ShaderSources::standardFragment, src->prelude.c_str(), src->name.c_str());
  return p;
}
