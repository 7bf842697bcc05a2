/*
 * Ties a collider's life to the physics world: enabling adds it, disabling or destroying removes
 * it, and the lookups ask the world for their result. Everything but enabling goes through
 * existing(), which can be null; removal then does nothing and the lookups answer null or false.
 */
#include "platform/physics/Collider.h"

#include <btBulletDynamicsCommon.h>

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/ComponentRegistry.h"

// Out of line: the shape's type is complete only here.
Collider::Collider() = default;

Collider::~Collider() {
  if (m_registered)
    if (PhysicsWorld* w = PhysicsWorld::existing()) w->removeCollider(this, true);
}

void Collider::onEnable() { PhysicsWorld::instance().addCollider(this); }

void Collider::onDisable() {
  if (PhysicsWorld* w = PhysicsWorld::existing()) w->removeCollider(this, false);
}

Rigidbody* Collider::attachedRigidbody() const {
  if (PhysicsWorld* w = PhysicsWorld::existing()) return w->attachedBodyOf(this);
  return nullptr;
}

bool Collider::isInWorld() const {
  PhysicsWorld* w = PhysicsWorld::existing();
  if (!w || !m_registered) return false;
  // Pending changes are applied first, as m_actor may be out of date until then.
  w->sync(false);
  return m_actor != nullptr;
}

bool Collider::bounds(glm::vec3& min, glm::vec3& max) const {
  // A true result also proves that the world exists, so the next line needs no null check.
  if (!isInWorld()) return false;
  return PhysicsWorld::existing()->colliderBounds(this, min, max);
}

REGISTER_COMPONENT(Collider) {
  t.field("isTrigger", &Collider::isTrigger);
  t.field("friction", &Collider::friction);
}
