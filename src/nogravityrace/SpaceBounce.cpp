/*
 * Turns the start of a contact into a velocity change along the averaged contact normal, in
 * proportion to the closing speed. Closing at 2 against a wall with bounciness 0.7 adds 1.4.
 */
#include "nogravityrace/SpaceBounce.h"

#include <glm/glm.hpp>

#include "platform/base/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(SpaceBounce) { t.field("bounciness", &SpaceBounce::bounciness); }

void SpaceBounce::onCollisionEnter(const Collision& c) {
  Rigidbody* self = getComponent<Rigidbody>();
  if (!self || self->isKinematic || c.contacts.empty() || bounciness <= 0) return;
  if (c.collider && c.collider->isTrigger) return;
  double step = Time::fixedTime();
  // m_lastStep is set only when a bounce is applied, so a contact rejected below does not use up
  // the step.
  if (step == m_lastStep) return;

  glm::vec3 n(0.0f);
  for (const ContactPoint& p : c.contacts) n += p.normal;  // towards us
  if (glm::dot(n, n) < 1e-8f) return;
  n = glm::normalize(n);
  float closing = glm::dot(c.relativeVelocity, n);
  if (closing <= 0.05f) return;
  // Against another free body, this side gets its share by mass.
  float share = 1.0f;
  // With mass 1 here and 3 on the other body this side gets 0.75.
  if (Rigidbody* other = c.rigidbody; other && !other->isKinematic)
    share = other->mass / (other->mass + self->mass);
  m_lastStep = step;
  self->addForce(n * closing * bounciness * share, ForceMode::VelocityChange);
}
