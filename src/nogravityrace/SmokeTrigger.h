#pragma once
#include "platform/scene/Component.h"

// Sits on the extinguisher's spray: the spray's report of a hit on an object
// tagged "fire" (at most one a frame) goes to the fire above it, which
// turns the reports into hits by game time (FireElement::onSprayed).
class SmokeTrigger : public Component {
 public:
  void onParticleCollision(SceneObject* other) override;
};
