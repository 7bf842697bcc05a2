#pragma once
#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class Runner;

// The race's controls: a press anywhere on the play field orders the
// player's figure to fly and the release ends the order. Presses that land
// on the UI (the settings buttons, the panels) are left to it.
class RaceTouchArea : public Component {
 public:
  Ref<Runner> runner;  // set by the controller while a race runs; none otherwise
  bool _pressed = false;

  void setRunner(Runner* r);
  void update() override;
};
