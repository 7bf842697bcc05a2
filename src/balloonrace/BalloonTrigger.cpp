/*
 * Settles a balloon on the course once and lets it be collected once. init picks the colour and
 * drops the object to its hover height; onTriggerEnter later hides it and passes its position and
 * colour to the Runner, which makes the tied balloon.
 */
#include "balloonrace/BalloonTrigger.h"

#include <string>

#include "balloonrace/Runner.h"
#include "core/Utils.h"
#include "platform/base/Random.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RaycastHit.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(BalloonTrigger) {}

// At creation, once the course around it is in the world (the ground below may
// be built after it).
void BalloonTrigger::start() { init(); }

void BalloonTrigger::init() {
  // The flag lets init be called ahead of start without picking a second colour or moving the
  // balloon again.
  if (m_initialized) return;
  m_initialized = true;
  SceneObject* self = gameObject();
  int idx = Random::range(0, 10);
  _mat = Resources::load<Material>("materials/balloon_colors/" + std::to_string(idx));
  if (Renderer* r = self->getComponent<Renderer>(); r && _mat) r->sharedMaterial = _mat;
  RaycastHit hit;
  // With ground at y 1.5 the balloon ends at 3.5; with nothing below, it stays where it was
  // placed.
  if (Physics::raycast(self->transform().position(), {0, -1, 0}, hit))
    self->transform().setPosition(hit.point + glm::vec3(0, HOVER, 0));
}

void BalloonTrigger::resetScale() { gameObject()->transform().setLocalScale({1, 1, 1}); }

void BalloonTrigger::onTriggerEnter(Collider* other) {
  if (!other || !other->gameObject()) return;
  Runner* runner = other->gameObject()->getComponent<Runner>();
  if (!runner) return;
  SceneObject* self = gameObject();
  if (!self->activeSelf()) return;  // already taken in this step
  self->setActive(false);
  runner->updateUI();
  if (!runner->autoRun) Utils::playAudio(Runner::SOUND_GRAB);
  runner->playCollectAnimation(self->transform().position() + glm::vec3(0, 0.5f, 0), _mat);
}
