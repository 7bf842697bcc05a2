#pragma once
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/ComponentRegistry.h"

// One run of the game from a command line; returns the exit status.
class App {
 public:
  static int run(const std::vector<std::string>& args);
  static int run(const CommandLine& cl);
  // The --report line for the current state.
  static Json report(int frames);
  // {"median", "p95", "frames"} of per-frame milliseconds (nearest rank).
  static Json frameTimes(std::vector<float> ms);
  // The drawing quality of a run: --quality, else the stored "quality", else
  // fitted to the renderer (Auto). A stored value that is neither is logged.
  static RenderSystem::Quality quality(const CommandLine& cl);
};
