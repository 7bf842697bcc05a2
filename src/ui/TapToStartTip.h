#pragma once
#include "platform/scene/Component.h"

// "Tap to start": hides itself at the first touch anywhere (buttons
// included); the scene's controller reads hasTouched.
class TapToStartTip : public Component {
 public:
  bool hasTouched = false;

  void update() override;
};
