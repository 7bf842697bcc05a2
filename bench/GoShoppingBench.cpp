#include <benchmark/benchmark.h>

#include "DemoBench.h"

#include "core/GlobalData.h"
#include "goshopping/GoShoppingMain.h"
#include "goshopping/WalkMan.h"
#include "goshopping/YellowWorker.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

namespace {

constexpr int kHeaviestLevel = 4;  // the most houses and pieces

// Headless frames of the garbage truck's heaviest street played by the demo
// player: the truck, the crew of workers and the falling pieces under physics,
// the launcher, tweens, UI and the player's aiming. The upgrades are those a
// player has bought by then (the street needs the bigger truck). When the
// street is won it is played again, so every frame is of that street.
void BM_GoShoppingHeaviestLevelDemo(benchmark::State& state) {
  YellowWorker::s_workers.clear();
  WalkMan::resetRegistry();
  auto* main = DemoBench::start<GoShoppingMain>(state, "goshopping", kHeaviestLevel,
                                                {{GlobalData::KEY_CAPACITY_LEVEL, 1},
                                                 {GlobalData::KEY_AMOUNT_LEVEL, 1},
                                                 {GlobalData::KEY_SPEED_LEVEL, 1}});
  if (!main) return;
  int64_t frames = 0, wins = 0;
  for (auto _ : state) {
    Engine::instance().frame(DemoBench::kDt);
    ++frames;
    if (main->_mode == GoShoppingMain::MODE_SUCCESS_SCREEN && DemoBench::replayAfterWin(kHeaviestLevel)) ++wins;
  }
  state.counters["wins"] = static_cast<double>(wins);
  DemoBench::finish(state, frames);
  YellowWorker::s_workers.clear();
  WalkMan::resetRegistry();
}
BENCHMARK(BM_GoShoppingHeaviestLevelDemo)->Unit(benchmark::kMicrosecond)->MinTime(20.0);

}  // namespace
