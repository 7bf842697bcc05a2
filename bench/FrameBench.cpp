// A whole frame against floors: the engine drawing a busy lit scene with a
// HUD on top; the fair floor, the engine's own 3D calls of that scene
// replayed as raw GL with nothing of the engine running; and a plain loop of
// one simple program under it all. All run at the phone's 540 x 960 in the
// same hidden-window context (Mesa's software GL when there is no GPU), so
// the gap to the fair floor is what the engine costs over the least GL that
// draws its picture.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "app/FrontEnd.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/GlProgram.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/StaticBatcher.h"
#include "platform/render/Texture.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRenderer.h"

#include "DrawReplay.h"

namespace {

constexpr int kW = 540, kH = 960;
constexpr int kObjects = 500;  // on a ground plane, which is drawn too
constexpr int kColumns = 20;
// The scaled family's count; the named benchmarks keep 500. The field keeps
// its place and 4:5 shape and its objects shrink and close up as they grow in
// number, so all of it stays in view and within the sun's shadow distance at
// every size (at 500 it is the scene the named ones draw).
int g_objects = kObjects;

// A hidden-window context for one benchmark, or the one another benchmark
// of this binary already holds: the render system draws into its own
// target of the screen's size either way, and two contexts at once would
// leave it with names of the other.
class GlScope {
 public:
  GlScope() {
    if (RenderSystem::instance().hasContext()) return;
    m_own = FrontEnd::create();
    if (m_own && !m_own->open(kW, kH, false)) m_own.reset();
  }
  bool ok() const { return RenderSystem::instance().hasContext(); }

 private:
  std::unique_ptr<FrontEnd> m_own;
};

bool haveGl(benchmark::State& state, const GlScope& gl) {
  if (!gl.ok()) state.SkipWithError("no GL context");
  return gl.ok();
}

// CPU time of all threads (the software rasteriser's too), in ms: steadier
// than wall time on a shared machine.
double processCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The drawn meshes with what the plain loop needs to draw them.
struct Placed {
  std::shared_ptr<Mesh> mesh;
  glm::mat4 model;
  glm::vec4 color;
};

struct World {
  std::vector<Placed> placed;
  glm::mat4 viewProj{1.0f};
  glm::vec3 sunDir{0.0f, 1.0f, 0.0f};
};

// 500 cubes and spheres (one in six a sphere) in a 20 x 25 field on a grass
// plane, five glossy toy colours, the game's sun with soft shadows, and a
// portrait camera looking down on all of it (nothing is culled). `still`
// marks the field and the ground static, as a stage's scenery is.
World buildScene(bool still = false) {
  Engine::instance().clear();
  Time::reset();
  World w;
  const float grow = std::sqrt(static_cast<float>(g_objects) / kObjects);
  const int columns = std::max(1, static_cast<int>(std::lround(kColumns * grow)));
  SceneObject* cam = SceneObject::create("Main Camera");
  cam->tag = "MainCamera";
  cam->transform().setPosition({0, 32, -8});
  cam->transform().lookAt({0, 0, 11});
  Camera* c = cam->addComponent<Camera>();
  c->fieldOfView = 60;
  SceneObject* sun = SceneObject::create("Directional Light");
  sun->transform().setEulerAngles({50, -30, 0});
  Light* light = sun->addComponent<Light>();
  light->color = Color(1.0f, 0.945f, 0.863f, 1.0f);
  light->intensity = 0.7f;
  light->shadows = Light::Soft;
  light->shadowStrength = 0.55f;

  auto add = [&](SceneObject* o) {
    auto* mr = o->getComponent<MeshRenderer>();
    mr->isStatic = still;
    w.placed.push_back({mr->mesh, o->transform().localToWorld(), mr->drawMaterial().color});
  };
  SceneObject* ground = MeshRenderer::createPrimitive("plane", nullptr, "ground");
  ground->transform().setPosition({0, 0, 12});
  ground->transform().setLocalScale({3, 1, 3});
  ground->getComponent<MeshRenderer>()->sharedMaterial = Resources::load<Material>("materials/grass");
  add(ground);
  for (int i = 0; i < g_objects; ++i) {
    bool sphere = i % 6 == 5;
    SceneObject* o = MeshRenderer::createPrimitive(sphere ? "sphere" : "cube");
    float x = static_cast<float>(i % columns) - (columns - 1) * 0.5f, z = static_cast<float>(i / columns);
    o->transform().setPosition(glm::vec3(x, sphere ? 0.4f : 0.35f, z) / grow);
    o->transform().setEulerAngles({0, static_cast<float>((i * 37) % 90), 0});
    o->transform().setLocalScale(glm::vec3(sphere ? 0.8f : 0.7f) / grow);
    o->getComponent<MeshRenderer>()->sharedMaterial =
        Resources::load<Material>("materials/balloon_colors/" + std::to_string(i % 5));
    add(o);
  }
  w.viewProj = c->projectionMatrix() * c->worldToCameraMatrix();
  w.sunDir = -glm::normalize(sun->transform().forward());
  return w;
}

// A HUD on a screen-space canvas: 50 images (bars, panels, icons, some
// plain colour, most sprites) and 20 labels, laid out on the 1080 x 1920
// reference the game uses.
void buildUi() {
  SceneObject* canvas = SceneObject::create("Canvas");
  canvas->transform().rect();
  canvas->addComponent<Canvas>();
  canvas->addComponent<CanvasScaler>();
  auto rectOf = [](SceneObject* o, glm::vec2 anchor, glm::vec2 size, glm::vec2 pos) {
    RectData& r = o->transform().rect();
    r.anchorMin = r.anchorMax = anchor;
    r.sizeDelta = size;
    r.anchoredPosition = pos;
  };
  auto image = [&](const std::string& name, const char* sprite, glm::vec2 anchor, glm::vec2 size, glm::vec2 pos,
                   Color col) {
    SceneObject* o = SceneObject::create(name, canvas);
    rectOf(o, anchor, size, pos);
    Image* im = o->addComponent<Image>();
    if (sprite) im->sprite = Resources::load<Texture>(sprite);
    im->color = col;
    im->raycastTarget = false;
    return im;
  };
  int images = 0;
  // Two bars across the screen.
  image("top_bar", nullptr, {0.5f, 1.0f}, {1080, 220}, {0, -110}, Color(0.1f, 0.15f, 0.3f, 0.55f));
  image("bottom_bar", nullptr, {0.5f, 0.0f}, {1080, 260}, {0, 130}, Color(0.1f, 0.15f, 0.3f, 0.55f));
  images += 2;
  // Eight panels with a frame each, down the sides.
  for (int i = 0; i < 8; ++i) {
    float side = i % 2 ? 1.0f : 0.0f;
    glm::vec2 pos((side > 0 ? -1.0f : 1.0f) * 110.0f, 520.0f - 150.0f * static_cast<float>(i / 2));
    image("panel_" + std::to_string(i), "sprites/panel", {side, 0.5f}, {200, 130}, pos, Color(1, 1, 1, 0.85f));
    image("frame_" + std::to_string(i), "sprites/ring", {side, 0.5f}, {96, 96}, pos, Color(1, 0.9f, 0.4f, 1));
    images += 2;
  }
  // Icons along the bars, a mix of sprites as a HUD has.
  const char* icons[] = {"sprites/coin", "sprites/star", "sprites/gear", "sprites/pause", "sprites/sound_on",
                         "sprites/vibrate_on", "sprites/lock", "sprites/restart"};
  while (images < 50) {
    int k = images - 18;
    bool top = k % 2 == 0;
    glm::vec2 pos(-470.0f + 94.0f * static_cast<float>(k / 2 % 11), top ? -110.0f : 130.0f);
    image("icon_" + std::to_string(k), icons[k % 8], {0.5f, top ? 1.0f : 0.0f}, {84, 84}, pos, Color(1));
    ++images;
  }
  // Labels: counters, a title and button captions, some outlined.
  for (int i = 0; i < 20; ++i) {
    SceneObject* o = SceneObject::create("label_" + std::to_string(i), canvas);
    bool top = i < 10;
    rectOf(o, {0.5f, top ? 1.0f : 0.0f}, {200, 70},
           {-430.0f + 96.0f * static_cast<float>(i % 10), top ? -190.0f : 40.0f});
    Text* t = o->addComponent<Text>();
    t->text = i == 0 ? "Level 12" : i == 1 ? "1234" : "x" + std::to_string(i * 7);
    t->fontSize = i < 2 ? 56 : 40;
    t->color = Color(1);
    if (i % 3 == 0) t->outlineDistance = 3;
  }
}

// The multisampling the game runs with on this context's renderer (what the
// app picks when neither the command line nor the store says).
int defaultMsaaHere() {
  RenderSystem& rs = RenderSystem::instance();
  const int before = rs.msaaSamples();
  const bool detail = rs.meshDetailByScreenSize();
  rs.applyQuality(RenderSystem::Quality::Auto);
  const int samples = rs.msaaSamples();
  rs.setMsaaSamples(before);
  rs.setMeshDetailByScreenSize(detail);
  return samples;
}

// The render system's options as a benchmark found them, put back (and the
// scene cleared) when it ends.
struct KeptOptions {
  RenderSystem& rs = RenderSystem::instance();
  const int msaa = rs.msaaSamples();
  const bool detail = rs.meshDetailByScreenSize();
  const bool everyFrame = rs.drawsEveryFrame();
  KeptOptions() = default;
  KeptOptions(const KeptOptions&) = delete;
  KeptOptions& operator=(const KeptOptions&) = delete;
  ~KeptOptions() {
    rs.setMsaaSamples(msaa);
    rs.setMeshDetailByScreenSize(detail);
    rs.setDrawEveryFrame(everyFrame);
    Engine::instance().clear();
  }
};

// The scene at `msaa` (-1: the game's settings for this renderer; -2: its
// multisampling only, mesh detail as the caller left it), drawn every frame,
// its first frames run: they upload meshes, textures and text rasters, and
// merge what is static.
void settleScene(int msaa, bool shadows, bool ui, bool still) {
  Screen::setSize(kW, kH);
  RenderSystem& rs = RenderSystem::instance();
  if (msaa >= 0) rs.setMsaaSamples(msaa);
  else if (msaa == -2) rs.setMsaaSamples(defaultMsaaHere());
  else rs.applyQuality(RenderSystem::Quality::Auto);
  // Hidden windows draw only for screenshots; this one must draw every frame.
  rs.setDrawEveryFrame(true);
  buildScene(still);
  if (!shadows) Light::sun()->shadows = Light::None;
  if (ui) buildUi();
  for (int i = 0; i < StaticBatcher::kSettleUpdates + 3; ++i) Engine::instance().frame(1.0f / 60.0f);
  glFinish();
}

// What the engine's last frame drew.
void frameCounters(benchmark::State& state) {
  const RenderSystem& rs = RenderSystem::instance();
  const RenderSystem::Stats& st = rs.lastFrame();
  state.counters["meshDraws"] = st.drawCalls - st.shadowDraws - st.cameras;  // less the sky
  state.counters["shadowCasters"] = st.shadowCasters;
  state.counters["shadowDraws"] = st.shadowDraws;
  state.counters["instanced"] = st.instances;
  state.counters["drawCalls"] = st.drawCalls;
  state.counters["batched"] = st.batchedRenderers;
  state.counters["uiDraws"] = UIRenderer::instance().lastDrawCalls();
  state.counters["uiQuads"] = UIRenderer::instance().lastQuads();
  state.counters["msaa"] = rs.msaaSamples();
  state.counters["triangles"] = st.triangles;
  state.counters["coarser"] = st.coarserDraws;
}

void engineFrame(benchmark::State& state, int msaa, bool shadows, bool ui, bool still = false) {
  GlScope gl;
  if (!haveGl(state, gl)) return;
  KeptOptions kept;
  RenderSystem& rs = kept.rs;
  settleScene(msaa, shadows, ui, still);
  int64_t missed = 0;
  const double cpu0 = processCpuMs();
  for (auto _ : state) {
    const int64_t before = rs.drawnFrame();
    Engine::instance().frame(1.0f / 60.0f);
    glFinish();  // software GL works behind the calls; count the finished frame
    if (rs.drawnFrame() == before) ++missed;
  }
  state.counters["allThreadsCpuMs"] = (processCpuMs() - cpu0) / static_cast<double>(state.iterations());
  if (missed) state.SkipWithError("frames were not drawn");
  frameCounters(state);
}

void BM_EngineFrame500Lit50Ui(benchmark::State& state) {
  engineFrame(state, static_cast<int>(state.range(0)), state.range(1) != 0, state.range(2) != 0);
}
// The game's settings first (msaa -1: the default for this renderer); the
// others take the cost apart: sampling, the sun's shadow map, the HUD.
BENCHMARK(BM_EngineFrame500Lit50Ui)
    ->Args({-1, 1, 1})
    ->Args({0, 1, 1})
    ->Args({0, 0, 1})
    ->Args({0, 0, 0})
    ->ArgNames({"msaa", "shadows", "ui"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floor: the same vertex data and matrices, one plain lit program, one
// draw per object with its matrices as uniforms, into a target of the same size.
const char* kBareVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uMvp;
uniform mat4 uModel;
out vec3 vNormal;
void main() {
  vNormal = mat3(uModel) * aNormal;
  gl_Position = uMvp * vec4(aPos, 1.0);
}
)";
const char* kBareFs = R"(
in vec3 vNormal;
uniform vec4 uColor;
uniform vec3 uSunDir;
out vec4 fragColor;
void main() {
  float d = max(dot(normalize(vNormal), uSunDir), 0.0);
  fragColor = vec4(uColor.rgb * (0.45 + 0.6 * d), 1.0);
}
)";

struct BareMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
};

BareMesh uploadBare(const Mesh& m) {
  BareMesh b;
  std::vector<float> data;
  for (size_t i = 0; i < m.positions.size(); ++i) {
    const glm::vec3& p = m.positions[i];
    const glm::vec3& n = m.normals[i];
    data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
  }
  glGenVertexArrays(1, &b.vao);
  glGenBuffers(1, &b.vbo);
  glGenBuffers(1, &b.ibo);
  glBindVertexArray(b.vao);
  glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)), m.indices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  glBindVertexArray(0);
  b.count = static_cast<GLsizei>(m.indices.size());
  return b;
}

// The placed meshes uploaded once each, and which of them each placed
// object draws.
struct BareMeshes {
  std::vector<std::shared_ptr<Mesh>> meshes;
  std::vector<BareMesh> gpu;
  std::vector<int> meshOf;
  explicit BareMeshes(const World& w) {
    for (const Placed& p : w.placed) {
      size_t k = 0;
      while (k < meshes.size() && meshes[k] != p.mesh) ++k;
      if (k == meshes.size()) {
        meshes.push_back(p.mesh);
        gpu.push_back(uploadBare(*p.mesh));
      }
      meshOf.push_back(static_cast<int>(k));
    }
    glBindVertexArray(0);
  }
  ~BareMeshes() {
    glBindVertexArray(0);
    for (BareMesh& b : gpu) {
      glDeleteVertexArrays(1, &b.vao);
      glDeleteBuffers(1, &b.vbo);
      glDeleteBuffers(1, &b.ibo);
    }
  }
  BareMeshes(const BareMeshes&) = delete;
  BareMeshes& operator=(const BareMeshes&) = delete;
};

// Colour and depth of the screen's size; resolved into a plain target when multisampled.
struct BareTarget {
  GLuint fbo = 0, color = 0, depth = 0, resolveFbo = 0, resolveColor = 0;
  int samples;
  bool complete;
  explicit BareTarget(int n) : samples(n) {
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, kW, kH);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, kW, kH);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (samples > 1) {
      glGenFramebuffers(1, &resolveFbo);
      glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
      glGenRenderbuffers(1, &resolveColor);
      glBindRenderbuffer(GL_RENDERBUFFER, resolveColor);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kW, kH);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor);
      complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
  }
  // Resolves a multisampled frame and waits for it: software GL works behind the calls.
  void finish() const {
    if (samples > 1) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
      glBlitFramebuffer(0, 0, kW, kH, 0, 0, kW, kH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glFinish();
  }
  ~BareTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLuint fbos[] = {fbo, resolveFbo};
    glDeleteFramebuffers(2, fbos);
    GLuint rbs[] = {color, depth, resolveColor};
    glDeleteRenderbuffers(3, rbs);
  }
  BareTarget(const BareTarget&) = delete;
  BareTarget& operator=(const BareTarget&) = delete;
};

// One untimed frame, then the timed ones, with the all-threads CPU counter.
template <class Draw>
void timeBare(benchmark::State& state, const BareTarget& t, Draw drawOnce, double draws) {
  if (!t.complete) {
    state.SkipWithError("the bare target is incomplete");
    return;
  }
  drawOnce();
  const double cpu0 = processCpuMs();
  for (auto _ : state) drawOnce();
  state.counters["allThreadsCpuMs"] = (processCpuMs() - cpu0) / static_cast<double>(state.iterations());
  state.counters["draws"] = draws;
}

void bareLoop(benchmark::State& state, int samples) {
  GlScope gl;
  if (!haveGl(state, gl)) return;
  Screen::setSize(kW, kH);
  // The scene only supplies meshes and matrices; nothing of the engine draws.
  World w = buildScene();
  Engine::instance().clear();

  // Built with the engine's compile step (its version line); drawn with bare calls.
  GlProgram bareProgram;
  std::string err;
  if (!bareProgram.build(kBareVs, kBareFs, err)) {
    state.SkipWithError(("the bare program does not build: " + err).c_str());
    return;
  }
  const GLuint prog = bareProgram.id();
  const GLint uMvp = glGetUniformLocation(prog, "uMvp"), uModel = glGetUniformLocation(prog, "uModel");
  const GLint uColor = glGetUniformLocation(prog, "uColor"), uSun = glGetUniformLocation(prog, "uSunDir");

  BareMeshes bm(w);
  const auto& gpu = bm.gpu;
  const auto& meshOf = bm.meshOf;

  BareTarget target(samples);

  auto drawOnce = [&] {
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glViewport(0, 0, kW, kH);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // the engine's meshes wind clockwise seen from outside
    glClearColor(0.6f, 0.8f, 0.95f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(prog);
    glUniform3fv(uSun, 1, glm::value_ptr(w.sunDir));
    int bound = -1;
    for (size_t i = 0; i < w.placed.size(); ++i) {
      const Placed& p = w.placed[i];
      glm::mat4 mvp = w.viewProj * p.model;
      glUniformMatrix4fv(uMvp, 1, GL_FALSE, glm::value_ptr(mvp));
      glUniformMatrix4fv(uModel, 1, GL_FALSE, glm::value_ptr(p.model));
      glUniform4fv(uColor, 1, glm::value_ptr(p.color));
      if (meshOf[i] != bound) {
        bound = meshOf[i];
        glBindVertexArray(gpu[static_cast<size_t>(bound)].vao);
      }
      glDrawElements(GL_TRIANGLES, gpu[static_cast<size_t>(bound)].count, GL_UNSIGNED_INT, nullptr);
    }
    target.finish();
  };

  timeBare(state, target, drawOnce, static_cast<double>(w.placed.size()));
  glUseProgram(0);
  bareProgram.destroy();
}

void BM_BareGlLoop500(benchmark::State& state) { bareLoop(state, static_cast<int>(state.range(0))); }
BENCHMARK(BM_BareGlLoop500)->Arg(0)->Arg(4)->ArgName("msaa")->Unit(benchmark::kMillisecond)->UseRealTime();

// The fair floor: the engine's frame of the same scene at the game's
// settings (no HUD), recorded call for call through the render system's tap,
// then replayed with raw GL into the engine's own targets: the same meshes
// (coarser ones where the engine picks them), shadow casters, order, programs
// and uniforms, with each call made only when its state changes. Before the
// timing the replay must draw the engine's picture to the byte.
void BM_FrameFairFloor(benchmark::State& state) {
  GlScope gl;
  if (!haveGl(state, gl)) return;
  KeptOptions kept;
  RenderSystem& rs = kept.rs;
  settleScene(-1, true, false, false);
  DrawReplay replay;
  replay.start();
  Engine::instance().frame(1.0f / 60.0f);
  replay.stop();
  glFinish();
  frameCounters(state);
  std::vector<uint8_t> engineImage, replayImage;
  int w = 0, h = 0;
  if (!replay.error().empty() || !rs.readPixels(engineImage, w, h)) {
    state.SkipWithError(("the engine's frame was not recorded: " + replay.error()).c_str());
    return;
  }
  replay.compile();
  // Painted over first, so a pixel the replay misses shows.
  for (const DrawReplay::Step& s : replay.steps()) {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(s.state.drawFbo));
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  replay.replay();
  glFinish();
  rs.readPixels(replayImage, w, h);
  if (replayImage != engineImage) {
    size_t differ = 0;
    for (size_t i = 0; i < engineImage.size() && i < replayImage.size(); ++i) differ += engineImage[i] != replayImage[i];
    state.SkipWithError(("the replay does not draw the engine's frame: " + std::to_string(differ) + " bytes differ").c_str());
    return;
  }
  const double cpu0 = processCpuMs();
  for (auto _ : state) {
    replay.replay();
    glFinish();
  }
  state.counters["allThreadsCpuMs"] = (processCpuMs() - cpu0) / static_cast<double>(state.iterations());
  // Said in the output: the default frame's HUD has nothing under it here.
  state.SetLabel("3D only, no HUD");
  state.counters["replayDraws"] = static_cast<double>(replay.draws());
  state.counters["glCalls"] = static_cast<double>(replay.calls());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glUseProgram(0);
  glBindVertexArray(0);
}

// What the engine is held to: the game's frame at its default settings for
// this renderer (500 lit objects with the sun's shadows, 50 images and 20
// texts), the same without the HUD, and the fair floor under both, one after
// the other from the same scene in this process. BM_BareGlLoop500 is the
// plainer floor: one simple lit program, no shadows, every mesh in full.
void BM_FrameEngineDefault(benchmark::State& state) { engineFrame(state, -1, true, true); }
void BM_FrameEngineNoHud(benchmark::State& state) { engineFrame(state, -1, true, false); }
// The engine's frame with every mesh in full: what the coarser meshes save.
void BM_FrameEngineDefaultFullMeshes(benchmark::State& state) {
  RenderSystem::instance().setMeshDetailByScreenSize(false);
  engineFrame(state, -2, true, true);
}
// The same frame with the field marked static: merged per colour.
void BM_FrameEngineDefaultStatic(benchmark::State& state) { engineFrame(state, -1, true, true, true); }
// The same three over the field's size: the engine must stay within the same
// factor of its floor from 250 to 4,000 objects.
template <void (*Bench)(benchmark::State&)>
void scaled(benchmark::State& state) {
  g_objects = static_cast<int>(state.range(0));
  Bench(state);
  g_objects = kObjects;
}
void BM_FrameEngineDefaultScaled(benchmark::State& state) { scaled<BM_FrameEngineDefault>(state); }
void BM_FrameEngineNoHudScaled(benchmark::State& state) { scaled<BM_FrameEngineNoHud>(state); }
void BM_FrameFairFloorScaled(benchmark::State& state) { scaled<BM_FrameFairFloor>(state); }
#define QUARTET_FRAME_SIZES ->ArgName("objects")->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)
BENCHMARK(BM_FrameEngineDefaultScaled) QUARTET_FRAME_SIZES->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameEngineNoHudScaled) QUARTET_FRAME_SIZES->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameFairFloorScaled) QUARTET_FRAME_SIZES->Unit(benchmark::kMillisecond)->UseRealTime();
#undef QUARTET_FRAME_SIZES
BENCHMARK(BM_FrameEngineDefault)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameEngineNoHud)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameFairFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameEngineDefaultStatic)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameEngineDefaultFullMeshes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
