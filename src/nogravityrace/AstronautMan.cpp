#include "nogravityrace/AstronautMan.h"

#include <algorithm>

#include "core/Utils.h"
#include "nogravityrace/FireElement.h"
#include "nogravityrace/SmokeTrigger.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(AstronautMan) {
  t.field("extinguisher", &AstronautMan::extinguisher);
  t.field("rootBody", &AstronautMan::rootBody);
  t.field("life", &AstronautMan::life);
  t.field("burnRate", &AstronautMan::burnRate);
}

void AstronautMan::awake() {
  _particleTrigger = gameObject()->getComponentInChildren<SmokeTrigger>(true);
  // Matching the starting life keeps the first `update` from treating it as a hurt.
  _lastLife = life;
  setExtinguisherOpen(false);
}

void AstronautMan::setManEnabled(bool enabled) {
  _enabled = enabled;
  if (!enabled) setExtinguisherOpen(false);
}

// Looks the parts up on each call and works with whichever exist. Each missing part is logged once
// per figure, so repeated presses do not fill the log.
void AstronautMan::setExtinguisherOpen(bool open) {
  SceneObject* ext = extinguisher.get();
  SceneObject* smoke = ext ? ext->findChild("smoke") : nullptr;
  SceneObject* audio = ext ? ext->findChild("audio") : nullptr;
  ParticleSystem* ps = smoke ? smoke->getComponent<ParticleSystem>() : nullptr;
  AudioSource* src = audio ? audio->getComponent<AudioSource>() : nullptr;
  if (!ps && !m_warnedSmoke) {
    m_warnedSmoke = true;
    Log::error("AstronautMan on \"" + gameObject()->name +
               "\": the extinguisher has no child \"smoke\" with a ParticleSystem");
  }
  if (!src && !m_warnedAudio) {
    m_warnedAudio = true;
    Log::error("AstronautMan on \"" + gameObject()->name +
               "\": the extinguisher has no child \"audio\" with an AudioSource");
  }
  if (open) {
    if (ps) ps->play();
    if (src) src->play();
  } else {
    if (ps) ps->stop();
    if (src) src->stop();
  }
}

void AstronautMan::update() {
  if (life != _lastLife) {
    if (life < _lastLife && _restoreTime <= 0) Utils::shakeAndVibrate(1.0f);  // a fire's new hit, once
    _lastLife = life;
    _restoreTime = HURT_TIME;
  }
  _restoreTime = std::max(_restoreTime - Time::deltaTime(), 0.0f);

  Rigidbody* root = rootBody.get();
  if (Input::getMouseButtonDown(0)) _pressOnUi = Utils::IsPointerOverUI();
  if (_pressOnUi) {
    // The UI's press: the figure carries on turning as if untouched.
    if (!Input::getMouseButton(0)) _pressOnUi = false;
    if (_enabled) updateAnularVelocity();
    return;
  }
  if (Input::getMouseButtonDown(0)) {
    if (!_enabled) return;
    if (root) root->setAngularVelocity(glm::vec3(0));
    setExtinguisherOpen(true);
    Time::setTimeScale(SPRAY_TIME_SCALE);
  }
  if (Input::getMouseButtonUp(0)) {
    if (!_enabled) return;
    setExtinguisherOpen(false);
    _waitVelocityTime = 0;
    _direction = root && root->angularVelocity().z < 0 ? -1.0f : 1.0f;
    Time::setTimeScale(DRIFT_TIME_SCALE);
    setChildRigidBodyVelocity();
  }
  if (Input::getMouseButton(0)) {
    if (_enabled && root) root->addForce(root->rotation() * glm::vec3(0, 1, 0) * -pushThisFrame(), ForceMode::Force);
  } else if (_enabled) {
    updateAnularVelocity();
  }
}

float AstronautMan::pushThisFrame() {
  // Forces last until the next physics step takes them, so a push per frame
  // would scale with the frame rate; weighting it by the frame's game time
  // keeps the push per second the same (and 60 fps exactly as one push).
  const float step = std::min(Time::unscaledDeltaTime(), Time::maximumDeltaTime()) * Time::timeScale();
  // A step of half `PUSH_TIME` gives half the force. The cap on the frame time limits the push
  // after a long stall.
  return PUSH_FORCE * (step / PUSH_TIME);
}

void AstronautMan::updateAnularVelocity() {
  // Counted down by game time, not by calls: counted in frames, the spin
  // decayed twice as long between pulses at 30 fps as at 60 and turned slower.
  if (_waitVelocityTime > 0) {
    _waitVelocityTime -= Time::deltaTime();
    if (_waitVelocityTime > 0) return;
  }
  if (Rigidbody* root = rootBody.get())
    root->setAngularVelocity(root->rotation() * glm::vec3(0, 0, 1) * _direction * TURN_SPEED);
  // The time past the pulse counts towards the next one.
  _waitVelocityTime = std::max(_waitVelocityTime + TURN_PULSE, 0.0f);
}

void AstronautMan::setChildRigidBodyVelocity() {
  for (Rigidbody* rb : gameObject()->getComponentsInChildren<Rigidbody>(true)) {
    glm::vec3 v = rb->velocity();
    float speed = glm::length(v);
    // Shortens the velocity without changing its direction; slower bodies are left alone.
    if (speed > SPEED_CAP) rb->setVelocity(v / speed * SPEED_CAP);
  }
}

void AstronautMan::touchFire(const FireElement* fire) {
  if (!fire || !fire->isBurning()) return;
  double step = Time::fixedTime();
  // Several flames touching in one physics step burn only once. Dead flames return earlier, so
  // they do not use up the step. At a burn rate of 10 and a step of 0.02 s, life drops by 0.2.
  if (step == _lastBurnStep) return;
  _lastBurnStep = step;
  life = std::max(0.0f, life - burnRate * Time::fixedDeltaTime());
}
