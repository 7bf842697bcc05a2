#pragma once
#include "platform/scene/Component.h"

// A hint that hides itself at the first touch anywhere (buttons included);
// the scene's controller reads hasTouched.
class SlideTip : public Component {
 public:
  bool hasTouched = false;

  void update() override;
};
