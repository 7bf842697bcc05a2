#pragma once
// The renderer's long-lived GPU objects and the helpers its parts share. Only
// the renderer's own files include this. The parts: RenderSystem.cpp (context,
// overlays, the frame's order), RenderFrameTarget.cpp (the offscreen target),
// RenderShadowPass.cpp (the sun's shadow map), CameraPass.cpp (one camera:
// culling, sorting, one drawer per renderer kind), RenderGl.cpp (helpers).
#include <epoxy/gl.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/Bounds.h"
#include "platform/render/GlProgram.h"
#include "platform/render/RenderSystem.h"

class Material;
class Mesh;

namespace render_detail {

struct SpriteVertex {
  glm::vec3 pos;
  glm::vec2 uv;
  glm::vec4 color;
};

// GL's blend factor for a material's _SrcBlend / _DstBlend value.
GLenum blendFactor(int f);

using Planes = std::array<glm::vec4, 6>;

inline Planes frustumPlanes(const glm::mat4& m) {
  glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
  glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
  glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
  glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
  return {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
}

inline bool outside(const Planes& ps, const Bounds& b) {
  for (const auto& p : ps) {
    glm::vec3 n(p);
    float r = glm::dot(b.extents, glm::abs(n));
    if (glm::dot(n, b.center) + p.w + r < 0.0f) return true;
  }
  return false;
}

// Uploads (or refreshes) a mesh; returns its vertex array.
GLuint meshVao(const Mesh& m, uint32_t ctx);
// The built-in solids, as long as nobody edited their shared arrays.
bool closedShape(const Mesh& m);
// The version of `m` to draw where one world unit spans 1 / worldPerPixel
// pixels (or shadow map texels): the coarsest whose outline stays within
// one (no-multisampling edges step by a pixel anyway).
const Mesh& meshForScreen(const Mesh& m, const glm::mat4& model, float worldPerPixel);
// At Low the map is read with two filtered taps a texel apart, which smooth a
// shadow's edge over about two texels: a caster's outline may stray that far.
inline constexpr float kShadowLodTexels = 2.0f;
// A caster narrower than a shadow texel across every side may cover no texel
// centre at all; what it would leave the blur washes out.
bool belowShadowTexel(const Bounds& b, float texel);
// Blending, depth writes, culling and winding of a material.
void applyMaterialState(const Material& m, bool mirrored);
// Points the bound vertex array's per-copy attributes (RenderSystem::TapInstances)
// at `buffer` from `offset` bytes, `floats` to a copy; with kShadowInstance
// 7-9 are turned off.
void bindInstanceAttributes(GLuint buffer, size_t offset, int floats);

// What a draw with the cheaply lit program needs per pixel. Software GL runs
// both sides of a branch on a uniform, so each need is a variant of its own.
enum CheapVariant : unsigned {
  kCheapUntextured = 1,  // no texture fetch
  kCheapShadowed = 2,    // the shadow map's lookup
  kCheapGlossy = 4,      // the highlight
  kCheapTwoSided = 8,    // faces seen from behind, lit per pixel
  kCheapFog = 16,
  kCheapCutout = 32,     // alpha test
  kCheapAll = 63,
};
}  // namespace render_detail

// Made once per context and kept: programs, vertex arrays and buffers, the
// frame target (remade when the screen or the sampling changes) and the shadow
// map. Nothing of a single frame lives here but the reused scratch arrays.
struct RenderSystem::Gl {
  GlProgram standard, unlit, sprite, shadow, sky;
  GlProgram standardUntextured;  // the standard body for materials without a texture
  GlProgram skyPlain;            // the sky without stars, lit cheaply (Low quality)
  // The same drawing many copies at once (ShaderSources::instanced).
  GlProgram standardInst, unlitInst, standardUntexturedInst, shadowInst;
  // The standard program lit cheaply (Low quality), one variant per set of
  // CheapVariant bits, one by one and instanced (the second half), each
  // built when first drawn with.
  static constexpr unsigned kCheapVariants = render_detail::kCheapAll + 1;
  std::array<GlProgram, 2 * kCheapVariants> cheap;
  std::bitset<2 * kCheapVariants> cheapSetUp;  // variants given their sources
  GlProgram& cheapProgram(unsigned variant, bool instanced = false);
  // Its name: "cheaply lit standard (variant N)", "instanced " before it for the second half.
  static std::string cheapName(unsigned slot);
  // The programs other than the cheaply lit ones, with their names; one list
  // for building them all, naming the built ones and letting them go.
  std::array<std::pair<GlProgram*, const char*>, 11> named() {
    return {{{&standard, "standard"},
             {&standardUntextured, "untextured standard"},
             {&unlit, "unlit"},
             {&sprite, "sprite"},
             {&shadow, "shadow"},
             {&sky, "sky"},
             {&skyPlain, "plain sky"},
             {&standardInst, "instanced standard"},
             {&unlitInst, "instanced unlit"},
             {&standardUntexturedInst, "instanced untextured standard"},
             {&shadowInst, "instanced shadow"}}};
  }
  GLuint emptyVao = 0;
  GLuint streamVao = 0, streamVbo = 0, streamIbo = 0;
  // Frame target: multisampled buffers when on, resolved into fbo/colorTex.
  int w = 0, h = 0, samples = 0;
  GLuint msFbo = 0, msColor = 0, msDepth = 0;
  GLuint fbo = 0, colorTex = 0, depthRb = 0;
  bool toWindow = false;  // drawing into the window's own framebuffer (0), none of the above made
  bool hasFrame = false;
  // Sun shadow map.
  int shadowSize = 0;  // of the texture made (0 until the first sun casting shadows)
  GLuint shadowFbo = 0, shadowTex = 0;
  // Scratch for sprites, lines, trails and particles, reused frame to frame.
  std::vector<render_detail::SpriteVertex> verts;
  std::vector<uint32_t> idx;
  // The shadow pass's casters, listed before they are drawn.
  struct Caster {
    const Mesh* mesh;
    int cull;
    glm::mat4 mvp;
  };
  std::vector<Caster> casters;
  std::vector<uint32_t> order;  // casters, then a camera's opaque items, by likeness
  // The copies of a pass's instanced draws, uploaded once before its draws.
  GLuint instanceVbo = 0;
  std::vector<float> instanceData;
  void uploadInstances() const {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceData.size() * sizeof(float)), instanceData.data(),
                 GL_STREAM_DRAW);
  }

  GLuint drawTarget() const { return toWindow ? 0 : samples > 1 ? msFbo : fbo; }
  GLuint readTarget() const { return toWindow ? 0 : fbo; }
};

// What the shadow pass leaves for the cameras: whether the map holds this
// frame's shadows, and how to read it.
struct RenderSystem::Shadow {
  bool on = false;
  glm::mat4 mat{1.0f};
  float texel = 0.0f, strength = 0.0f;
  render_detail::Planes box{};  // the light's box: receivers wholly outside it skip the lookup
};
