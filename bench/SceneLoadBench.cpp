#include <benchmark/benchmark.h>

#include <string>

#include "core/Games.h"
#include "platform/base/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"

namespace {

// Opening a scene a player can open, with its first frame: the menu (its
// cards and dots built from the table of games) and every game of the table.
void BM_OpenScene(benchmark::State& state, std::string scene) {
  Engine& e = Engine::instance();
  e.resetProcessState();
  Log::setQuietBelow(Log::Level::Error);
  Resources::setRoot(Resources::defaultRoot());
  for (auto _ : state) {
    if (!e.loadScene(scene)) {
      state.SkipWithError(("the scene \"" + scene + "\" did not load").c_str());
      break;
    }
    e.frame(1.0f / 60.0f);
  }
  e.resetProcessState();
}

const bool kRegistered = [] {
  for (const std::string& s : Games::scenes())
    benchmark::RegisterBenchmark(("BM_OpenScene/" + s).c_str(), BM_OpenScene, s)->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
