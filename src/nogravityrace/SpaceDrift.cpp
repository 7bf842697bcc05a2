/*
 * Gives a body its first velocity and spin once, at start, and then leaves its motion to physics;
 * without a Rigidbody it only logs a warning.
 */
#include "nogravityrace/SpaceDrift.h"

#include "platform/base/Log.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(SpaceDrift) {
  t.field("velocity", &SpaceDrift::velocity);
  t.field("angularVelocity", &SpaceDrift::angularVelocity);
  t.field("keepInPlane", &SpaceDrift::keepInPlane);
}

void SpaceDrift::start() {
  // Start, not awake: a floating fire makes its body in its own awake.
  Rigidbody* rb = getComponent<Rigidbody>();
  if (!rb) {
    Log::warning("SpaceDrift on \"" + gameObject()->name + "\": no Rigidbody to drift");
    return;
  }
  // The plane's bits are added to the constraints the body already has, so those stay in force.
  if (keepInPlane) rb->setConstraints(rb->constraints | PLANE_CONSTRAINTS);
  rb->setVelocity(velocity);
  rb->setAngularVelocity(angularVelocity);
}
