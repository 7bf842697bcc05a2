/*
 * Each frame turns the object by speed × frame time about the normalised axis, so the rate does
 * not depend on the frame rate.
 */
#include "core/AutoRotation.h"

#include "platform/base/Time.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(AutoRotation) {
  t.field("axis", &AutoRotation::axis);
  t.field("speed", &AutoRotation::speed);
  t.field("worldSpace", &AutoRotation::worldSpace);
}

void AutoRotation::update() {
  float len = glm::length(axis);
  // A zero axis gives no direction and would divide by zero below.
  if (len < 1e-6f) return;
  glm::quat q = glm::angleAxis(glm::radians(speed * Time::deltaTime()), axis / len);
  Transform& t = transform();
  if (worldSpace)
    t.setRotation(q * t.rotation());
  else
    t.setLocalRotation(t.localRotation() * q);
}
