#pragma once
#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class AstronautMan;

// On each body part of the astronaut: passes the burning fires the part
// touches (their solid parts tagged "fire" or their flame volumes) to the
// astronaut above it.
class AstronautPart : public Component {
 public:
  Ref<AstronautMan> _man;

  void awake() override;
  void onCollisionEnter(const Collision& c) override;
  void onCollisionStay(const Collision& c) override;
  void onTriggerEnter(Collider* other) override;
  void onTriggerStay(Collider* other) override;

 private:
  void touch(SceneObject* other);
};
