#pragma once
#include "platform/physics/Collider.h"

// A capsule along the object's x (0), y (1) or z (2) axis. `height` is the
// whole length, caps included; it never gets shorter than two radii.
class CapsuleCollider : public Collider {
 public:
  Setting<glm::vec3> center{0.0f};
  Setting<float> radius = 0.5f;
  Setting<float> height = 2.0f;
  Setting<int> direction = 1;

 protected:
  std::unique_ptr<btCollisionShape> createShape(const glm::vec3& scale, bool onBody) const override;
  ShapeKey shapeKey() const override;
  glm::vec3 shapeCenter() const override { return center; }
};
