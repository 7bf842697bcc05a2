/*
 * Registers the joint with the physics world while it is enabled and exposes its settings as named
 * fields. No constraint is created here: isConnected() has the world bring its joints up to date
 * and then looks whether m_constraint is set.
 */
#include "platform/physics/ConfigurableJoint.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/ComponentRegistry.h"

ConfigurableJoint::~ConfigurableJoint() {
  // A joint still marked as registered is taken out here, so that the world keeps no pointer to a
  // destroyed one.
  if (m_registered)
    if (PhysicsWorld* w = PhysicsWorld::existing()) w->removeJoint(this);
}

void ConfigurableJoint::onEnable() { PhysicsWorld::instance().addJoint(this); }

void ConfigurableJoint::onDisable() {
  if (PhysicsWorld* w = PhysicsWorld::existing()) w->removeJoint(this);
}

bool ConfigurableJoint::isConnected() const {
  PhysicsWorld* w = PhysicsWorld::existing();
  if (!w || !m_registered) return false;
  // A joint enabled a moment ago may have no constraint yet, so the joints are synced before the
  // pointer is read.
  w->syncJointsNow();
  return m_constraint != nullptr;
}

void ConfigurableJoint::setAllMotions(ConfigurableJointMotion m) {
  xMotion = yMotion = zMotion = m;
  angularXMotion = angularYMotion = angularZMotion = m;
}

// Covers Locked (0) to Free (2); a further motion needs hi raised. It stands before the
// registration because a specialisation must be declared before the template is first used with
// that type.
template <>
struct EnumRange<ConfigurableJointMotion> {
  static constexpr int lo = 0, hi = 2;
};

REGISTER_COMPONENT(ConfigurableJoint) {
  t.field("connectedBody", &ConfigurableJoint::connectedBody);
  t.field("anchor", &ConfigurableJoint::anchor);
  t.field("connectedAnchor", &ConfigurableJoint::connectedAnchor);
  t.field("autoConfigureConnectedAnchor", &ConfigurableJoint::autoConfigureConnectedAnchor);
  t.field("axis", &ConfigurableJoint::axis);
  t.field("secondaryAxis", &ConfigurableJoint::secondaryAxis);
  t.field("xMotion", &ConfigurableJoint::xMotion);
  t.field("yMotion", &ConfigurableJoint::yMotion);
  t.field("zMotion", &ConfigurableJoint::zMotion);
  t.field("angularXMotion", &ConfigurableJoint::angularXMotion);
  t.field("angularYMotion", &ConfigurableJoint::angularYMotion);
  t.field("angularZMotion", &ConfigurableJoint::angularZMotion);
  t.field("linearLimit", &ConfigurableJoint::linearLimit);
  t.field("lowAngularXLimit", &ConfigurableJoint::lowAngularXLimit);
  t.field("highAngularXLimit", &ConfigurableJoint::highAngularXLimit);
  t.field("angularYLimit", &ConfigurableJoint::angularYLimit);
  t.field("angularZLimit", &ConfigurableJoint::angularZLimit);
  t.field("enableCollision", &ConfigurableJoint::enableCollision);
}
