/*
 * Builds a Bullet sphere from the collider's radius and scale, and packs its settings into a key.
 */
#include "platform/physics/SphereCollider.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/scene/ComponentRegistry.h"

std::unique_ptr<btCollisionShape> SphereCollider::createShape(const glm::vec3& scale, bool) const {
  float s = std::max({scale.x, scale.y, scale.z});
  // Radius -0.5 at scale (1, 2, 3) gives 1.5; radius 0 gives 1e-4.
  return std::make_unique<btSphereShape>(std::max(std::abs(radius) * s, 1e-4f));
}

Collider::ShapeKey SphereCollider::shapeKey() const {
  ShapeKey k;
  const glm::vec3& c = center;
  // Unscaled values; unused slots stay zero, so equal settings give equal keys.
  k.v = {c.x, c.y, c.z, radius, 0, 0, 0, 0};
  return k;
}

REGISTER_COMPONENT(SphereCollider) {
  t.base<Collider>();
  t.field("center", &SphereCollider::center);
  t.field("radius", &SphereCollider::radius);
}
