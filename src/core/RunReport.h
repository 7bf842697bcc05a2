#pragma once
#include "platform/scene/ComponentRegistry.h"

class MainController;

// The --report line of a run: the scene, the frames run, the game time, the
// scene's main controller with its own fields, and every stored value. In
// core so tests of any mini-game can read a run's report without the app.
class RunReport {
 public:
  static Json build(int frames);
  // The MainController on the root "Canvas" or on one of its direct children.
  static const MainController* findController();
};
