/*
 * Owns the GL context's lifetime and the order of a frame. Attaching creates the shared objects
 * and registers with the engine, whose render call draws the sun's shadow map, then the cameras,
 * then the overlays, and resolves the result for presentTo or readPixels. Textures and meshes
 * remember the context generation they were uploaded in, so a new context makes them upload
 * afresh. Quality settings that depend on the GPU need an attached context first, and detaching
 * must happen while that context is still current.
 */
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
#include "platform/render/CameraPass.h"
#include "platform/render/GlProgram.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderGl.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/ShaderSources.h"
#include "platform/render/StaticBatcher.h"
#include "platform/render/Texture.h"
#include "platform/render/TrailRenderer.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

using namespace render_detail;

namespace {

// The next mipmap level of an RGBA8 image: each side halved (rounded down,
// at least 1) as GL sizes levels, each texel the mean of the 2 x 2 below it.
void halveImage(const std::vector<uint8_t>& src, int w, int h, std::vector<uint8_t>& dst, int& dw, int& dh) {
  // An odd side drops its last row or column: a width of 5 becomes 2, which reads columns 0 to 3.
  dw = std::max(1, w / 2);
  dh = std::max(1, h / 2);
  dst.resize(static_cast<size_t>(dw) * static_cast<size_t>(dh) * 4);
  // The clamp matters when a side is already 1: the second sample would lie at index 1, outside
  // the image, and reads index 0 again.
  auto at = [&](int x, int y, int c) {
    return static_cast<unsigned>(src[(static_cast<size_t>(std::min(y, h - 1)) * static_cast<size_t>(w) +
                                      static_cast<size_t>(std::min(x, w - 1))) * 4 + static_cast<size_t>(c)]);
  };
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x)
      for (int c = 0; c < 4; ++c) {
        unsigned sum = at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) + at(2 * x + 1, 2 * y + 1, c);
        // Adding 2 rounds to the nearest value: a sum of 10 gives 12 / 4 = 3. The largest sum,
        // 1020, still gives 255, so the cast cannot overflow.
        dst[(static_cast<size_t>(y) * static_cast<size_t>(dw) + static_cast<size_t>(x)) * 4 + static_cast<size_t>(c)] =
            static_cast<uint8_t>((sum + 2) / 4);
      }
}

// Deletes a slot's GL objects only if they belong to the current context. A name from an earlier
// generation may by now stand for some other object, so such slots are just cleared. Textures use
// ids[0] alone; meshes use it for the vertex array and the next two for buffers.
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

RenderSystem& RenderSystem::instance() {
  static RenderSystem r;
  return r;
}

RenderSystem::RenderSystem() : m_shadow(std::make_unique<Shadow>()), m_batcher(std::make_unique<StaticBatcher>()) {}

bool RenderSystem::drawsMerged(const MeshRenderer& r) const { return m_batcher->batches(r); }

void RenderSystem::setStaticBatching(bool on) {
  m_batching = on;
  // The batches must go at once: drawFrame stops updating them when batching is off, yet the
  // shadow pass still walks the batcher's list.
  if (!on) m_batcher->clear();
}

RenderSystem::~RenderSystem() {
  // Exit without a detach: the context is gone, so only forget the names.
  GpuSlot::release = nullptr;
  // Members such as the batcher are destroyed after this body, so the release hook and the context
  // number have to be reset before then.
  m_ctx = 0;
}

// Both 0 and 1 mean no multisampling, since drawFrame turns anything not above 1 into 0.
void RenderSystem::setMsaaSamples(int n) { m_msaa = std::clamp(n, 0, 16); }

std::optional<RenderSystem::Quality> RenderSystem::parseQuality(const std::string& s) {
  if (s == "low") return Quality::Low;
  if (s == "high") return Quality::High;
  if (s == "auto") return Quality::Auto;
  return std::nullopt;
}

// Looks for the name anywhere in the string, as drivers add details around it. An empty string
// matches nothing, so Auto then resolves to High.
bool RenderSystem::isSoftwareRenderer(const std::string& glRenderer) {
  for (const char* name : {"llvmpipe", "softpipe", "swrast"})
    if (glRenderer.find(name) != std::string::npos) return true;
  return false;
}

// Call this after attachContext: Auto needs the renderer's name, and attaching resets the texture
// limit to the GPU's own, which would undo the cap set here. It also overwrites sampling, detail,
// shadow size and lighting choices made earlier.
void RenderSystem::applyQuality(Quality q) {
  if (q == Quality::Auto) q = isSoftwareRenderer(m_glRenderer) ? Quality::Low : Quality::High;
  // Low never raises the limit: a GPU maximum of 8192 is cut to 4096, while one of 2048 stays
  // 2048.
  Texture::setMaxSide(q == Quality::Low ? std::min(m_glMaxTexture, 4096) : m_glMaxTexture);
  setMsaaSamples(q == Quality::Low ? 0 : 4);
  setMeshDetailByScreenSize(q == Quality::Low);
  setShadowMapSize(q == Quality::Low ? 1024 : 2048);
  setCheapLighting(q == Quality::Low);
}

// Needs a GL context current on this thread; a second call while attached changes nothing.
// Everything is made in a local Gl that becomes m_gl near the end, just before the engine can
// start calling render. Programs are only given their sources here, so a shader that does not
// compile shows up at its first use or in buildEveryProgram.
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
  // Each is built when first drawn with (software GL keeps megabytes per
  // program); the menu, for one, needs the sky alone.
  for (auto& p : progs) p.p->buildOnFirstUse(p.vs, p.fs, ShaderSources::fragmentCommon, p.name);
  // The prelude must outlive the program: one string for the process.
  static const std::string untexturedPrelude = std::string(ShaderSources::untextured) + ShaderSources::fragmentCommon;
  gl->standardUntextured.buildOnFirstUse(ShaderSources::standardVertex, ShaderSources::standardFragment,
                                         untexturedPrelude.c_str(), "untextured standard");
  static const std::string plainSkyVertex = std::string(ShaderSources::plainSky) + ShaderSources::skyVertex;
  static const std::string plainSkyPrelude = std::string(ShaderSources::plainSky) + ShaderSources::fragmentCommon;
  gl->skyPlain.buildOnFirstUse(plainSkyVertex.c_str(), ShaderSources::skyFragment, plainSkyPrelude.c_str(), "plain sky");
  // Instanced twins of the mesh programs, also built on first use (the
  // cheaply lit ones come with their variants).
  static const std::string instVertex = std::string(ShaderSources::instanced) + ShaderSources::standardVertex;
  static const std::string instShadowVertex = std::string(ShaderSources::instanced) + ShaderSources::shadowVertex;
  gl->standardInst.buildOnFirstUse(instVertex.c_str(), ShaderSources::standardFragment, ShaderSources::fragmentCommon,
                                   "instanced standard");
  gl->unlitInst.buildOnFirstUse(instVertex.c_str(), ShaderSources::unlitFragment, ShaderSources::fragmentCommon,
                                "instanced unlit");
  gl->standardUntexturedInst.buildOnFirstUse(instVertex.c_str(), ShaderSources::standardFragment,
                                             untexturedPrelude.c_str(), "instanced untextured standard");
  gl->shadowInst.buildOnFirstUse(instShadowVertex.c_str(), ShaderSources::shadowFragment,
                                 ShaderSources::fragmentCommon, "instanced shadow");
  glGenBuffers(1, &gl->instanceVbo);
  glGenVertexArrays(1, &gl->emptyVao);
  glGenVertexArrays(1, &gl->streamVao);
  glGenBuffers(1, &gl->streamVbo);
  glGenBuffers(1, &gl->streamIbo);
  // The vertex array remembers the attribute layout and the index buffer, so they are set once
  // here for the streamed vertices. Unbinding it afterwards keeps later index buffer bindings from
  // changing it.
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

  // The shadow map's texture starts at 1 x 1: it is bound for every lit draw,
  // but its full size (16 MB at 2048, which software GL also keeps in memory)
  // waits for the first sun that casts shadows.
  glGenTextures(1, &gl->shadowTex);
  glBindTexture(GL_TEXTURE_2D, gl->shadowTex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // With comparison on, a lookup returns whether the reference depth is at most the stored one,
  // and linear filtering blends those results instead of the raw depths.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindTexture(GL_TEXTURE_2D, 0);

  const GLubyte* rendererName = glGetString(GL_RENDERER);
  // glGetString may return null, from which a string must not be built.
  m_glRenderer = rendererName ? reinterpret_cast<const char*>(rendererName) : "";
  GLint maxTex = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
  m_glMaxTexture = maxTex > 0 ? maxTex : Texture::kDefaultMaxSide;
  Texture::setMaxSide(m_glMaxTexture);
  m_gl = std::move(gl);
  // Each attach takes a fresh number, so slots filled under an earlier context no longer match and
  // are uploaded again.
  m_ctx = m_nextCtx++;
  m_drawnFrame = -1;
  // From here on, slots that are let go can delete their GL objects, which releaseSlot allows only
  // with m_ctx set.
  GpuSlot::release = &releaseSlot;
  Engine::instance().addSystem(this);
  return true;
}

// Checks the 11 named programs and then all 128 cheaply lit ones, stopping at the first that is
// not ready and putting its name in failed. On success failed is left as it was.
bool RenderSystem::buildEveryProgram(std::string& failed) {
  if (!m_ctx) {
    failed = "no context";
    return false;
  }
  Gl& g = *m_gl;
  for (const auto& [p, name] : g.named())
    if (!p->ready()) {
      failed = name;
      return false;
    }
  for (unsigned slot = 0; slot < g.cheap.size(); ++slot)
    if (!g.cheapProgram(slot % Gl::kCheapVariants, slot >= Gl::kCheapVariants).ready()) {
      failed = Gl::cheapName(slot);
      return false;
    }
  return true;
}

// Depth texture with hardware comparison (filtered 2x2 taps) and its target.
void RenderSystem::ensureShadowMap() {
  // Does nothing while the texture already has the wanted size. A failure leaves shadowFbo at 0,
  // which drawShadowMap checks before drawing.
  Gl& g = *m_gl;
  if (g.shadowSize == m_shadowSize) return;
  const bool first = g.shadowSize == 0;
  // Recorded before the target is checked, so an incomplete one is not tried again, with its
  // warning, on every frame.
  g.shadowSize = m_shadowSize;
  glBindTexture(GL_TEXTURE_2D, g.shadowTex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, g.shadowSize, g.shadowSize, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_INT, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (!first) return;  // the target keeps the texture, at its new size
  glGenFramebuffers(1, &g.shadowFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, g.shadowTex, 0);
  GLenum none = GL_NONE;
  // The target has no colour attachment, so drawing and reading colour are both switched off;
  // desktop GL may otherwise call it incomplete.
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    Log::warning("renderer: the shadow map target is incomplete; drawing without shadows");
    glDeleteFramebuffers(1, &g.shadowFbo);
    g.shadowFbo = 0;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::vector<std::string> RenderSystem::builtPrograms() const {
  std::vector<std::string> names;
  if (!m_ctx) return names;
  Gl& g = *m_gl;
  for (const auto& [p, name] : g.named())
    if (p->valid()) names.emplace_back(name);
  // Reads the array directly because cheapProgram would set up every variant it is asked for.
  for (unsigned slot = 0; slot < g.cheap.size(); ++slot)
    if (g.cheap[slot].valid()) names.push_back(Gl::cheapName(slot));
  return names;
}

// The context must still be current, since GL objects are deleted here. Leaving the engine's list
// first keeps render from being called on a half-removed renderer.
void RenderSystem::detachContext() {
  if (!m_ctx) return;
  Texture::setMaxSide(Texture::kDefaultMaxSide);
  Engine::instance().removeSystem(this);
  Gl& g = *m_gl;
  for (const auto& [p, name] : g.named()) p->destroy();
  for (GlProgram& p : g.cheap) p.destroy();
  glDeleteBuffers(1, &g.instanceVbo);
  glDeleteVertexArrays(1, &g.emptyVao);
  glDeleteVertexArrays(1, &g.streamVao);
  glDeleteBuffers(1, &g.streamVbo);
  glDeleteBuffers(1, &g.streamIbo);
  GLuint fbos[] = {g.msFbo, g.fbo, g.shadowFbo};
  // GL ignores the name 0 in these deletes, so targets that were not created need no check.
  glDeleteFramebuffers(3, fbos);
  GLuint rbs[] = {g.msColor, g.msDepth, g.depthRb};
  glDeleteRenderbuffers(3, rbs);
  GLuint texs[] = {g.colorTex, g.shadowTex};
  glDeleteTextures(2, texs);
  // The batches are dropped while the release hook and m_ctx are still set, because releaseSlot
  // needs the live context to delete their GL objects.
  m_batcher->clear();
  m_gl.reset();
  // Meshes and textures still holding names of this context see a new
  // generation and upload afresh; their old names went with the context.
  GpuSlot::release = nullptr;
  m_ctx = 0;
  m_glRenderer.clear();
}

RenderSystem::OverlayId RenderSystem::addOverlay(std::function<void()> draw, int order) {
  OverlayId id = m_nextOverlay++;
  m_overlays.push_back({id, order, std::move(draw)});
  // Higher orders are drawn later and so end up on top. The sort is stable, so equals keep the
  // order they were added in: A(10), B(0), C(10) are drawn as B, A, C.
  std::stable_sort(m_overlays.begin(), m_overlays.end(), [](const Overlay& a, const Overlay& b) { return a.order < b.order; });
  return id;
}

void RenderSystem::removeOverlay(OverlayId id) {
  std::erase_if(m_overlays, [id](const Overlay& o) { return o.id == id; });
}

// Returns 0 without a context. Filter, wrap and mipmap settings are applied only during an upload,
// so changing them takes effect when the texture's version changes. An upload also leaves the
// texture bound on the active unit.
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
      // Runs down to 1 x 1, because a mipmapped texture with levels missing is incomplete and
      // cannot be sampled properly. An 8 x 2 image gets 4 x 1, 2 x 1 and 1 x 1 as levels 1 to 3.
      for (int level = 1; w > 1 || h > 1; ++level) {
        int nw = 0, nh = 0;
        halveImage(*src, w, h, b, nw, nh);
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, b.data());
        // The level just made becomes the next source and the older buffer is reused for output,
        // so halveImage never reads and writes the same one.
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
    // The pixels may be let go only now, since both the base level and the mipmaps were read from
    // them.
    t.releasePixelsIfReloadable();
  }
  return s.ids[0];
}

void RenderSystem::render() {
  if (m_everyFrame) drawFrame();
}

// The steps depend on each other: batching is updated before any pass asks which renderers are
// merged, the shadow map precedes the cameras that read it, and overlays are drawn before the
// resolve so that they are part of the image.
void RenderSystem::drawFrame() {
  if (!m_ctx) return;
  Gl& g = *m_gl;
  m_stats = Stats{};
  m_drawnFrame = Time::frameCount();
  const int W = Screen::width(), H = Screen::height();
  const int samples = m_msaa > 1 ? m_msaa : 0;
  // Without multisampling and with the screen exactly the window's size, drawing goes straight
  // into the window and presentTo has nothing to copy.
  const bool toWindow = !samples && W == m_windowW && H == m_windowH;
  if (!ensureFrameTarget(W, H, samples, toWindow)) return;

  const RenderSettings& env = RenderSettings::current();
  Light* sun = Light::sun();
  std::vector<Camera*> cams = Camera::allCameras();
  const auto& renderers = Renderer::all();
  if (m_batching) m_batcher->update(renderers);
  m_stats.staticBatches = static_cast<int>(m_batcher->all().size());
  for (const auto& b : m_batcher->all()) m_stats.batchedRenderers += b->members;

  // 1. The sun's shadow map.
  drawShadowMap(cams, renderers, env, sun);

  // 2. Cameras, by depth.
  glBindFramebuffer(GL_FRAMEBUFFER, g.drawTarget());
  // The shadow pass sets its own framebuffer and viewport, so both are set again here.
  glViewport(0, 0, W, H);
  glDisable(GL_SCISSOR_TEST);
  // glClear obeys the write masks, and the last frame's overlays left depth writes off; without
  // this the depth buffer would keep its old contents.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  // The window's buffer holds nothing of the last frame after a swap.
  if (cams.empty() || g.toWindow) {
    glClearColor(0, 0, 0, 1);
    tap(TapCall::Clear, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  CameraPass pass(*this, g, m_stats, *m_shadow, *m_batcher, env, sun, m_ctx);
  for (Camera* cam : cams) pass.draw(cam, renderers);

  // 3. Overlays.
  drawOverlays(W, H);

  // 4. Resolve.
  resolveFrame(W, H);
  g.hasFrame = true;
}

// Draws count copies starting at copy number first. Their data must already have been sent by
// uploadInstances, with the same number of floats per copy.
void RenderSystem::drawInstances(const Mesh& mesh, size_t first, uint32_t count, int floats) {
  Gl& g = *m_gl;
  // This comes first because bindInstanceAttributes writes into the bound vertex array, and
  // meshVao is what fills in mesh.gpu.count.
  glBindVertexArray(meshVao(mesh, m_ctx));
  // Counted in floats: copy 3 at 16 floats each starts at float 48, which is byte 192 of the
  // buffer.
  const size_t at = first * static_cast<size_t>(floats);
  bindInstanceAttributes(g.instanceVbo, at * sizeof(float), floats);
  // Set just for the tap call, as it points into instanceData, which the next pass clears and
  // refills.
  m_tapInstances = {g.instanceData.data() + at, count, floats};
  tap(TapCall::DrawElementsInstanced, static_cast<uint32_t>(mesh.gpu.count));
  m_tapInstances = {};
  glDrawElementsInstanced(GL_TRIANGLES, mesh.gpu.count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(count));
  ++m_stats.drawCalls;
  ++m_stats.instancedDraws;
  m_stats.instances += static_cast<int>(count);
}

void RenderSystem::drawOverlays(int W, int H) {
  Gl& g = *m_gl;
  // Run before each overlay, since a drawer may leave any state behind, and once more at the end
  // for whatever draws next.
  auto overlayState = [&] {
    glBindFramebuffer(GL_FRAMEBUFFER, g.drawTarget());
    glViewport(0, 0, W, H);
    // The test is off, but the box covers the whole screen so that a drawer enabling it does not
    // inherit an older, smaller one.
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
  // Because this walks a copy, an overlay removed by an earlier drawer is still drawn this once,
  // and a new one first appears in the next frame.
  for (const Overlay& o : overlays) {
    overlayState();
    // Calling an empty std::function would throw.
    if (o.draw) o.draw();
  }
  overlayState();

}

void RenderSystem::presentTo(int windowWidth, int windowHeight) {
  if (!m_ctx || !m_gl->hasFrame) return;
  Gl& g = *m_gl;
  if (g.toWindow) {
    // The image is already in the window's framebuffer and is lost after the swap, so it stops
    // being readable; read pixels before presenting in this case. An offscreen frame stays
    // available and can be presented again.
    g.hasFrame = false;
    return;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, g.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // The scissor box also limits blits, so a leftover one would cut the image.
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, windowWidth, windowHeight);
  // Equal sizes need an exact copy; linear filtering serves only to stretch or shrink.
  GLenum filter = (windowWidth == g.w && windowHeight == g.h) ? GL_NEAREST : GL_LINEAR;
  glBlitFramebuffer(0, 0, g.w, g.h, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT, filter);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool RenderSystem::hasReadableFrame() const { return m_ctx && m_gl->hasFrame; }
bool RenderSystem::drewToWindow() const { return m_ctx && m_gl->toWindow; }

// Returns false and leaves the outputs untouched when there is no frame to read. On success rgba
// is resized to width * height * 4 bytes.
bool RenderSystem::readPixels(std::vector<uint8_t>& rgba, int& width, int& height) const {
  if (!m_ctx || !m_gl->hasFrame) return false;
  const Gl& g = *m_gl;
  width = g.w;
  height = g.h;
  std::vector<uint8_t> raw(static_cast<size_t>(g.w) * static_cast<size_t>(g.h) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, g.readTarget());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, g.w, g.h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL rows run bottom to top; images run top to bottom. The screen is opaque.
  rgba.resize(raw.size());
  const size_t row = static_cast<size_t>(g.w) * 4;
  // Flips the rows: with a height of 3, output row 0 comes from raw row 2 and row 2 from raw row
  // 0.
  for (int y = 0; y < g.h; ++y)
    std::copy_n(raw.data() + static_cast<size_t>(g.h - 1 - y) * row, row, rgba.data() + static_cast<size_t>(y) * row);
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return true;
}

namespace {
// The constant exists for its initializer, which registers the reset while static objects are
// being set up. The renderer itself is not created until the reset runs or something else asks for
// it.
const bool g_resetRegistered = [] {
  Engine::addProcessReset([] { RenderSystem::instance().resetOptions(); });
  return true;
}();
}  // namespace
