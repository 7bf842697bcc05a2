#pragma once
// The frame every mini-game's demo benchmark shares: a game's scene played
// headless by its demo player at 60 frames a second, on one level over and
// over (after a win the stored level is put back, so "next" builds it again).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "core/DemoMode.h"
#include "core/GlobalData.h"
#include "platform/base/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

class DemoBench {
 public:
  static constexpr float kDt = 1.0f / 60.0f;

  // A fresh process state; `level` and `stored` (upgrade keys) in `game`'s
  // scope; demo mode on; the scene loaded and one frame run. Null, with the
  // benchmark marked skipped, when the scene or its controller is missing.
  template <class Main>
  static Main* start(benchmark::State& state, const char* game, int32_t level,
                     std::initializer_list<std::pair<const char*, int32_t>> stored = {}) {
    Engine& e = Engine::instance();
    e.resetProcessState();
    Log::setQuietBelow(Log::Level::Error);
    DemoMode::setEnabled(true);
    GlobalData::setScope(game);  // stored before the scene names the scope
    GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, level);
    for (const auto& [key, value] : stored) GlobalData::setInt(key, value);
    if (!e.loadScene(game)) {
      state.SkipWithError((std::string("the scene \"") + game + "\" did not load").c_str());
      return nullptr;
    }
    e.frame(kDt);
    SceneObject* canvas = SceneObject::find("Canvas");
    Main* main = canvas ? canvas->getComponent<Main>() : nullptr;
    if (!main) state.SkipWithError("no controller on \"Canvas\"");
    return main;
  }

  // After a win: true once the stored level moved on (and it is put back).
  static bool replayAfterWin(int32_t level) {
    if (GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, 0) == level) return false;
    GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, level);
    return true;
  }

  static void finish(benchmark::State& state, int64_t frames) {
    state.SetItemsProcessed(frames);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["x_real_time"] = benchmark::Counter(static_cast<double>(frames) * kDt, benchmark::Counter::kIsRate);
    Engine::instance().resetProcessState();
  }
};
