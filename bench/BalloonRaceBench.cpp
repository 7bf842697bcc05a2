#include <benchmark/benchmark.h>

#include "DemoBench.h"

#include "balloonrace/BalloonRaceMain.h"
#include "core/GlobalData.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

namespace {

// Headless frames of a whole balloon race (four figures, their balloons, the
// course's bodies, UI and the demo player's look-ahead), the course given by
// the argument, raced over and over: once it is won the same course is built
// again, panels and all, so the figure counts whole races. Course 4 is the
// heaviest of the five (the most CPU a frame), 0 the first.
void BM_BalloonRaceDemo(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  auto* main = DemoBench::start<BalloonRaceMain>(state, "balloonrace", level);
  if (!main) return;
  int64_t frames = 0, wins = 0, losses = 0;
  int last = main->_mode;
  for (auto _ : state) {
    Engine::instance().frame(DemoBench::kDt);
    ++frames;
    if (main->_mode != last) {
      if (main->_mode == BalloonRaceMain::MODE_SUCCESS_SCREEN && DemoBench::replayAfterWin(level))
        ++wins;
      else if (main->_mode == BalloonRaceMain::MODE_FAILED_SCREEN)
        ++losses;
      last = main->_mode;
    }
  }
  state.counters["races_won"] = static_cast<double>(wins);
  state.counters["races_lost"] = static_cast<double>(losses);
  DemoBench::finish(state, frames);
}
BENCHMARK(BM_BalloonRaceDemo)->Arg(4)->Arg(0)->Unit(benchmark::kMicrosecond)->MinTime(5.0);

}  // namespace
