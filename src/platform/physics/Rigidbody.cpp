/*
 * Passes a component's settings, velocities, forces and move requests on to its Bullet body.
 * Setters write the public field first, then let the world compare the fields with what it last
 * applied, so a field written directly is picked up by the same comparison. Velocities set before
 * a body exists wait in members and are copied in when it enters the world. Access goes through
 * bodyOf, which may run a sync first, so fetch the body for each call instead of keeping the
 * pointer.
 */
#include "platform/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

namespace {
btVector3 bt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
glm::vec3 gl(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }

// Null for a missing or kinematic body, so forces on one are dropped, not queued.
btRigidBody* dynamicBody(Rigidbody* rb) {
  btRigidBody* b = PhysicsWorld::instance().bodyOf(rb);
  return b && !b->isKinematicObject() ? b : nullptr;
}
// Bullet stores the inverse: 0.25 gives mass 4, and the 0 of a kinematic body gives 0 instead of a
// division by zero.
float massOf(const btRigidBody* b) { return b->getInvMass() > 0 ? 1.0f / b->getInvMass() : 0.0f; }
// World inertia tensor, for the mass-free torque modes.
btMatrix3x3 inertiaOf(const btRigidBody* b) {
  const btMatrix3x3& inv = b->getInvInertiaTensorWorld();
  // A nearly singular tensor has no usable inverse, so the mass stands in on each axis.
  if (std::abs(inv.determinant()) < 1e-12f) return btMatrix3x3::getIdentity() * massOf(b);
  return inv.inverse();
}
}  // namespace

Rigidbody::~Rigidbody() {
  // Uses existing() and checks it, because the world may be gone by the time a component is
  // destroyed.
  if (m_registered)
    if (PhysicsWorld* w = PhysicsWorld::existing()) w->removeBody(this, true);
}

void Rigidbody::onEnable() { PhysicsWorld::instance().addBody(this); }

void Rigidbody::onDisable() {
  if (PhysicsWorld* w = PhysicsWorld::existing()) w->removeBody(this, false);
}

void Rigidbody::setMass(float m) {
  mass = m;
  // Without an actor the field is enough: building the body's shape applies all settings from the
  // fields.
  if (m_actor) PhysicsWorld::instance().applyBodySettings(this);
}
void Rigidbody::setDrag(float d) {
  drag = d;
  if (m_actor) PhysicsWorld::instance().applyBodySettings(this);
}
void Rigidbody::setAngularDrag(float d) {
  angularDrag = d;
  if (m_actor) PhysicsWorld::instance().applyBodySettings(this);
}
void Rigidbody::setUseGravity(bool on) {
  useGravity = on;
  if (m_actor) PhysicsWorld::instance().applyBodySettings(this);
}
// On a body already in the world, a change takes it out and adds it back, which drops its joints
// and zeroes both velocities.
void Rigidbody::setIsKinematic(bool on) {
  isKinematic = on;
  if (m_actor) PhysicsWorld::instance().applyBodySettings(this);
}
void Rigidbody::setConstraints(int flags) {
  constraints = flags;
  if (m_actor) PhysicsWorld::instance().applyBodySettings(this);
}
// Touches only the rotation bits, so frozen positions survive.
void Rigidbody::setFreezeRotation(bool on) {
  setConstraints(on ? constraints | RigidbodyConstraints::FreezeRotation
                    : constraints & ~RigidbodyConstraints::FreezeRotation);
}
// Any mode but Discrete turns on Bullet's swept test, sized from the shape: a smallest half extent
// of 0.5 gives a motion threshold of 0.5 and a sphere radius of 0.4.
void Rigidbody::setCollisionDetectionMode(CollisionDetectionMode m) {
  collisionDetectionMode = m;
  if (m_actor) PhysicsWorld::instance().applyBodySettings(this);
}

glm::vec3 Rigidbody::velocity() const {
  if (btRigidBody* b = PhysicsWorld::instance().bodyOf(const_cast<Rigidbody*>(this)))
    return gl(b->getLinearVelocity());
  return m_velocity;
}

void Rigidbody::setVelocity(const glm::vec3& v) {
  if (btRigidBody* b = PhysicsWorld::instance().bodyOf(this)) {
    // Frozen axes stay frozen whatever the caller asks.
    b->setLinearVelocity(bt(v) * b->getLinearFactor());
    // A zero velocity does not wake a sleeping body.
    if (v != glm::vec3(0.0f)) b->activate(true);
    return;
  }
  m_velocity = v;
}

glm::vec3 Rigidbody::angularVelocity() const {
  if (btRigidBody* b = PhysicsWorld::instance().bodyOf(const_cast<Rigidbody*>(this)))
    return gl(b->getAngularVelocity());
  return m_angularVelocity;
}

void Rigidbody::setAngularVelocity(const glm::vec3& w) {
  if (btRigidBody* b = PhysicsWorld::instance().bodyOf(this)) {
    b->setAngularVelocity(bt(w) * b->getAngularFactor());
    if (w != glm::vec3(0.0f)) b->activate(true);
    return;
  }
  m_angularVelocity = w;
}

glm::vec3 Rigidbody::getPointVelocity(const glm::vec3& p) const {
  // Bullet wants a world-space offset from the centre of mass and adds spin × offset: spin (0,0,2)
  // at offset (1,0,0) adds (0,2,0).
  if (btRigidBody* b = PhysicsWorld::instance().bodyOf(const_cast<Rigidbody*>(this)))
    return gl(b->getVelocityInLocalPoint(bt(p) - b->getCenterOfMassPosition()));
  return m_velocity;
}

void Rigidbody::addForce(const glm::vec3& f, ForceMode mode) {
  btRigidBody* b = dynamicBody(this);
  if (!b) return;
  // Bullet does not integrate sleeping bodies, so wake it first.
  b->activate(true);
  switch (mode) {
    case ForceMode::Force:
      b->applyCentralForce(bt(f));
      break;
    case ForceMode::Acceleration:
      // Multiplying by mass cancels Bullet's division: acceleration 3 on mass 2 is applied as
      // force 6. Forces act over the next step, while impulses change the velocity at once.
      b->applyCentralForce(bt(f) * massOf(b));
      break;
    case ForceMode::Impulse:
      b->applyCentralImpulse(bt(f));
      break;
    case ForceMode::VelocityChange:
      b->applyCentralImpulse(bt(f) * massOf(b));
      break;
  }
}

void Rigidbody::addRelativeForce(const glm::vec3& f, ForceMode mode) {
  addForce(rotation() * f, mode);
}

void Rigidbody::addTorque(const glm::vec3& t, ForceMode mode) {
  btRigidBody* b = dynamicBody(this);
  if (!b) return;
  b->activate(true);
  switch (mode) {
    case ForceMode::Force:
      b->applyTorque(bt(t));
      break;
    case ForceMode::Acceleration:
      // Inertia plays the part of mass here, cancelling the inverse tensor Bullet applies.
      b->applyTorque(inertiaOf(b) * bt(t));
      break;
    case ForceMode::Impulse:
      b->applyTorqueImpulse(bt(t));
      break;
    case ForceMode::VelocityChange:
      b->applyTorqueImpulse(inertiaOf(b) * bt(t));
      break;
  }
}

void Rigidbody::addRelativeTorque(const glm::vec3& t, ForceMode mode) {
  addTorque(rotation() * t, mode);
}

void Rigidbody::addForceAtPosition(const glm::vec3& f, const glm::vec3& p, ForceMode mode) {
  btRigidBody* b = dynamicBody(this);
  if (!b) return;
  b->activate(true);
  btVector3 rel = bt(p) - b->getCenterOfMassPosition();
  switch (mode) {
    case ForceMode::Force:
      b->applyForce(bt(f), rel);
      break;
    case ForceMode::Acceleration:
      // Mass cancels for the linear part only; the spin from the offset still depends on the
      // inertia.
      b->applyForce(bt(f) * massOf(b), rel);
      break;
    case ForceMode::Impulse:
      b->applyImpulse(bt(f), rel);
      break;
    case ForceMode::VelocityChange:
      b->applyImpulse(bt(f) * massOf(b), rel);
      break;
  }
}

// Prefers Bullet's pose, which can differ from the transform until a sync or write-back brings
// them together.
glm::vec3 Rigidbody::position() const {
  if (m_actor)
    if (btRigidBody* b = PhysicsWorld::instance().bodyOf(const_cast<Rigidbody*>(this)))
      return gl(b->getWorldTransform().getOrigin());
  return gameObject() ? gameObject()->transform().position() : glm::vec3(0.0f);
}

glm::quat Rigidbody::rotation() const {
  if (m_actor)
    if (btRigidBody* b = PhysicsWorld::instance().bodyOf(const_cast<Rigidbody*>(this))) {
      btQuaternion q = b->getWorldTransform().getRotation();
      // glm's constructor takes w first, unlike Bullet's x, y, z, w order.
      return glm::quat(q.w(), q.x(), q.y(), q.z());
    }
  return gameObject() ? gameObject()->transform().rotation() : glm::quat(1, 0, 0, 0);
}

// Only records a target, which the next pose sync consumes; a later call before then replaces it.
// Position and rotation are held separately, so both can be requested for one step. Without an
// actor the request is dropped.
void Rigidbody::movePosition(const glm::vec3& p) {
  PhysicsWorld::instance().requestMove(this, &p, nullptr);
}
void Rigidbody::moveRotation(const glm::quat& q) {
  PhysicsWorld::instance().requestMove(this, nullptr, &q);
}

bool Rigidbody::isSleeping() const {
  btRigidBody* b = PhysicsWorld::instance().bodyOf(const_cast<Rigidbody*>(this));
  // Kinematic bodies are added with deactivation disabled, so they do not report sleep.
  return b && b->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::sleep() {
  if (btRigidBody* b = dynamicBody(this)) {
    // Clear the motion first, or the body would resume it on waking.
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    b->forceActivationState(ISLAND_SLEEPING);
  }
}

void Rigidbody::wakeUp() {
  if (btRigidBody* b = dynamicBody(this)) b->activate(true);
}

// Must stay above the registration, since C++ requires a specialisation before any use that would
// instantiate it.
template <>
struct EnumRange<CollisionDetectionMode> {
  static constexpr int lo = 0, hi = 3;
};

// Registers the settings only; velocities are runtime state and are left out.
REGISTER_COMPONENT(Rigidbody) {
  t.field("mass", &Rigidbody::mass);
  t.field("drag", &Rigidbody::drag);
  t.field("angularDrag", &Rigidbody::angularDrag);
  t.field("useGravity", &Rigidbody::useGravity);
  t.field("isKinematic", &Rigidbody::isKinematic);
  t.field("constraints", &Rigidbody::constraints);
  t.field("collisionDetectionMode", &Rigidbody::collisionDetectionMode);
}
