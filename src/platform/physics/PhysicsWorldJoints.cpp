/*
 * Keeps the Bullet constraint behind each ConfigurableJoint in step with the component's settings.
 * syncJoints runs buildJoint on every joint, which works in three stages: the joint frames, the
 * constraint itself, then its limits. Each stage is redone only when its inputs change, and
 * redoing one forces the next: new frames drop the constraint, and a new constraint clears
 * m_limitsValid. dropJoint does the removal for both the rebuilds and dropJointsOf.
 */
#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/PhysicsWorldBullet.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Layers.h"
#include "platform/scene/Resources.h"

using namespace physics_detail;

// ---------------------------------------------------------------------------
// Joints

void PhysicsWorld::dropJoint(ConfigurableJoint* j) {
  if (!j->m_constraint) return;
  // The world keeps a raw pointer to the constraint, so it must be removed there before the
  // delete.
  m_bt->world.removeConstraint(j->m_constraint);
  delete j->m_constraint;
  j->m_constraint = nullptr;
  // m_hasFrames stays set, so a later buildJoint can recreate the constraint from the stored
  // frames.
  j->m_builtA = j->m_builtB = nullptr;
}

// Matches the actors the constraint was built with, not the current connectedBody. A Bullet
// constraint refers to both its bodies, so this has to run before either is destroyed.
void PhysicsWorld::dropJointsOf(PhysicsActor* a) {
  for (ConfigurableJoint* j : m_joints)
    if (j->m_constraint && (j->m_builtA == a || j->m_builtB == a)) dropJoint(j);
}

void PhysicsWorld::syncJoints() {
  for (ConfigurableJoint* j : m_joints) buildJoint(j);
}

void PhysicsWorld::buildJoint(ConfigurableJoint* j) {
  SceneObject* own = j->gameObject();
  Rigidbody* rbA = own->getComponent<Rigidbody>();
  PhysicsActor* aA = rbA ? rbA->m_actor : nullptr;
  // A body that is merely out of the world drops the constraint silently; only a missing Rigidbody
  // is logged, once per joint.
  if (!aA || !aA->inWorld) {
    if (!rbA && !j->m_warned) {
      Log::warning("ConfigurableJoint on \"" + own->name +
                   "\" has no Rigidbody on its object; it holds nothing");
      j->m_warned = true;
    }
    dropJoint(j);
    return;
  }
  Rigidbody* target = j->connectedBody.get();
  PhysicsActor* aB = target ? target->m_actor : nullptr;
  // A target outside the world, or the joint's own body, counts as no target, and the joint then
  // holds to the world.
  if (aB && (!aB->inWorld || aB == aA)) aB = nullptr;
  if (!aB) target = nullptr;

  // Frames capture the pose at connection time. Recomputing them on each sync would turn any drift
  // into the new rest pose. connectedAnchor is compared only in manual mode, because automatic
  // mode writes it below.
  bool reconnect =
      !j->m_hasFrames || target != j->m_builtTarget || j->anchor != j->m_builtAnchor ||
      j->axis != j->m_builtAxis || j->secondaryAxis != j->m_builtSecondary ||
      j->autoConfigureConnectedAnchor != j->m_builtAuto ||
      (!j->autoConfigureConnectedAnchor && j->connectedAnchor != j->m_builtConnectedAnchor);
  if (reconnect) {
    dropJoint(j);
    glm::vec3 x = glm::length(j->axis) > 1e-6f ? glm::normalize(j->axis) : glm::vec3(1, 0, 0);
    glm::vec3 s = glm::length(j->secondaryAxis) > 1e-6f ? glm::normalize(j->secondaryAxis)
                                                        : glm::vec3(0, 1, 0);
    glm::vec3 z = glm::cross(x, s);
    // The axes are parallel, so a helper axis is picked. With both at (0,1,0), s becomes (1,0,0),
    // z (0,0,-1) and y (1,0,0).
    if (glm::length(z) < 1e-6f) {
      s = std::abs(x.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
      z = glm::cross(x, s);
    }
    z = glm::normalize(z);
    glm::vec3 y = glm::cross(z, x);
    glm::quat basis = glm::quat_cast(glm::mat3(x, y, z));
    btTransform TA = aA->body()->getWorldTransform();
    // Bullet's body transforms carry no scale, so the anchor is scaled here.
    glm::vec3 anchorA = j->anchor * own->transform().lossyScale();
    btTransform frameA(bt(basis), bt(anchorA));
    btTransform W = TA * frameA;
    btTransform frameB;
    if (aB) {
      btTransform TB = aB->body()->getWorldTransform();
      glm::vec3 scaleB = target->transform().lossyScale();
      if (j->autoConfigureConnectedAnchor) {
        glm::vec3 local = gl(TB.invXform(W.getOrigin()));
        // Divides by the signed scale without dividing by zero: local 3 at scale -2 gives -1.5,
        // and -1.5 * -2 restores 3.
        j->connectedAnchor =
            local / glm::max(glm::abs(scaleB), glm::vec3(1e-6f)) * glm::sign(scaleB);
        frameB.setOrigin(bt(local));
      } else {
        frameB.setOrigin(bt(j->connectedAnchor * scaleB));
      }
      // The transpose inverts a rotation. Both frames coincide in the world now, so the joint
      // angles start at zero.
      frameB.setBasis(TB.getBasis().transpose() * W.getBasis());
    } else {
      if (j->autoConfigureConnectedAnchor) j->connectedAnchor = gl(W.getOrigin());
      frameB = btTransform(W.getBasis(), bt(j->connectedAnchor));
    }
    j->m_frameAPos = gl(frameA.getOrigin());
    j->m_frameARot = gl(frameA.getRotation());
    j->m_frameBPos = gl(frameB.getOrigin());
    j->m_frameBRot = gl(frameB.getRotation());
    j->m_hasFrames = true;
    j->m_builtTarget = target;
    j->m_builtAnchor = j->anchor;
    j->m_builtAxis = j->axis;
    j->m_builtSecondary = j->secondaryAxis;
    j->m_builtAuto = j->autoConfigureConnectedAnchor;
    j->m_builtConnectedAnchor = j->connectedAnchor;
  }

  // A changed generation forces a rebuild even when the actor pointer is the same.
  bool rebuild = !j->m_constraint || j->m_builtA != aA || j->m_genA != aA->generation ||
                 j->m_builtB != aB || (aB && j->m_genB != aB->generation) ||
                 j->m_builtCollision != j->enableCollision;
  if (rebuild) {
    dropJoint(j);
    btRigidBody& bodyB = aB ? *aB->body() : btTypedConstraint::getFixedBody();
    j->m_constraint =
        new btGeneric6DofSpring2Constraint(*aA->body(), bodyB, bt(j->m_frameAPos, j->m_frameARot),
                                           bt(j->m_frameBPos, j->m_frameBRot), RO_XYZ);
    for (int i = 0; i < 6; ++i) {
      j->m_constraint->setParam(BT_CONSTRAINT_STOP_ERP, 0.8f, i);
      j->m_constraint->setParam(BT_CONSTRAINT_STOP_CFM, 0.0f, i);
    }
    // Bullet's flag means "disable collisions", hence the negation. It is applied on adding, so
    // changing enableCollision needs a rebuild.
    m_bt->world.addConstraint(j->m_constraint, !j->enableCollision);
    j->m_builtA = aA;
    j->m_builtB = aB;
    j->m_genA = aA->generation;
    j->m_genB = aB ? aB->generation : 0;
    j->m_builtCollision = j->enableCollision;
    j->m_limitsValid = false;
    aA->body()->activate(true);
    if (aB) aB->body()->activate(true);
  }

  float key[11] = {static_cast<float>(j->xMotion),
                   static_cast<float>(j->yMotion),
                   static_cast<float>(j->zMotion),
                   static_cast<float>(j->angularXMotion),
                   static_cast<float>(j->angularYMotion),
                   static_cast<float>(j->angularZMotion),
                   j->linearLimit,
                   j->lowAngularXLimit,
                   j->highAngularXLimit,
                   j->angularYLimit,
                   j->angularZLimit};
  // Returning here also skips the activate below, which would otherwise keep the body awake on
  // every sync.
  if (j->m_limitsValid && std::equal(key, key + 11, j->m_limitsKey)) return;
  std::copy(key, key + 11, j->m_limitsKey);
  j->m_limitsValid = true;
  ConfigurableJointMotion motions[6] = {j->xMotion,        j->yMotion,        j->zMotion,
                                        j->angularXMotion, j->angularYMotion, j->angularZMotion};
  const float rad = 3.14159265358979f / 180.0f;
  for (int i = 0; i < 6; ++i) {
    // Equal limits of 0 lock the axis.
    float lo = 0, hi = 0;
    switch (motions[i]) {
      case ConfigurableJointMotion::Locked:
        break;
      case ConfigurableJointMotion::Free:
        // lower above upper frees the axis
        lo = 1;
        hi = -1;
        break;
      case ConfigurableJointMotion::Limited:
        if (i < 3) {
          lo = -std::abs(j->linearLimit);
          hi = std::abs(j->linearLimit);
        } else if (i == 3) {
          lo = j->lowAngularXLimit * rad;
          hi = j->highAngularXLimit * rad;
          // Reversed limits such as 30 and -30 would otherwise read as a free axis.
          if (lo > hi) std::swap(lo, hi);
        } else {
          float l = std::abs(i == 4 ? j->angularYLimit : j->angularZLimit) * rad;
          lo = -l;
          hi = l;
        }
        break;
    }
    j->m_constraint->setLimit(i, lo, hi);
  }
  aA->body()->activate(true);
}
