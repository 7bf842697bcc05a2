#pragma once
#include "platform/physics/Collider.h"

// A box of `size` around `center` (object space).
class BoxCollider : public Collider {
 public:
  Setting<glm::vec3> center{0.0f};
  Setting<glm::vec3> size{1.0f};

 protected:
  std::unique_ptr<btCollisionShape> createShape(const glm::vec3& scale, bool onBody) const override;
  ShapeKey shapeKey() const override;
  glm::vec3 shapeCenter() const override { return center; }
};
