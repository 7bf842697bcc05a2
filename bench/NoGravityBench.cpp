#include <benchmark/benchmark.h>

#include "core/DemoMode.h"
#include "core/GlobalData.h"
#include "nogravityrace/NoGravityRaceMain.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"

namespace {

constexpr int kHeaviestLevel = 7;  // the most fires, crates and panels
constexpr float kDt = 1.0f / 60.0f;

// Headless frames of the no-gravity race's heaviest level played by the demo
// player: physics, spray sweeps, flames, UI and the player's planning. When
// the level is won it is played again, so every frame is of that level.
void BM_NoGravityHeaviestLevelDemo(benchmark::State& state) {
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
  GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, kHeaviestLevel);
  if (!e.loadScene("nogravityrace")) {
    state.SkipWithError("the scene did not load");
    return;
  }
  e.frame(kDt);
  SceneObject* canvas = SceneObject::find("Canvas");
  NoGravityRaceMain* main = canvas ? canvas->getComponent<NoGravityRaceMain>() : nullptr;
  if (!main) {
    state.SkipWithError("no controller");
    return;
  }
  int64_t frames = 0, wins = 0;
  for (auto _ : state) {
    e.frame(kDt);
    ++frames;
    if (main->_mode == NoGravityRaceMain::MODE_SUCCESS_SCREEN &&
        GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, 0) != kHeaviestLevel) {
      GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, kHeaviestLevel);  // "next" builds it again
      ++wins;
    }
  }
  state.SetItemsProcessed(frames);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(frames) * kDt, benchmark::Counter::kIsRate);
  state.counters["wins"] = static_cast<double>(wins);
  DemoMode::setEnabled(false);
  e.clear();
}
BENCHMARK(BM_NoGravityHeaviestLevelDemo)->Unit(benchmark::kMicrosecond)->MinTime(5.0);

}  // namespace
