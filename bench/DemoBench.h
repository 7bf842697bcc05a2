#pragma once
// The frame every mini-game's demo benchmark shares: a game's scene played
// headless by its demo player at 60 frames a second, on one level over and
// over (after a win the stored level is put back, so "next" builds it again).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/DemoMode.h"
#include "core/GlobalData.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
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

  // A campaign: from level 0, `levels` levels in a row played by the demo
  // player, at most `maxSecondsPerLevel` of game time each. `lost(main)` is
  // true in the frames of a failure screen. Counters: the levels won, the
  // losses, and the mean game seconds a level took on each time round the
  // game's `loop` levels (s_loop1, s_loop2, ...).
  template <class Main, class Lost>
  static void campaign(benchmark::State& state, const char* game, int32_t levels, int32_t loop,
                       double maxSecondsPerLevel, Lost lost) {
    std::vector<double> took;
    int64_t frames = 0;
    int losses = 0;
    for (auto _ : state) {
      Main* main = start<Main>(state, game, 0);
      if (!main) return;
      took.clear();
      losses = 0;
      bool wasLost = false;
      double levelFrom = Time::time();
      while (static_cast<int32_t>(took.size()) < levels && Time::time() - levelFrom < maxSecondsPerLevel) {
        Engine::instance().frame(kDt);
        ++frames;
        const bool isLost = lost(*main);
        if (isLost && !wasLost) ++losses;
        wasLost = isLost;
        if (GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, 0) > static_cast<int32_t>(took.size())) {
          took.push_back(Time::time() - levelFrom);
          levelFrom = Time::time();
        }
      }
    }
    state.counters["won"] = static_cast<double>(took.size());
    state.counters["losses"] = static_cast<double>(losses);
    for (size_t from = 0; from < took.size(); from += static_cast<size_t>(loop)) {
      const size_t to = std::min(took.size(), from + static_cast<size_t>(loop));
      double sum = 0;
      for (size_t i = from; i < to; ++i) sum += took[i];
      state.counters["s_loop" + std::to_string(from / static_cast<size_t>(loop) + 1)] = sum / static_cast<double>(to - from);
    }
    if (static_cast<int32_t>(took.size()) < levels)
      state.SkipWithError(("the demo player stopped at level " + std::to_string(took.size() + 1)).c_str());
    finish(state, frames);
  }

  static void finish(benchmark::State& state, int64_t frames) {
    state.SetItemsProcessed(frames);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["x_real_time"] = benchmark::Counter(static_cast<double>(frames) * kDt, benchmark::Counter::kIsRate);
    Engine::instance().resetProcessState();
  }
};
