#pragma once
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "platform/scene/ComponentRegistry.h"

// One run of the game from a command line; returns the exit status.
class App {
 public:
  static int run(const std::vector<std::string>& args);
  static int run(const CommandLine& cl);
  // The --report line for the current state.
  static Json report(int frames);
};
