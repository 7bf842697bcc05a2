#include "platform/physics/BoxCollider.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "platform/scene/ComponentRegistry.h"

std::unique_ptr<btCollisionShape> BoxCollider::createShape(const glm::vec3& scale, bool) const {
  glm::vec3 half = glm::max(glm::abs(size.get()) * scale * 0.5f, glm::vec3(0.0005f));
  auto box = std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
  // Bullet keeps the margin inside the box but rounds its edges by it:
  // keep it small, and thinner than thin boxes.
  float smallest = std::min({half.x, half.y, half.z});
  box->setMargin(std::min(0.01f, smallest * 0.5f));
  return box;
}

Collider::ShapeKey BoxCollider::shapeKey() const {
  ShapeKey k;
  const glm::vec3 &c = center, &s = size;
  k.v = {c.x, c.y, c.z, s.x, s.y, s.z, 0, 0};
  return k;
}

REGISTER_COMPONENT(BoxCollider) {
  t.base<Collider>();
  t.field("center", &BoxCollider::center);
  t.field("size", &BoxCollider::size);
}
