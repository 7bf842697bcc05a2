#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/EngineSystem.h"

class Camera;
class Light;
class Mesh;
class MeshRenderer;
class RenderSettings;
class Renderer;
class StaticBatcher;
class Texture;

// Draws the frame when a GL context exists (the window front end attaches
// one; headless runs have none and draw nothing, while cameras, particles and
// everything else keep working).
//
// A frame, drawn into an offscreen target of the screen's size (so hidden
// windows and screenshots work alike):
//   1. the sun's shadow map (meshes that cast shadows, around the main camera;
//      copies of one mesh in one instanced draw);
//   2. every enabled camera by depth: clear (sky gradient, colour, depth or
//      nothing) inside its pixel rectangle, opaque queues (<= 2500) front
//      to back by material (copies of one mesh and material in one instanced
//      draw, at the nearest one's place), then transparent queues back to front;
//   3. the overlays (the UI), in order, with this GL state:
//        framebuffer: the frame target or the window's own (bound as GL_FRAMEBUFFER), size
//        Screen::width() x Screen::height(); viewport and scissor box the
//        whole target, scissor test off; depth test and depth writes off;
//        face culling off; blending on, glBlendFuncSeparate(GL_SRC_ALPHA,
//        GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA),
//        equation add; colour mask all on; no program, no vertex array,
//        texture unit 0 active. An overlay may change any of it; the next
//        one gets the same state again.
//   4. the target is resolved; present() in the front end shows it.
// A visible window of the screen's size drawing without multisampling gets
// the frame straight into its own framebuffer instead (setWindowFramebuffer):
// no offscreen target to hold and no copy to present.
class RenderSystem : public EngineSystem {
 public:
  static RenderSystem& instance();

  int order() const override { return 1000; }
  void render() override;

  // The front end calls these with its context current. attach compiles the
  // programs and joins the frame loop; false (with `err`) when it cannot.
  bool attachContext(std::string& err);
  void detachContext();
  bool hasContext() const { return m_ctx != 0; }
  // Builds now every program that waits for its first draw, each variant of
  // the cheaply lit one too; false with the first that does not build in `failed`.
  bool buildEveryProgram(std::string& failed);
  uint32_t contextGeneration() const { return m_ctx; }
  // The scene programs this context has built: each is built when first
  // drawn with, so a frame of UI alone builds none.
  std::vector<std::string> builtPrograms() const;

  // Multisampling of the frame target (0 or 1: none). Default 4.
  void setMsaaSamples(int n);
  int msaaSamples() const { return m_msaa; }

  // How much the device can afford. Low draws without multisampling (on a
  // software rasteriser 4x costs a third of the frame), High with 4x; Auto
  // picks Low on a software renderer, High on a GPU.
  enum class Quality { Auto, Low, High };
  // "low", "high" or "auto"; nullopt for anything else.
  static std::optional<Quality> parseQuality(const std::string& s);
  // GL_RENDERER of the attached context ("" without one).
  const std::string& glRenderer() const { return m_glRenderer; }
  // Mesa's software rasterisers name themselves in GL_RENDERER.
  static bool isSoftwareRenderer(const std::string& glRenderer);
  // Sets the multisampling and mesh detail for `q` on the attached context's
  // renderer.
  void applyQuality(Quality q);
  // Round built-ins small on screen (or in the shadow map) drawn with fewer
  // triangles, their outline within a pixel of the full mesh's
  // (Mesh::lods): software GL spends the frame's calling thread on
  // triangles. On with Low quality; default off.
  void setMeshDetailByScreenSize(bool on) { m_meshLod = on; }
  bool meshDetailByScreenSize() const { return m_meshLod; }
  // The sun's shadow map side in texels (each texel costs 4 bytes, which
  // software GL also clears and holds). 1024 with Low quality; default 2048.
  void setShadowMapSize(int texels) { m_shadowSize = std::clamp(texels, 64, 8192); }
  int shadowMapSize() const { return m_shadowSize; }
  // Lit meshes shaded more cheaply per pixel (ShaderSources::cheapLight).
  // On with Low quality; default off.
  void setCheapLighting(bool on) { m_cheapLight = on; }
  bool cheapLighting() const { return m_cheapLight; }
  // With cheap lighting, each draw takes the program variant holding only
  // what it needs (default); off, every draw takes the one holding all but
  // the shadow lookup, which draws the same picture for more.
  void setLeanVariants(bool on) { m_leanVariants = on; }
  bool leanVariants() const { return m_leanVariants; }

  // Draws one frame now (render() does this every frame unless drawing on
  // demand, as hidden windows do: they draw only for a screenshot).
  void drawFrame();
  void setDrawEveryFrame(bool on) { m_everyFrame = on; }
  bool drawsEveryFrame() const { return m_everyFrame; }
  // Static mesh renderers merged into a few meshes (see StaticBatcher). Default on.
  void setStaticBatching(bool on);
  bool staticBatching() const { return m_batching; }
  // True when `r` was last drawn as part of a merged mesh.
  bool drawsMerged(const MeshRenderer& r) const;
  // Opaque copies of one mesh with one material (and, in the shadow map, any
  // material) drawn in one instanced draw each. Default on.
  void setInstancing(bool on) { m_instancing = on; }
  bool instancing() const { return m_instancing; }
  // Multisampling, drawing every frame, batching and instancing back to their defaults.
  void resetOptions() {
    m_msaa = 4;
    m_meshLod = false;
    m_shadowSize = 2048;
    m_cheapLight = false;
    m_leanVariants = true;
    m_everyFrame = true;
    m_instancing = true;
    setStaticBatching(true);
  }
  // The engine frame (Time::frameCount) last drawn; -1 before any.
  int64_t drawnFrame() const { return m_drawnFrame; }
  // Copies the last frame to the window's framebuffer, scaled to w x h
  // (nothing to copy when it was drawn there: then the swap that follows
  // takes it, and it is no longer readable).
  void presentTo(int windowWidth, int windowHeight);
  // The last frame as RGBA rows, top row first; false without a frame.
  bool readPixels(std::vector<uint8_t>& rgba, int& width, int& height) const;
  bool hasReadableFrame() const;
  // The drawable size of a visible window whose framebuffer has a depth
  // buffer, so frames of that size may be drawn into it; 0 x 0 for none
  // (hidden windows: they draw only for screenshots, offscreen).
  void setWindowFramebuffer(int width, int height) {
    m_windowW = width;
    m_windowH = height;
  }
  // True when the last frame went straight to the window.
  bool drewToWindow() const;

  // UI and other flat drawing after the 3D; see the state above. Lower
  // `order` draws first; equal orders keep the order of adding.
  using OverlayId = int;
  OverlayId addOverlay(std::function<void()> draw, int order = 0);
  void removeOverlay(OverlayId id);

  // The GL name of a texture (uploaded on first use or after a change); 0 without a context.
  uint32_t textureName(const Texture& t);

  struct Stats {
    int drawCalls = 0;
    int triangles = 0;
    int particles = 0;
    int cameras = 0;
    int shadowCasters = 0;     // meshes drawn into the shadow map
    int shadowDraws = 0;       // the draws that took them
    int instancedDraws = 0;    // draws of several copies at once
    int instances = 0;         // copies they drew
    int staticBatches = 0;     // merged meshes standing for static renderers
    int batchedRenderers = 0;  // static renderers they stand for
    int coarserDraws = 0;      // meshes drawn as a coarser version
  };
  const Stats& lastFrame() const { return m_stats; }

  // A benchmark's tap on the frame's 3D passes: called just before each of
  // their clears (arg: the mask), draws (arg: the index count; arrays start
  // at 0) and the resolve, with the GL state that call uses current, so a
  // bare loop can replay the frame call for call. Unset outside benchmarks.
  // An instanced draw's copies are in tapInstances() while it is tapped.
  enum class TapCall { Clear, DrawElements, DrawArrays, Resolve, DrawElementsInstanced };
  using Tap = std::function<void(TapCall call, uint32_t arg)>;
  void setTap(Tap t) { m_tap = std::move(t); }
  void tap(TapCall call, uint32_t arg) const {
    if (m_tap) m_tap(call, arg);
  }
  // The per-copy attributes of an instanced draw, `floats` (kShadowInstance or
  // kMeshInstance) to a copy, one after another: attributes 3-6 take a
  // matrix's four columns (floats 0-15), and with kMeshInstance 7-9 the
  // three of a normal matrix (16-24); each has divisor 1.
  static constexpr int kShadowInstance = 16;
  static constexpr int kMeshInstance = 25;
  struct TapInstances {
    const float* data = nullptr;
    uint32_t count = 0;
    int floats = 0;
  };
  const TapInstances& tapInstances() const { return m_tapInstances; }

  ~RenderSystem() override;

 private:
  friend class CameraPass;
  RenderSystem();
  // The frame's steps (RenderFrameTarget.cpp, RenderShadowPass.cpp, here).
  bool ensureFrameTarget(int width, int height, int samples, bool toWindow);
  void ensureShadowMap();
  void drawShadowMap(const std::vector<Camera*>& cams, const std::vector<Renderer*>& renderers,
                     const RenderSettings& env, Light* sun);
  // One caster, or `instances` copies of it whose matrices start at
  // `first` in the instance buffer (instances 0: one, by uniform).
  void drawShadowCaster(const Mesh& mesh, const glm::mat4& mvp, int cull, int& shadowCull, int instances = 0,
                        size_t first = 0);
  // Draws `count` copies of `mesh` whose attributes start at copy `first` of the instance buffer.
  void drawInstances(const Mesh& mesh, size_t first, uint32_t count, int floats);
  void drawOverlays(int width, int height);
  void resolveFrame(int width, int height);

  // Long-lived GPU objects (RenderGl.h) and what the shadow pass left this frame.
  struct Gl;
  struct Shadow;
  std::unique_ptr<Gl> m_gl;
  std::unique_ptr<Shadow> m_shadow;
  std::unique_ptr<StaticBatcher> m_batcher;
  bool m_batching = true;
  uint32_t m_ctx = 0;
  uint32_t m_nextCtx = 1;
  int m_msaa = 4;
  int m_windowW = 0, m_windowH = 0;
  bool m_meshLod = false;
  int m_shadowSize = 2048;
  bool m_cheapLight = false;
  bool m_instancing = true;
  bool m_leanVariants = true;
  int m_glMaxTexture = 8192;  // GL_MAX_TEXTURE_SIZE of the context (Texture::kDefaultMaxSide without one)
  std::string m_glRenderer;
  bool m_everyFrame = true;
  int64_t m_drawnFrame = -1;
  Stats m_stats;
  Tap m_tap;
  TapInstances m_tapInstances;
  struct Overlay {
    OverlayId id;
    int order;
    std::function<void()> draw;
  };
  std::vector<Overlay> m_overlays;
  OverlayId m_nextOverlay = 1;
};
