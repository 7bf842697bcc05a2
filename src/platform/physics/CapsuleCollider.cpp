/*
 * Builds Bullet capsules from the scaled settings and supplies the key by which the world notices
 * that a rebuild is due.
 */
#include "platform/physics/CapsuleCollider.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/scene/ComponentRegistry.h"

std::unique_ptr<btCollisionShape> CapsuleCollider::createShape(const glm::vec3& scale, bool) const {
  int d = direction >= 0 && direction <= 2 ? direction.get() : 1;
  // The larger cross scale wins: scale (2, 1, 3) along y gives 3.
  float across = 0.0f;
  for (int i = 0; i < 3; ++i)
    if (i != d) across = std::max(across, scale[i]);
  float r = std::max(std::abs(radius) * across, 1e-4f);
  // Bullet wants the length between the cap centres: radius 0.5 and height 2 at scale 1 leave 1. A
  // height under two radii leaves 0, a sphere.
  float cylinder = std::max(std::abs(height) * scale[d] - 2.0f * r, 0.0f);
  switch (d) {
    case 0:
      return std::make_unique<btCapsuleShapeX>(r, cylinder);
    case 2:
      return std::make_unique<btCapsuleShapeZ>(r, cylinder);
    default:
      return std::make_unique<btCapsuleShape>(r, cylinder);
  }
}

Collider::ShapeKey CapsuleCollider::shapeKey() const {
  ShapeKey k;
  const glm::vec3& c = center;
  k.v = {c.x, c.y, c.z, radius, height, static_cast<float>(direction), 0, 0};
  return k;
}

REGISTER_COMPONENT(CapsuleCollider) {
  t.base<Collider>();
  t.field("center", &CapsuleCollider::center);
  t.field("radius", &CapsuleCollider::radius);
  t.field("height", &CapsuleCollider::height);
  t.field("direction", &CapsuleCollider::direction);
}
