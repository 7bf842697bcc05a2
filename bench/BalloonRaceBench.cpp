#include <benchmark/benchmark.h>

#include "balloon_race/BalloonRaceMain.h"
#include "core/DemoMode.h"
#include "core/GlobalData.h"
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

// Headless frames of a whole balloon race (four figures, their balloons, the
// course's bodies, UI and the demo player's look-ahead), the course given by
// the argument, raced over and over: once it is won the same course is built
// again, panels and all, so the figure counts whole races.
void BM_BalloonRaceDemo(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  Log::setQuietBelow(Log::Level::Error);
  Resources::setRoot(QUARTET_DEFAULT_ASSETS);
  Prefs::close();
  Engine& e = Engine::instance();
  e.clear();
  Time::reset();
  Input::reset();
  Random::initState(0);
  Screen::setSize(540, 960);
  DemoMode::setEnabled(true);
  GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, level);
  if (!e.loadScene("balloonrace")) {
    state.SkipWithError("the scene did not load");
    return;
  }
  e.frame(kDt);
  SceneObject* canvas = SceneObject::find("Canvas");
  BalloonRaceMain* main = canvas ? canvas->getComponent<BalloonRaceMain>() : nullptr;
  if (!main) {
    state.SkipWithError("no controller");
    return;
  }
  int64_t frames = 0, wins = 0, losses = 0;
  int last = main->_mode;
  for (auto _ : state) {
    e.frame(kDt);
    ++frames;
    if (main->_mode != last) {
      if (main->_mode == BalloonRaceMain::MODE_SUCCESS_SCREEN) {
        GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, level);  // "next" builds it again
        ++wins;
      } else if (main->_mode == BalloonRaceMain::MODE_FAILED_SCREEN) {
        ++losses;
      }
      last = main->_mode;
    }
  }
  state.SetItemsProcessed(frames);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(frames) * kDt, benchmark::Counter::kIsRate);
  state.counters["races_won"] = static_cast<double>(wins);
  state.counters["races_lost"] = static_cast<double>(losses);
  DemoMode::setEnabled(false);
  e.clear();
}
BENCHMARK(BM_BalloonRaceDemo)->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond)->MinTime(5.0);

}  // namespace
