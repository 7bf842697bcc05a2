#pragma once
#include "platform/scene/Component.h"

// Sits on the extinguisher's spray: every spray hit on an object tagged
// "fire" counts as one hit on the fire above it.
class SmokeTrigger : public Component {
 public:
  void onParticleCollision(SceneObject* other) override;
};
