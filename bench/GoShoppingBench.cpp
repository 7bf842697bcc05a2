#include <benchmark/benchmark.h>

#include "core/DemoMode.h"
#include "core/GlobalData.h"
#include "goshopping/GoShoppingMain.h"
#include "goshopping/WalkMan.h"
#include "goshopping/YellowWorker.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"

namespace {

constexpr int kHeaviestLevel = 4;  // the most houses and pieces
constexpr float kDt = 1.0f / 60.0f;

// Headless frames of the garbage truck's heaviest street played by the demo
// player: the truck, the crew of workers and the falling pieces under physics,
// the launcher, tweens, UI and the player's aiming. The upgrades are those a
// player has bought by then (the street needs the bigger truck). When the
// street is won it is played again, so every frame is of that street.
void BM_GoShoppingHeaviestLevelDemo(benchmark::State& state) {
  Log::setQuietBelow(Log::Level::Error);
  Resources::setRoot(QUARTET_DEFAULT_ASSETS);
  Prefs::close();
  YellowWorker::s_workers.clear();
  WalkMan::resetRegistry();
  Engine& e = Engine::instance();
  e.clear();
  Time::reset();
  Input::reset();
  Random::initState(0);
  Screen::setSize(540, 960);
  DemoMode::setEnabled(true);
  GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, kHeaviestLevel);
  GlobalData::setInt(GlobalData::KEY_CAPACITY_LEVEL, 1);
  GlobalData::setInt(GlobalData::KEY_AMOUNT_LEVEL, 1);
  GlobalData::setInt(GlobalData::KEY_SPEED_LEVEL, 1);
  if (!e.loadScene("goshopping")) {
    state.SkipWithError("the scene did not load");
    return;
  }
  e.frame(kDt);
  SceneObject* canvas = SceneObject::find("Canvas");
  GoShoppingMain* main = canvas ? canvas->getComponent<GoShoppingMain>() : nullptr;
  if (!main) {
    state.SkipWithError("no controller");
    return;
  }
  int64_t frames = 0, wins = 0;
  for (auto _ : state) {
    e.frame(kDt);
    ++frames;
    if (main->_mode == GoShoppingMain::MODE_SUCCESS_SCREEN &&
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
  YellowWorker::s_workers.clear();
  WalkMan::resetRegistry();
}
BENCHMARK(BM_GoShoppingHeaviestLevelDemo)->Unit(benchmark::kMicrosecond)->MinTime(20.0);

}  // namespace
