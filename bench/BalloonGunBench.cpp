// Headless speed of the Balloon Gun: one full level (four stages, the bonus
// stage and the success sequence) played by the demo player at 60 frames of
// game time per second, with the real scene, physics, ragdolls and UI.
// Level 0 is the first of the stage table, level 10 the heaviest (the most
// CPU a frame: about 1.5 times level 0).
#include <benchmark/benchmark.h>

#include "DemoBench.h"

#include "balloongun/BalloonGun.h"
#include "core/DemoMode.h"
#include "core/GlobalData.h"
#include "platform/base/Log.h"
#include "platform/base/Ref.h"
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

// Looked up once a scene rather than each frame: a search by name costs the
// level a few per cent of what is timed.
BalloonGun* controller(Ref<BalloonGun>& known) {
  if (!known) {
    SceneObject* c = SceneObject::find("Canvas");
    known = c ? c->getComponent<BalloonGun>() : nullptr;
  }
  return known.get();
}

// Frames from loading the scene on level `range(0)` until the next level
// has started (or the cap).
void BM_BalloonGunLevel(benchmark::State& state) {
  const auto level = static_cast<int32_t>(state.range(0));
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
    GlobalData::setScope("balloongun");
    GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, level);
    e.loadScene("balloongun");
    state.ResumeTiming();
    Ref<BalloonGun> known;
    int n = 0;
    for (; n < kMaxFrames; ++n) {
      e.frame(kDt);
      BalloonGun* gun = controller(known);
      if (gun && gun->_levelIndex > level && gun->_mode == BalloonGun::MODE_PLAYING) break;
    }
    if (n >= kMaxFrames) won = false;
    frames += n;
  }
  Engine::instance().clear();
  DemoMode::setEnabled(false);
  if (!won) state.SkipWithError("the demo player did not finish the level in time");
  state.SetItemsProcessed(frames);
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(frames) * kDt, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BalloonGunLevel)->Arg(0)->Arg(10)->ArgName("level")->Unit(benchmark::kMillisecond)->Iterations(3);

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
