#pragma once
#include "platform/physics/Collider.h"

// A sphere; its radius grows with the largest axis of the object's scale.
class SphereCollider : public Collider {
 public:
  Setting<glm::vec3> center{0.0f};
  Setting<float> radius = 0.5f;

 protected:
  std::unique_ptr<btCollisionShape> createShape(const glm::vec3& scale, bool onBody) const override;
  ShapeKey shapeKey() const override;
  glm::vec3 shapeCenter() const override { return center; }
};
