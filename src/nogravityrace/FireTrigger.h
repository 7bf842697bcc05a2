#pragma once
#include "platform/scene/Component.h"

// Marks the flame volume of a fire. It hurts nobody by itself: the astronaut's
// parts notice the flames they touch (AstronautPart).
class FireTrigger : public Component {
 public:
  void onTriggerStay(Collider* other) override;
};
