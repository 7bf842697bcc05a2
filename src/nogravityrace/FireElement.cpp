#include "nogravityrace/FireElement.h"

#include <algorithm>

#include "core/Utils.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(FireElement) {
  t.field("isKinematic", &FireElement::isKinematic);
  t.field("life", &FireElement::life);
}

void FireElement::awake() {
  SceneObject* self = gameObject();
  ParticleSystem* ps = self->getComponentInChildren<ParticleSystem>(true);
  _particleSystem = ps;
  if (ps) _maxParticles = static_cast<float>(ps->maxParticles);
  else Log::warning("FireElement \"" + self->name + "\": no particle system for its flames");
  if (isKinematic) return;

  // A free fire moves as one body: the parts' own bodies go first, so their
  // colliders join the root's compound.
  for (Rigidbody* rb : self->getComponentsInChildren<Rigidbody>(true)) SceneObject::destroyImmediate(rb);
  auto* body = Utils::makesureAddComponent<Rigidbody>(self);
  body->setIsKinematic(false);
  body->setUseGravity(false);
}

void FireElement::onCollisionWithSmoke() {
  life -= 1;
  ParticleSystem* ps = _particleSystem.get();
  if (ps) {
    // Hits on a fire already out would give a negative limit; none is none.
    // A tougher fire (life above 100) burns no thicker than the content's limit.
    ps->maxParticles = std::max(0, static_cast<int>(std::min(life / 100.0f, 1.0f) * _maxParticles));
  }
  if (life > 0) return;
  if (isKinematic) gameObject()->setActive(false);
  else if (ps) ps->gameObject()->setActive(false);
}

void FireElement::onSprayed() {
  // By game time, not by reports: a stream whose drops land in only some
  // frames (far from the nozzle, or at a high frame rate) wets the fire as
  // long as it lasts, and a long frame is no longer than the time it stands for.
  const double now = Time::time();
  const double until = now + static_cast<double>(WET_TIME);
  const float wet = static_cast<float>(until - std::max(now, _wetUntil));
  _wetUntil = until;
  _lastSprayTime = now;
  if (wet <= 0) return;
  _sprayCredit += wet / HIT_TIME;
  // The slack keeps rounding in the clock from dropping a hit.
  constexpr float kSlack = 1e-4f;
  while (_sprayCredit >= 1.0f - kSlack) {
    _sprayCredit -= 1.0f;
    onCollisionWithSmoke();
  }
  _sprayCredit = std::max(_sprayCredit, 0.0f);
}
