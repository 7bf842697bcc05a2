// Headless speed of the Balloon Gun: one full level (four stages, the bonus
// stage and the success sequence) played by the demo player at 60 frames of
// game time per second, with the real scene, physics, ragdolls and UI.
#include <benchmark/benchmark.h>

#include "DemoBench.h"

#include "balloongun/BalloonGun.h"
#include "core/DemoMode.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
// A level takes the demo player about 35 s of game time; stop well after.
constexpr int kMaxFrames = 60 * 90;

BalloonGun* controller() {
  SceneObject* c = SceneObject::find("Canvas");
  return c ? c->getComponent<BalloonGun>() : nullptr;
}

// Frames until the level after the first one has started (or the cap).
void BM_BalloonGunLevel(benchmark::State& state) {
  Log::setQuietBelow(Log::Level::Error);
  Resources::setRoot(QUARTET_DEFAULT_ASSETS);
  DemoMode::setEnabled(true);
  Screen::setSize(540, 960);
  int64_t frames = 0;
  bool won = true;
  for (auto _ : state) {
    state.PauseTiming();
    Prefs::close();  // a fresh in-memory store
    Engine& e = Engine::instance();
    e.clear();
    Time::reset();
    Input::reset();
    Random::initState(0);
    e.loadScene("balloongun");
    state.ResumeTiming();
    int n = 0;
    for (; n < kMaxFrames; ++n) {
      e.frame(kDt);
      BalloonGun* gun = controller();
      if (gun && gun->_levelIndex >= 1 && gun->_mode == BalloonGun::MODE_PLAYING) break;
    }
    if (n >= kMaxFrames) won = false;
    frames += n;
  }
  Engine::instance().clear();
  DemoMode::setEnabled(false);
  if (!won) state.SkipWithError("the demo player did not finish level 1 in time");
  state.SetItemsProcessed(frames);
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(frames) * kDt, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BalloonGunLevel)->Unit(benchmark::kMillisecond)->Iterations(3);

// Thirty levels in a row from the first: the stage table's second and third
// times round add ordinary stages. The demo player must win them all, and
// s_loop1 < s_loop3 shows the game time a level takes rise.
void BM_BalloonGunCampaign(benchmark::State& state) {
  Screen::setSize(540, 960);
  DemoBench::campaign<BalloonGun>(state, "balloongun", 30, BalloonGun::STAGE_LOOP, 180.0,
                                  [](const BalloonGun& g) { return g._gameResult == BalloonGun::RESULT_FAILED; });
}
BENCHMARK(BM_BalloonGunCampaign)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
