// Renderer figures: lit meshes drawn offscreen (Mesa's software GL when
// there is no GPU) and particle simulation / drawing.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>

#include "DemoBench.h"

#include "app/FrontEnd.h"
#include "core/GlobalData.h"
#include "goshopping/GoShoppingMain.h"
#include "goshopping/WalkMan.h"
#include "goshopping/YellowWorker.h"
#include "core/DemoMode.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"

namespace {

// One offscreen GL context for the whole run.
FrontEnd* gl() {
  // The lambda runs once, on the first call. A failed create or open leaves the pointer null for
  // the rest of the process and is not tried again, so each caller tests the result and skips its
  // benchmark.
  static std::unique_ptr<FrontEnd> f = [] {
    auto fe = FrontEnd::create();
    if (fe && !fe->open(1280, 720, false)) fe.reset();
    return fe;
  }();
  return f.get();
}

// Starts from an empty engine and a reset clock, then adds a camera, a light, a ground plane and
// the requested meshes. Whatever an earlier benchmark left behind is gone afterwards, so pointers
// into the old scene must not be kept across this call.
void scene(int meshes, bool cubesOnly = false) {
  Engine::instance().clear();
  Time::reset();
  SceneObject* cam = SceneObject::create("Main Camera");
  cam->tag = "MainCamera";
  cam->transform().setPosition({0, 9, -16});
  cam->transform().setEulerAngles({28, 0, 0});
  cam->addComponent<Camera>()->fieldOfView = 55;
  SceneObject* sun = SceneObject::create("sun");
  sun->transform().setEulerAngles({50, -35, 0});
  sun->addComponent<Light>();
  SceneObject* ground = MeshRenderer::createPrimitive("plane");
  ground->transform().setLocalScale({4, 1, 4});
  ground->getComponent<MeshRenderer>()->sharedMaterial = Resources::load<Material>("materials/grass");
  const char* shapes[] = {"cube", "sphere", "capsule", "cylinder"};
  for (int i = 0; i < meshes; ++i) {
    SceneObject* o = MeshRenderer::createPrimitive(cubesOnly ? "cube" : shapes[i % 4]);
    // Rows of 20: the remainder gives the column and the integer division the row. For i = 45 that
    // is column 5 and row 2, so x = 5 - 9.5 = -4.5 and z = 2 * 1.2 - 4 = -1.6.
    o->transform().setPosition({static_cast<float>(i % 20) - 9.5f, 0.6f, static_cast<float>(i / 20) * 1.2f - 4.0f});
    o->transform().setLocalScale(glm::vec3(0.6f));
    // Ten materials against four shapes repeat together every 20 meshes, which is also the row
    // length, so all meshes in one column share both shape and material.
    o->getComponent<MeshRenderer>()->sharedMaterial =
        Resources::load<Material>("materials/balloon_colors/" + std::to_string(i % 10));
  }
}

// The arguments are the mesh count, the MSAA sample count and a flag that makes every mesh a cube.
void BM_DrawLitMeshes(benchmark::State& state) {
  if (!gl()) {
    state.SkipWithError("no GL context");
    return;
  }
  Screen::setSize(1280, 720);
  RenderSystem& rs = RenderSystem::instance();
  rs.setMsaaSamples(static_cast<int>(state.range(1)));
  scene(static_cast<int>(state.range(0)), state.range(2) != 0);
  // One finished frame before the loop keeps first-draw work out of the timing.
  rs.drawFrame();
  glFinish();
  for (auto _ : state) {
    rs.drawFrame();
    glFinish();  // software GL works behind the call; count the finished frame
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["draws"] = rs.lastFrame().drawCalls;
  // The render system is shared by the whole process, so the sample count this run chose must not
  // carry over to the next benchmark.
  rs.setMsaaSamples(4);
  Engine::instance().clear();
}
// The run with no meshes still draws the ground and so gives the base cost. {200, 0, 0} against
// {200, 4, 0} weighs the samples, and {200, 4, 0} against {200, 4, 1} weighs mixed shapes against
// a single one. Wall time is used because the drawing may be done outside the calling thread.
BENCHMARK(BM_DrawLitMeshes)->Args({0, 0, 0})->Args({200, 0, 0})->Args({200, 4, 0})->Args({200, 4, 1})->Args({50, 4, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

// Clears the engine before building the particle object, so anything else a benchmark needs in the
// scene has to be added after this call. The returned component belongs to the scene and must not
// be used after the next clear.
ParticleSystem* particles(int n, float size = 1.0f) {
  Engine::instance().clear();
  Time::reset();
  auto* ps = SceneObject::create("fx")->addComponent<ParticleSystem>();
  ps->stop(true);
  // The limit is set to n before emit(n) asks for that many particles.
  ps->maxParticles = n;
  // At 1/60 s a step, a million seconds is 60 million steps, so particles do not expire during a
  // run and the workload stays the same size.
  ps->startLifetime = {1e6f, 1e6f};
  ps->startSpeed = {1, 3};
  ps->gravityModifier = 0.2f;
  ps->drag = 0.1f;
  ps->shape = ParticleSystem::Sphere;
  ps->colorOverLifetime = ColorGradient(Color(1), Color(1, 1, 1, 0));
  ps->sizeOverLifetime.keys = {{0, 0.5f}, {1, 2}};
  ps->startSize = {size, size};
  ps->emit(n);
  return ps;
}

void BM_ParticleUpdate(benchmark::State& state) {
  ParticleSystem* ps = particles(static_cast<int>(state.range(0)));
  for (auto _ : state) ps->simulate(1.0f / 60.0f);
  // The count is read once after the loop and stands for every iteration, which relies on the long
  // lifetime: 1,000 iterations over 5,000 particles report 5,000,000 items.
  state.SetItemsProcessed(state.iterations() * ps->particleCount());
  Engine::instance().clear();
}
BENCHMARK(BM_ParticleUpdate)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_ParticleDraw(benchmark::State& state) {
  if (!gl()) {
    state.SkipWithError("no GL context");
    return;
  }
  Screen::setSize(1280, 720);
  // A spray of 5,000 small soft dots (about 6 pixels across), alpha blended and sorted.
  ParticleSystem* ps = particles(static_cast<int>(state.range(0)), 0.3f);
  // The camera comes after particles(), whose clear would otherwise remove it.
  SceneObject* cam = SceneObject::create("Main Camera");
  cam->tag = "MainCamera";
  cam->transform().setPosition({0, 0, -30});
  cam->addComponent<Camera>();
  RenderSystem& rs = RenderSystem::instance();
  for (auto _ : state) {
    // Simulation is inside the timed loop, so the figure is for a whole moving frame and not for
    // drawing alone.
    ps->simulate(1.0f / 60.0f);
    rs.drawFrame();
    glFinish();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  Engine::instance().clear();
}
BENCHMARK(BM_ParticleDraw)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A game's scene at Low quality at the phone's 540 x 960, two seconds into
// its demo play, then the same frame drawn over and over. The second
// argument takes back the Low settings one at a time, to weigh each:
// 0 all of Low, 1 the 2048 shadow map, 2 the full lighting, 3 both.
void BM_GameSceneLow(benchmark::State& state) {
  // The first benchmark argument indexes this table, so the list 0 to 4 in the registration below
  // must stay within its bounds when a scene is added or removed.
  static const char* kScenes[] = {"balloongun", "goshopping", "nogravityrace", "balloonrace", "template"};
  const char* name = kScenes[state.range(0)];
  state.SetLabel(name);
  if (!gl()) {
    state.SkipWithError("no GL context");
    return;
  }
  Log::setQuietBelow(Log::Level::Error);
  Resources::setRoot(QUARTET_DEFAULT_ASSETS);
  Screen::setSize(540, 960);
  Prefs::close();  // a fresh in-memory store
  DemoMode::setEnabled(true);
  Engine& e = Engine::instance();
  e.clear();
  Time::reset();
  Input::reset();
  RenderSystem& rs = RenderSystem::instance();
  rs.applyQuality(RenderSystem::Quality::Low);
  // The overrides follow applyQuality() because they replace single values of the Low preset. The
  // argument is read as two bits, so 3 sets both.
  if (state.range(1) & 1) rs.setShadowMapSize(2048);
  if (state.range(1) & 2) rs.setCheapLighting(false);
  if (!e.loadScene(name)) {
    state.SkipWithError("the scene did not load");
    return;
  }
  // 120 steps of 1/60 s make the two seconds. The timed loop then calls only drawFrame(), so game
  // time stands still while it measures.
  for (int i = 0; i < 120; ++i) e.frame(1.0f / 60.0f);
  rs.drawFrame();
  glFinish();
  for (auto _ : state) {
    rs.drawFrame();
    glFinish();
  }
  state.counters["draws"] = rs.lastFrame().drawCalls;
  state.counters["casters"] = rs.lastFrame().shadowCasters;
  e.clear();
  DemoMode::setEnabled(false);
  // Drops the quality preset and the overrides, which are process-wide.
  rs.resetOptions();
}
BENCHMARK(BM_GameSceneLow)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1, 2, 3}})
    ->ArgNames({"scene", "takeBack"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The garbage truck's heaviest street at Low quality at the phone's 540 x
// 960, two seconds into its demo play (the crew walking, pieces flying),
// then that frame drawn over and over: with its copies of one mesh drawn
// together (instancing 1) or one by one (0).
void BM_StreetFrame(benchmark::State& state) {
  if (!gl()) {
    state.SkipWithError("no GL context");
    return;
  }
  Resources::setRoot(QUARTET_DEFAULT_ASSETS);
  Screen::setSize(540, 960);
  Prefs::close();
  // These registries are static and not part of the scene, so they are emptied by hand before the
  // start and again at the end, keeping one run's workers out of the next.
  YellowWorker::s_workers.clear();
  WalkMan::resetRegistry();
  constexpr int kHeaviestStreet = 4;
  auto* main = DemoBench::start<GoShoppingMain>(state, "goshopping", kHeaviestStreet,
                                                {{GlobalData::KEY_CAPACITY_LEVEL, 1},
                                                 {GlobalData::KEY_AMOUNT_LEVEL, 1},
                                                 {GlobalData::KEY_SPEED_LEVEL, 1}});
  if (!main) return;
  RenderSystem& rs = RenderSystem::instance();
  rs.applyQuality(RenderSystem::Quality::Low);
  // Set after applyQuality(), so that the benchmark argument has the last word over the preset.
  rs.setInstancing(state.range(0) != 0);
  for (int i = 0; i < 120; ++i) Engine::instance().frame(DemoBench::kDt);
  rs.drawFrame();
  glFinish();
  for (auto _ : state) {
    rs.drawFrame();
    glFinish();
  }
  // This is a reference to the renderer's own figures, so the counters are copied out before the
  // scene and options are reset.
  const RenderSystem::Stats& st = rs.lastFrame();
  state.counters["draws"] = st.drawCalls;
  state.counters["shadowDraws"] = st.shadowDraws;
  state.counters["casters"] = st.shadowCasters;
  state.counters["instances"] = st.instances;
  state.counters["triangles"] = st.triangles;
  Engine::instance().clear();
  DemoMode::setEnabled(false);
  rs.resetOptions();
  YellowWorker::s_workers.clear();
  WalkMan::resetRegistry();
}
BENCHMARK(BM_StreetFrame)->Arg(0)->Arg(1)->ArgName("instancing")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
