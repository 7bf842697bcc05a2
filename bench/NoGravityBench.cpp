#include <benchmark/benchmark.h>

#include "DemoBench.h"

#include "core/GlobalData.h"
#include "nogravityrace/NoGravityRaceMain.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

namespace {

constexpr int kHeaviestLevel = 7;  // the most fires, crates and panels

// Headless frames of the no-gravity race's heaviest level played by the demo
// player: physics, spray sweeps, flames, UI and the player's planning. When
// the level is won it is played again, so every frame is of that level.
void BM_NoGravityHeaviestLevelDemo(benchmark::State& state) {
  auto* main = DemoBench::start<NoGravityRaceMain>(state, "nogravityrace", kHeaviestLevel);
  if (!main) return;
  int64_t frames = 0, wins = 0;
  for (auto _ : state) {
    Engine::instance().frame(DemoBench::kDt);
    ++frames;
    if (main->_mode == NoGravityRaceMain::MODE_SUCCESS_SCREEN && DemoBench::replayAfterWin(kHeaviestLevel)) ++wins;
  }
  state.counters["wins"] = static_cast<double>(wins);
  DemoBench::finish(state, frames);
}
BENCHMARK(BM_NoGravityHeaviestLevelDemo)->Unit(benchmark::kMicrosecond)->MinTime(5.0);

// Thirty levels in a row from the first, so the fires of the second, third
// and fourth time round the eight courses burn longer: the demo player must
// win them all, and s_loop1 < s_loop3 shows the game time a level takes rise.
void BM_NoGravityCampaign(benchmark::State& state) {
  DemoBench::campaign<NoGravityRaceMain>(state, "nogravityrace", 30, NoGravityRaceMain::LEVEL_TEMPLATE_COUNT, 300.0,
                                         [](const NoGravityRaceMain& m) {
                                           return m._mode == NoGravityRaceMain::MODE_LOST ||
                                                  m._mode == NoGravityRaceMain::MODE_FAILED_SCREEN;
                                         });
}
BENCHMARK(BM_NoGravityCampaign)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
