#pragma once
#include <glm/glm.hpp>

#include "core/MainController.h"

// Controller of the "demo" scene: expands its creators and counts what the
// pointer does, so runs and replays can be compared by their reports.
class DemoMain : public MainController {
 public:
  void start() override;
  void update() override;
  void report(Json& out) const override;

  int presses = 0;
  int releases = 0;
  glm::vec2 lastPoint{0};
  double pathLength = 0;
};
