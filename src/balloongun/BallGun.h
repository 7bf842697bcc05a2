#pragma once
#include <glm/glm.hpp>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class BallBullet;

// A plain launcher with the bow's holding and inflating: a held bullet sits
// at the gun's own place and leaves at a fixed speed.
class BallGun : public Component {
 public:
  static constexpr float SPEED = 10.0f;

  Ref<BallBullet> _bullet;

  void inflectTheBullet();
  // Needs a held bullet with a balloon.
  void shootToPosition(const glm::vec3& position);

  void fixedUpdate() override;
};
