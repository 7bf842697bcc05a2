#include "platform/render/RenderSystem.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/GlProgram.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/ShaderSources.h"
#include "platform/render/Texture.h"
#include "platform/render/TrailRenderer.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

namespace {

struct SpriteVertex {
  glm::vec3 pos;
  glm::vec2 uv;
  glm::vec4 color;
};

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

using Planes = std::array<glm::vec4, 6>;

Planes frustumPlanes(const glm::mat4& m) {
  glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
  glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
  glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
  glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
  return {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
}

bool outside(const Planes& ps, const Bounds& b) {
  for (const auto& p : ps) {
    glm::vec3 n(p);
    float r = glm::dot(b.extents, glm::abs(n));
    if (glm::dot(n, b.center) + p.w + r < 0.0f) return true;
  }
  return false;
}

// The next mipmap level of an RGBA8 image: each side halved (rounded down,
// at least 1) as GL sizes levels, each texel the mean of the 2 x 2 below it.
void halveImage(const std::vector<uint8_t>& src, int w, int h, std::vector<uint8_t>& dst, int& dw, int& dh) {
  dw = std::max(1, w / 2);
  dh = std::max(1, h / 2);
  dst.resize(static_cast<size_t>(dw) * static_cast<size_t>(dh) * 4);
  auto at = [&](int x, int y, int c) {
    return static_cast<unsigned>(src[(static_cast<size_t>(std::min(y, h - 1)) * static_cast<size_t>(w) +
                                      static_cast<size_t>(std::min(x, w - 1))) * 4 + static_cast<size_t>(c)]);
  };
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x)
      for (int c = 0; c < 4; ++c) {
        unsigned sum = at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) + at(2 * x + 1, 2 * y + 1, c);
        dst[(static_cast<size_t>(y) * static_cast<size_t>(dw) + static_cast<size_t>(x)) * 4 + static_cast<size_t>(c)] =
            static_cast<uint8_t>((sum + 2) / 4);
      }
}

void releaseSlot(GpuSlot& s, bool texture) {
  RenderSystem& rs = RenderSystem::instance();
  if (rs.hasContext() && s.context == rs.contextGeneration()) {
    if (texture) {
      glDeleteTextures(1, &s.ids[0]);
    } else {
      glDeleteVertexArrays(1, &s.ids[0]);
      glDeleteBuffers(2, &s.ids[1]);
    }
  }
  s = GpuSlot{};
}

}  // namespace

struct RenderSystem::Gl {
  GlProgram standard, unlit, sprite, shadow, sky;
  GLuint emptyVao = 0;
  GLuint streamVao = 0, streamVbo = 0, streamIbo = 0;
  // Frame target: multisampled buffers when on, resolved into fbo/colorTex.
  int w = 0, h = 0, samples = 0;
  GLuint msFbo = 0, msColor = 0, msDepth = 0;
  GLuint fbo = 0, colorTex = 0, depthRb = 0;
  bool hasFrame = false;
  // Sun shadow.
  int shadowSize = 2048;
  GLuint shadowFbo = 0, shadowTex = 0;
  bool shadowOn = false;
  glm::mat4 shadowMat{1.0f};
  float shadowTexel = 0.0f, shadowStrength = 0.0f;
  // Per camera.
  glm::mat4 viewProj{1.0f};
  glm::vec3 camPos{0.0f}, camRight{1, 0, 0}, camUp{0, 1, 0}, camFwd{0, 0, 1};
  bool camOrtho = false;
  std::vector<SpriteVertex> verts;
  std::vector<uint32_t> idx;

  GLuint drawTarget() const { return samples > 1 ? msFbo : fbo; }
};

RenderSystem& RenderSystem::instance() {
  static RenderSystem r;
  return r;
}

RenderSystem::RenderSystem() = default;

RenderSystem::~RenderSystem() {
  // Exit without a detach: the context is gone, so only forget the names.
  GpuSlot::release = nullptr;
  m_ctx = 0;
}

void RenderSystem::setMsaaSamples(int n) { m_msaa = std::clamp(n, 0, 16); }

bool RenderSystem::attachContext(std::string& err) {
  if (m_ctx) return true;
  auto gl = std::make_unique<Gl>();
  struct P {
    GlProgram* p;
    const char* vs;
    const char* fs;
    const char* name;
  } progs[] = {{&gl->standard, ShaderSources::standardVertex, ShaderSources::standardFragment, "standard"},
               {&gl->unlit, ShaderSources::standardVertex, ShaderSources::unlitFragment, "unlit"},
               {&gl->sprite, ShaderSources::spriteVertex, ShaderSources::spriteFragment, "sprite"},
               {&gl->shadow, ShaderSources::shadowVertex, ShaderSources::shadowFragment, "shadow"},
               {&gl->sky, ShaderSources::skyVertex, ShaderSources::skyFragment, "sky"}};
  for (auto& p : progs) {
    std::string e;
    if (!p.p->build(p.vs, p.fs, e, ShaderSources::fragmentCommon)) {
      err = std::string("the ") + p.name + " program does not build: " + e;
      for (auto& q : progs) q.p->destroy();
      return false;
    }
  }
  glGenVertexArrays(1, &gl->emptyVao);
  glGenVertexArrays(1, &gl->streamVao);
  glGenBuffers(1, &gl->streamVbo);
  glGenBuffers(1, &gl->streamIbo);
  glBindVertexArray(gl->streamVao);
  glBindBuffer(GL_ARRAY_BUFFER, gl->streamVbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl->streamIbo);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), reinterpret_cast<void*>(offsetof(SpriteVertex, pos)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), reinterpret_cast<void*>(offsetof(SpriteVertex, uv)));
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), reinterpret_cast<void*>(offsetof(SpriteVertex, color)));
  glBindVertexArray(0);

  // Shadow map: depth texture with hardware comparison (filtered 2x2 taps).
  glGenTextures(1, &gl->shadowTex);
  glBindTexture(GL_TEXTURE_2D, gl->shadowTex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, gl->shadowSize, gl->shadowSize, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &gl->shadowFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, gl->shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, gl->shadowTex, 0);
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    Log::warning("renderer: the shadow map target is incomplete; drawing without shadows");
    glDeleteFramebuffers(1, &gl->shadowFbo);
    gl->shadowFbo = 0;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  m_gl = std::move(gl);
  m_ctx = m_nextCtx++;
  m_drawnFrame = -1;
  GpuSlot::release = &releaseSlot;
  Engine::instance().addSystem(this);
  return true;
}

void RenderSystem::detachContext() {
  if (!m_ctx) return;
  Engine::instance().removeSystem(this);
  Gl& g = *m_gl;
  for (GlProgram* p : {&g.standard, &g.unlit, &g.sprite, &g.shadow, &g.sky}) p->destroy();
  glDeleteVertexArrays(1, &g.emptyVao);
  glDeleteVertexArrays(1, &g.streamVao);
  glDeleteBuffers(1, &g.streamVbo);
  glDeleteBuffers(1, &g.streamIbo);
  GLuint fbos[] = {g.msFbo, g.fbo, g.shadowFbo};
  glDeleteFramebuffers(3, fbos);
  GLuint rbs[] = {g.msColor, g.msDepth, g.depthRb};
  glDeleteRenderbuffers(3, rbs);
  GLuint texs[] = {g.colorTex, g.shadowTex};
  glDeleteTextures(2, texs);
  m_gl.reset();
  // Meshes and textures still holding names of this context see a new
  // generation and upload afresh; their old names went with the context.
  GpuSlot::release = nullptr;
  m_ctx = 0;
}

RenderSystem::OverlayId RenderSystem::addOverlay(std::function<void()> draw, int order) {
  OverlayId id = m_nextOverlay++;
  m_overlays.push_back({id, order, std::move(draw)});
  std::stable_sort(m_overlays.begin(), m_overlays.end(), [](const Overlay& a, const Overlay& b) { return a.order < b.order; });
  return id;
}

void RenderSystem::removeOverlay(OverlayId id) {
  std::erase_if(m_overlays, [id](const Overlay& o) { return o.id == id; });
}

uint32_t RenderSystem::textureName(const Texture& t) {
  if (!m_ctx) return 0;
  GpuSlot& s = t.gpu;
  if (s.context != m_ctx) {
    s = GpuSlot{};
    glGenTextures(1, &s.ids[0]);
    s.context = m_ctx;
  }
  if (s.version != t.version()) {
    glBindTexture(GL_TEXTURE_2D, s.ids[0]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t.pixels().data());
    bool mips = t.mipmaps && t.filter == Texture::Filter::Linear && t.width() > 0 && t.height() > 0;
    if (mips) {
      // Built here rather than by glGenerateMipmap: Mesa's software GL makes
      // those with blit shaders it compiles on first use, a sixth of a second
      // before the first frame; its blits come to the same 2 x 2 mean.
      std::vector<uint8_t> a, b;
      const std::vector<uint8_t>* src = &t.pixels();
      int w = t.width(), h = t.height();
      for (int level = 1; w > 1 || h > 1; ++level) {
        int nw = 0, nh = 0;
        halveImage(*src, w, h, b, nw, nh);
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, b.data());
        std::swap(a, b);
        src = &a;
        w = nw;
        h = nh;
      }
    }
    GLint mag = t.filter == Texture::Filter::Linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mips ? GL_LINEAR_MIPMAP_LINEAR : mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    GLint wrap = t.wrap == Texture::Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    s.version = t.version();
  }
  return s.ids[0];
}

namespace {

// Uploads (or refreshes) a mesh; returns its vertex array.
GLuint meshVao(const Mesh& m, uint32_t ctx) {
  GpuSlot& s = m.gpu;
  if (s.context != ctx) {
    s = GpuSlot{};
    glGenVertexArrays(1, &s.ids[0]);
    glGenBuffers(2, &s.ids[1]);
    s.context = ctx;
  }
  if (s.version != m.version()) {
    std::vector<float> data;
    data.reserve(m.positions.size() * 8);
    for (size_t i = 0; i < m.positions.size(); ++i) {
      const glm::vec3& p = m.positions[i];
      glm::vec3 n = i < m.normals.size() ? m.normals[i] : glm::vec3(0, 1, 0);
      glm::vec2 t = i < m.uvs.size() ? m.uvs[i] : glm::vec2(0.0f);
      data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y});
    }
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

// The built-in solids, as long as nobody edited their shared arrays.
bool closedShape(const Mesh& m) {
  struct Shape {
    const Mesh* mesh;
    uint64_t version;
  };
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

void applyMaterialState(const Material& m, bool mirrored) {
  if (m.blends()) {
    glEnable(GL_BLEND);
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
  glFrontFace(mirrored ? GL_CCW : GL_CW);
}

}  // namespace

void RenderSystem::render() {
  if (m_everyFrame) drawFrame();
}

void RenderSystem::drawFrame() {
  if (!m_ctx) return;
  Gl& g = *m_gl;
  m_stats = Stats{};
  m_drawnFrame = Time::frameCount();
  const int W = Screen::width(), H = Screen::height();
  const int samples = m_msaa > 1 ? m_msaa : 0;

  // (Re)make the frame target when the screen or the sampling changed.
  if (g.w != W || g.h != H || g.samples != samples || !g.fbo) {
    GLuint fbos[] = {g.msFbo, g.fbo};
    glDeleteFramebuffers(2, fbos);
    GLuint rbs[] = {g.msColor, g.msDepth, g.depthRb};
    glDeleteRenderbuffers(3, rbs);
    glDeleteTextures(1, &g.colorTex);
    g.msFbo = g.msColor = g.msDepth = g.fbo = g.colorTex = g.depthRb = 0;
    g.w = W;
    g.h = H;
    g.samples = samples;
    glGenFramebuffers(1, &g.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
    glGenTextures(1, &g.colorTex);
    glBindTexture(GL_TEXTURE_2D, g.colorTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.colorTex, 0);
    if (!samples) {
      glGenRenderbuffers(1, &g.depthRb);
      glBindRenderbuffer(GL_RENDERBUFFER, g.depthRb);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, W, H);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.depthRb);
    } else {
      glGenFramebuffers(1, &g.msFbo);
      glBindFramebuffer(GL_FRAMEBUFFER, g.msFbo);
      glGenRenderbuffers(1, &g.msColor);
      glBindRenderbuffer(GL_RENDERBUFFER, g.msColor);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, W, H);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, g.msColor);
      glGenRenderbuffers(1, &g.msDepth);
      glBindRenderbuffer(GL_RENDERBUFFER, g.msDepth);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, W, H);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.msDepth);
      if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::warning("renderer: multisampling is not available; drawing without it");
        m_msaa = 0;
        g.w = 0;  // rebuilt next frame without samples
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
      }
    }
    g.hasFrame = false;
  }

  const RenderSettings& env = RenderSettings::current();
  Light* sun = Light::sun();
  std::vector<Camera*> cams = Camera::allCameras();
  const auto& renderers = Renderer::all();

  // 1. Shadow map, fitted around the main camera's near view.
  g.shadowOn = false;
  Camera* fit = Camera::main();
  if (!fit && !cams.empty()) fit = cams.front();
  if (sun && fit && g.shadowFbo && sun->shadows != Light::None && sun->shadowStrength > 0.0f) {
    float n = std::max(fit->nearClipPlane, 1e-3f);
    float f = std::max(n + 0.1f, std::min(fit->farClipPlane, env.shadowDistance));
    glm::vec3 corners[8];
    int k = 0;
    for (float z : {n, f})
      for (float y : {0.0f, 1.0f})
        for (float x : {0.0f, 1.0f}) corners[k++] = fit->viewportToWorldPoint({x, y, z});
    glm::vec3 centre(0.0f);
    for (auto& c : corners) centre += c / 8.0f;
    float radius = 0.0f;
    for (auto& c : corners) radius = std::max(radius, glm::length(c - centre));
    radius = std::ceil(radius);  // whole units keep the texel size steady
    glm::vec3 dir = glm::normalize(sun->transform().forward());
    glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    glm::mat4 lightView = glm::lookAtLH(glm::vec3(0.0f), dir, up);
    glm::vec3 c = glm::vec3(lightView * glm::vec4(centre, 1.0f));
    float texel = 2.0f * radius / static_cast<float>(g.shadowSize);
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    glm::mat4 proj = glm::orthoLH_NO(c.x - radius, c.x + radius, c.y - radius, c.y + radius, c.z - radius - 80.0f, c.z + radius);
    glm::mat4 lightVP = proj * lightView;
    glm::mat4 bias = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) * glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
    g.shadowMat = bias * lightVP;
    g.shadowTexel = texel;
    g.shadowStrength = std::clamp(sun->shadowStrength, 0.0f, 1.0f);

    glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
    glViewport(0, 0, g.shadowSize, g.shadowSize);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    int shadowCull = 0;  // 0 off, 1 back faces of clockwise fronts, 2 of mirrored ones
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    g.shadow.use();
    Planes lp = frustumPlanes(lightVP);
    for (Renderer* r : renderers) {
      if (r->kind() != Renderer::Kind::Mesh || !r->castShadows) continue;
      auto* mr = static_cast<MeshRenderer*>(r);
      if (!mr->mesh || mr->mesh->indices.empty()) continue;
      const Material& m = mr->drawMaterial();
      if (m.blends() || m.transparentQueue()) continue;
      if (outside(lp, mr->bounds())) continue;
      GLuint vao = meshVao(*mr->mesh, m_ctx);
      const glm::mat4& model = mr->transform().localToWorld();
      // Software GL sets up every triangle on the calling thread; a solid's
      // faces turned from the sun are covered by those facing it, so they go.
      int cull = closedShape(*mr->mesh) ? (glm::determinant(glm::mat3(model)) < 0.0f ? 2 : 1) : 0;
      if (cull != shadowCull) {
        if (cull == 0) glDisable(GL_CULL_FACE);
        if (shadowCull == 0) glEnable(GL_CULL_FACE);
        if (cull != 0) glFrontFace(cull == 2 ? GL_CCW : GL_CW);
        shadowCull = cull;
      }
      g.shadow.set("uMvp", lightVP * model);
      glBindVertexArray(vao);
      glDrawElements(GL_TRIANGLES, mr->mesh->gpu.count, GL_UNSIGNED_INT, nullptr);
      ++m_stats.shadowCasters;
      ++m_stats.drawCalls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    g.shadowOn = true;
  }

  // 2. Cameras.
  glBindFramebuffer(GL_FRAMEBUFFER, g.drawTarget());
  glViewport(0, 0, W, H);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  if (cams.empty()) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  const glm::vec3 sunDir = sun ? -glm::normalize(sun->transform().forward()) : glm::vec3(0, 1, 0);
  const glm::vec3 sunColor = sun ? glm::vec3(sun->color) * sun->intensity : glm::vec3(0.0f);
  const glm::vec3 ambSky = glm::vec3(env.ambientSkyColor) * env.ambientIntensity;
  const glm::vec3 ambGround = glm::vec3(env.ambientGroundColor) * env.ambientIntensity;
  const glm::vec4 fog(env.fogStartDistance, env.fogEndDistance, env.fog ? 1.0f : 0.0f, 0.0f);
  const std::shared_ptr<Texture> white = Texture::white();
  const std::shared_ptr<Texture> dot = Texture::softDot();

  for (Camera* cam : cams) {
    glm::vec4 pr = cam->pixelRect();
    int x = static_cast<int>(std::lround(pr.x)), y = static_cast<int>(std::lround(pr.y));
    int w = static_cast<int>(std::lround(pr.z)), h = static_cast<int>(std::lround(pr.w));
    if (w < 1 || h < 1) continue;
    ++m_stats.cameras;
    glViewport(x, y, w, h);
    glScissor(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    bool wantSky = false;
    glm::mat4 view = cam->worldToCameraMatrix();
    g.viewProj = cam->projectionMatrix() * view;
    g.camPos = cam->transform().position();
    g.camRight = cam->transform().right();
    g.camUp = cam->transform().up();
    g.camFwd = cam->transform().forward();
    g.camOrtho = cam->orthographic;
    switch (cam->clearFlags) {
      case Camera::SolidColor:
        glClearColor(cam->backgroundColor.r, cam->backgroundColor.g, cam->backgroundColor.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
      case Camera::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
      case Camera::Nothing: break;
      case Camera::Skybox:
      default:
        glClear(GL_DEPTH_BUFFER_BIT);
        wantSky = true;
        break;
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);

    // What this camera sees, split by queue.
    struct Item {
      Renderer* r;
      const Material* m;
      int queue;
      float dist;
    };
    std::vector<Item> opaque, transparent;
    Planes planes = frustumPlanes(g.viewProj);
    for (Renderer* r : renderers) {
      SceneObject* o = r->gameObject();
      if (!o || !(cam->cullingMask & (1 << (o->layer & 31)))) continue;
      Bounds b = r->bounds();
      if (r->kind() == Renderer::Kind::Mesh) {
        auto* mr = static_cast<MeshRenderer*>(r);
        if (!mr->mesh || mr->mesh->indices.empty() || outside(planes, b)) continue;
      } else if (r->kind() == Renderer::Kind::Particles) {
        if (static_cast<ParticleSystem*>(r)->particleCount() == 0) continue;
      }
      const Material& m = r->drawMaterial();
      float d = g.camOrtho ? glm::dot(b.center - g.camPos, g.camFwd) : glm::length(b.center - g.camPos);
      if (m.transparentQueue()) {
        transparent.push_back({r, &m, m.renderQueue(), d});
      } else {
        opaque.push_back({r, &m, m.renderQueue(), d + glm::length(b.extents)});
      }
    }
    // Opaque: near to far, so hidden pixels are rejected before shading
    // (software GL and many phone GPUs are bound by fill). Big things like
    // the ground count by their far side and come last.
    std::stable_sort(opaque.begin(), opaque.end(), [](const Item& a, const Item& b) {
      if (a.queue != b.queue) return a.queue < b.queue;
      if (a.dist != b.dist) return a.dist < b.dist;
      return a.m < b.m;
    });
    std::stable_sort(transparent.begin(), transparent.end(), [](const Item& a, const Item& b) {
      if (a.queue != b.queue) return a.queue < b.queue;
      if (a.r->sortingOrder != b.r->sortingOrder) return a.r->sortingOrder < b.r->sortingOrder;
      return a.dist > b.dist;
    });

    // Programs, materials and draw state change only when they must: opaque
    // items come sorted by material.
    GlProgram* curProg = nullptr;
    const Material* curMat = nullptr;
    int curMirror = -1;
    bool cameraSet[3] = {false, false, false};
    auto useProgram = [&](GlProgram& p, int slot) {
      if (curProg != &p) {
        p.use();
        curProg = &p;
        curMat = nullptr;
      }
      if (cameraSet[slot]) return;
      cameraSet[slot] = true;
      p.set("uViewProj", g.viewProj);
      p.set("uCamPos", g.camPos);
      p.set("uFog", fog);
      p.set("uFogColor", glm::vec3(env.fogColor));
      p.set("uTex", 0);
      if (slot == 0) {
        p.set("uSunDir", sunDir);
        p.set("uSunColor", sunColor);
        p.set("uAmbSky", ambSky);
        p.set("uAmbGround", ambGround);
        p.set("uShadowMap", 1);
        p.set("uShadowMat", g.shadowMat);
        p.set("uShadowParams", glm::vec3(g.shadowOn ? 1.0f : 0.0f, g.shadowStrength, g.shadowTexel));
      }
    };
    auto bindTexture = [&](const Texture* t) {
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, textureName(t ? *t : *white));
    };
    auto cutoff = [](const Material& m) { return m.isKeywordEnabled("_ALPHATEST_ON") ? m.getFloat("_Cutoff") : -1.0f; };
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, g.shadowTex);

    auto drawMesh = [&](MeshRenderer* mr, const Material& m) {
      bool lit = m.shader != "unlit";
      GlProgram& p = lit ? g.standard : g.unlit;
      useProgram(p, lit ? 0 : 1);
      const glm::mat4& model = mr->transform().localToWorld();
      const glm::mat3 m3(model);
      const int mirror = glm::determinant(m3) < 0.0f ? 1 : 0;
      if (curMat != &m) {
        curMat = &m;
        p.set("uColor", m.color);
        p.set("uTexST", glm::vec4(m.mainTextureScale, m.mainTextureOffset));
        p.set("uCutoff", cutoff(m));
        p.set("uPremul", m.isKeywordEnabled("_ALPHAPREMULTIPLY_ON") ? 1.0f : 0.0f);
        if (lit) {
          p.set("uGloss", std::clamp(m.getFloat("_Glossiness"), 0.0f, 1.0f));
          p.set("uRim", m.getFloat("_Rim"));
          p.set("uEmission", m.isKeywordEnabled("_EMISSION") ? glm::vec3(m.getColor("_EmissionColor")) : glm::vec3(0.0f));
        }
        bindTexture(m.mainTexture.get());
        applyMaterialState(m, mirror != 0);
        curMirror = mirror;
      } else if (curMirror != mirror) {
        glFrontFace(mirror ? GL_CCW : GL_CW);
        curMirror = mirror;
      }
      p.set("uModel", model);
      if (lit) {
        p.set("uNormalMat", glm::transpose(glm::inverse(m3)));
        p.set("uReceiveShadow", mr->receiveShadows ? 1.0f : 0.0f);
      }
      glBindVertexArray(meshVao(*mr->mesh, m_ctx));
      glDrawElements(GL_TRIANGLES, mr->mesh->gpu.count, GL_UNSIGNED_INT, nullptr);
      ++m_stats.drawCalls;
      m_stats.triangles += mr->mesh->gpu.count / 3;
    };

    auto flushSprites = [&](const Material& m, const Texture* tex) {
      if (g.idx.empty()) return;
      useProgram(g.sprite, 2);
      curMat = nullptr;  // sprites leave their own draw state behind
      g.sprite.set("uColor", m.color);
      g.sprite.set("uCutoff", cutoff(m));
      g.sprite.set("uPremul", m.isKeywordEnabled("_ALPHAPREMULTIPLY_ON") ? 1.0f : 0.0f);
      bindTexture(tex);
      applyMaterialState(m, false);
      glDisable(GL_CULL_FACE);
      glBindVertexArray(g.streamVao);
      glBindBuffer(GL_ARRAY_BUFFER, g.streamVbo);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.verts.size() * sizeof(SpriteVertex)), g.verts.data(),
                   GL_STREAM_DRAW);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.streamIbo);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.idx.size() * sizeof(uint32_t)), g.idx.data(),
                   GL_STREAM_DRAW);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(g.idx.size()), GL_UNSIGNED_INT, nullptr);
      ++m_stats.drawCalls;
      m_stats.triangles += static_cast<int>(g.idx.size() / 3);
      g.verts.clear();
      g.idx.clear();
    };

    // A camera-facing ribbon through points with per-point width and colour.
    auto strip = [&](const std::vector<glm::vec3>& pts, auto widthAt, auto colorAt) {
      const size_t n = pts.size();
      if (n < 2) return;
      auto base = static_cast<uint32_t>(g.verts.size());
      for (size_t i = 0; i < n; ++i) {
        glm::vec3 t = pts[std::min(i + 1, n - 1)] - pts[i > 0 ? i - 1 : 0];
        glm::vec3 toCam = g.camOrtho ? -g.camFwd : g.camPos - pts[i];
        glm::vec3 side = glm::cross(t, toCam);
        float l = glm::length(side);
        side = l > 1e-8f ? side / l : g.camRight;
        float u = static_cast<float>(i) / static_cast<float>(n - 1);
        glm::vec3 half = side * (widthAt(i) * 0.5f);
        glm::vec4 c = colorAt(i);
        g.verts.push_back({pts[i] + half, {u, 1.0f}, c});
        g.verts.push_back({pts[i] - half, {u, 0.0f}, c});
      }
      for (uint32_t i = 0; i + 1 < n; ++i) {
        uint32_t a = base + 2 * i;
        g.idx.insert(g.idx.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
      }
    };

    auto drawParticles = [&](ParticleSystem* ps, const Material& m) {
      const auto& parts = ps->particles();
      std::vector<uint32_t> order(parts.size());
      for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
      std::vector<glm::vec3> world(parts.size());
      for (size_t i = 0; i < parts.size(); ++i) world[i] = ps->worldPosition(parts[i]);
      // Alpha-blended particles are drawn far to near; additive ones need no order.
      if (m.getInt("_DstBlend") == 10) {
        std::vector<float> depth(parts.size());
        for (size_t i = 0; i < parts.size(); ++i) depth[i] = glm::dot(world[i] - g.camPos, g.camFwd);
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return depth[a] > depth[b]; });
      }
      const glm::mat4& toWorld = ps->transform().localToWorld();
      for (uint32_t i : order) {
        const auto& p = parts[i];
        float size = ps->currentSize(p);
        if (size <= 0.0f) continue;
        glm::vec4 c = ps->currentColor(p);
        if (c.a <= 0.0f) continue;
        glm::vec3 right, up;
        if (ps->renderMode == ParticleSystem::Stretched) {
          glm::vec3 v = ps->simulationSpace == ParticleSystem::World ? p.velocity : glm::vec3(toWorld * glm::vec4(p.velocity, 0.0f));
          float speed = glm::length(v);
          glm::vec3 axis = speed > 1e-5f ? v / speed : g.camUp;
          glm::vec3 toCam = g.camOrtho ? -g.camFwd : g.camPos - world[i];
          glm::vec3 side = glm::cross(axis, toCam);
          float l = glm::length(side);
          side = l > 1e-8f ? side / l : g.camRight;
          right = side * (size * 0.5f);
          up = axis * (0.5f * (size * ps->lengthScale + speed * ps->velocityScale));
        } else {
          float a = glm::radians(p.rotation), ca = std::cos(a), sa = std::sin(a);
          glm::vec3 r0 = ps->renderMode == ParticleSystem::HorizontalBillboard ? glm::vec3(1, 0, 0) : g.camRight;
          glm::vec3 u0 = ps->renderMode == ParticleSystem::HorizontalBillboard ? glm::vec3(0, 0, 1) : g.camUp;
          right = (r0 * ca + u0 * sa) * (size * 0.5f);
          up = (u0 * ca - r0 * sa) * (size * 0.5f);
        }
        auto base = static_cast<uint32_t>(g.verts.size());
        const glm::vec3& q = world[i];
        g.verts.push_back({q - right - up, {0, 0}, c});
        g.verts.push_back({q + right - up, {1, 0}, c});
        g.verts.push_back({q + right + up, {1, 1}, c});
        g.verts.push_back({q - right + up, {0, 1}, c});
        g.idx.insert(g.idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
      }
      m_stats.particles += static_cast<int>(parts.size());
      const Texture* tex = ps->texture ? ps->texture.get() : m.mainTexture ? m.mainTexture.get() : dot.get();
      flushSprites(m, tex);
    };

    auto drawItem = [&](const Item& it) {
      switch (it.r->kind()) {
        case Renderer::Kind::Mesh: drawMesh(static_cast<MeshRenderer*>(it.r), *it.m); break;
        case Renderer::Kind::Line: {
          auto* lr = static_cast<LineRenderer*>(it.r);
          std::vector<glm::vec3> pts = lr->worldPositions();
          if (lr->loop && pts.size() > 2) pts.push_back(pts.front());
          float last = static_cast<float>(std::max<size_t>(pts.size(), 2) - 1);
          strip(
              pts, [&](size_t i) { return lr->startWidth + (lr->endWidth - lr->startWidth) * (static_cast<float>(i) / last); },
              [&](size_t i) { return lr->startColor + (lr->endColor - lr->startColor) * (static_cast<float>(i) / last); });
          flushSprites(*it.m, it.m->mainTexture.get());
          break;
        }
        case Renderer::Kind::Trail: {
          auto* tr = static_cast<TrailRenderer*>(it.r);
          std::vector<glm::vec3> pts = tr->ribbon();
          if (pts.size() < 2) break;
          // Fraction along the trail by age: the head is 0, each point its age.
          std::vector<float> f(pts.size(), 0.0f);
          const auto& dropped = tr->points();
          size_t j = 1;
          for (auto p = dropped.rbegin(); p != dropped.rend() && j < pts.size(); ++p)
            if (glm::distance(p->position, pts[j]) <= 1e-5f) f[j++] = tr->ageFraction(p->born);
          strip(
              pts, [&](size_t i) { return tr->startWidth + (tr->endWidth - tr->startWidth) * f[i]; },
              [&](size_t i) { return tr->colorGradient.evaluate(f[i]); });
          flushSprites(*it.m, it.m->mainTexture.get());
          break;
        }
        case Renderer::Kind::Particles: drawParticles(static_cast<ParticleSystem*>(it.r), *it.m); break;
      }
    };
    // The sky lies behind everything. Drawn after opaque things that all
    // write depth it is shaded only where it shows instead of under the whole
    // scene (fill is what software GL and phone GPUs run short of); something
    // blended or not writing depth among them needs it underneath first.
    auto drawSky = [&](bool behindDepth) {
      if (behindDepth) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);  // on the far plane: passes only where the clear's 1 is left
      } else {
        glDisable(GL_DEPTH_TEST);
      }
      glDepthMask(GL_FALSE);
      glDisable(GL_BLEND);
      glDisable(GL_CULL_FACE);
      g.sky.use();
      g.sky.set("uInvViewProj", glm::inverse(g.viewProj));
      g.sky.set("uCamPos", g.camPos);
      g.sky.set("uTop", glm::vec3(env.skyTopColor));
      g.sky.set("uHorizon", glm::vec3(env.skyHorizonColor));
      g.sky.set("uOrtho", cam->orthographic ? 1.0f : 0.0f);
      g.sky.set("uStarDensity", std::clamp(static_cast<float>(env.stars) / 30000.0f, 0.0f, 1.0f));
      glBindVertexArray(g.emptyVao);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      ++m_stats.drawCalls;
      glDepthMask(GL_TRUE);
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LEQUAL);
      curProg = nullptr;  // the next item sets its program and state again
      curMat = nullptr;
    };
    bool skyLast = wantSky;
    for (const Item& it : opaque)
      if (it.m->blends() || it.m->getInt("_ZWrite") == 0) skyLast = false;
    if (wantSky && !skyLast) drawSky(false);
    for (const Item& it : opaque) drawItem(it);
    if (skyLast) drawSky(true);
    for (const Item& it : transparent) drawItem(it);
    glBindVertexArray(0);
  }

  // 3. Overlays.
  auto overlayState = [&] {
    glBindFramebuffer(GL_FRAMEBUFFER, g.drawTarget());
    glViewport(0, 0, W, H);
    glScissor(0, 0, W, H);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram(0);
    glBindVertexArray(0);
    glActiveTexture(GL_TEXTURE0);
  };
  auto overlays = m_overlays;  // a drawer may add or remove overlays
  for (const Overlay& o : overlays) {
    overlayState();
    if (o.draw) o.draw();
  }
  overlayState();

  // 4. Resolve.
  if (g.samples) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.msFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.fbo);
    glBlitFramebuffer(0, 0, W, H, 0, 0, W, H, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  g.hasFrame = true;
}

void RenderSystem::presentTo(int windowWidth, int windowHeight) {
  if (!m_ctx || !m_gl->hasFrame) return;
  Gl& g = *m_gl;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, g.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, windowWidth, windowHeight);
  GLenum filter = (windowWidth == g.w && windowHeight == g.h) ? GL_NEAREST : GL_LINEAR;
  glBlitFramebuffer(0, 0, g.w, g.h, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT, filter);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool RenderSystem::readPixels(std::vector<uint8_t>& rgba, int& width, int& height) const {
  if (!m_ctx || !m_gl->hasFrame) return false;
  const Gl& g = *m_gl;
  width = g.w;
  height = g.h;
  std::vector<uint8_t> raw(static_cast<size_t>(g.w) * static_cast<size_t>(g.h) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, g.fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, g.w, g.h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL rows run bottom to top; images run top to bottom. The screen is opaque.
  rgba.resize(raw.size());
  const size_t row = static_cast<size_t>(g.w) * 4;
  for (int y = 0; y < g.h; ++y)
    std::copy_n(raw.data() + static_cast<size_t>(g.h - 1 - y) * row, row, rgba.data() + static_cast<size_t>(y) * row);
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return true;
}
