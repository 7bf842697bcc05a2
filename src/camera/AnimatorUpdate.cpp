/*
 * Chooses a character's animation from how it really moves, and steers it to a point on request.
 * update samples speed from positions, writes the state number from getState to the Animator, then
 * handles facing and the run started by runTo. Two things hold this off: waitTime for a limited
 * while, and _updateAnimator until it is turned on again. Calls such as attack or die set one of
 * these, as the next update would otherwise overwrite their state.
 */
#include "camera/AnimatorUpdate.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Animator.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(AnimatorUpdate) {
  t.field("animator", &AnimatorUpdate::animator);
  t.field("rigidbody", &AnimatorUpdate::rigidbody);
  t.field("waitTime", &AnimatorUpdate::waitTime);
  t.field("lookAtForward", &AnimatorUpdate::lookAtForward);
  t.field("forceState", &AnimatorUpdate::forceState);
  t.field("inAirCheckLength", &AnimatorUpdate::inAirCheckLength);
}

void AnimatorUpdate::awake() {
  if (!animator) animator = gameObject()->getComponent<Animator>();
  if (!rigidbody) rigidbody = gameObject()->getComponent<Rigidbody>();
  // Gives the first speed sample a real starting point.
  _lastPosition = transform().position();
  setEnableRagdoll(false);
}

SceneObject* AnimatorUpdate::animatorObject() const {
  Animator* a = animator.get();
  return a ? a->gameObject() : nullptr;
}

void AnimatorUpdate::writeState(int32_t s) {
  if (Animator* a = animator.get()) a->setInteger("state", s);
}

// A forceState other than -1 wins outright. Otherwise speed picks idle or move, and no ground
// within inAirCheckLength, measured from 0.1 above the position, turns either into air.
int32_t AnimatorUpdate::getState() {
  if (forceState != -1) return forceState;
  int32_t id = _idleAnimateId;
  const glm::vec3 flat(_currSpeed.x, 0, _currSpeed.z);
  if (glm::length(flat) > 0.1f) {
    // The dot product is the cosine of the tilt: 1 is upright, while 0.9 is about 26 degrees and
    // so counts as air. The clamp stops rounding from passing 1, where acos gives NaN.
    const float c = glm::dot(transform().up(), glm::vec3(0, 1, 0));
    const float angle = std::acos(std::clamp(c, -1.0f, 1.0f)) * 57.29578f;
    id = angle < 10.0f ? _defaultMoveAnimation : STATE_AIR;
  }
  // Tilted while moving is in the air whatever is below, so the ground ray is
  // left out; not the sync it would make, as when moves reach Bullet shapes
  // what it computes.
  if (id == STATE_AIR)
    Physics::syncTransforms();
  else if (!Physics::raycast(transform().position() + glm::vec3(0, 0.1f, 0), glm::vec3(0, -1, 0), inAirCheckLength,
                             Physics::kAllLayers))
    id = STATE_AIR;
  _lastState = id;
  return id;
}

void AnimatorUpdate::update() {
  const float dt = Time::deltaTime();
  _timeElpse += dt;
  // Short frames are pooled: at 0.016 seconds each, a sample spans two frames, 0.032 seconds.
  if (_timeElpse > 0.02f) {
    const glm::vec3 p = transform().position();
    _currSpeed = (p - _lastPosition) / _timeElpse;
    _lastPosition = p;
    _timeElpse = 0;
  }
  // Sampling above goes on during the wait, so the first speed afterwards does not span the whole
  // pause.
  if (waitTime > 0) {
    waitTime -= dt;
    if (waitTime < 0) waitTime = 0;
    return;
  }
  if (!_updateAnimator) return;
  writeState(getState());
  Transform& t = transform();
  const glm::vec3 flat(_currSpeed.x, 0, _currSpeed.z);
  if (lookAtForward && glm::length(flat) > 1.0f) t.lookAt(t.position() + flat);
  // Comes after the movement facing, so a look-at target wins.
  if (SceneObject* target = _lookAtTarget.get()) t.lookAt(target->transform().position());
  if (_runTo) {
    Rigidbody* rb = rigidbody.get();
    const glm::vec3 pos = t.position();
    const glm::vec3 d(_targetPosition.x - pos.x, 0, _targetPosition.z - pos.z);
    const float vy = rb ? rb->velocity().y : 0.0f;
    // Arrival is judged on the horizontal distance alone, and the vertical speed is kept, so a
    // fall or jump goes on undisturbed.
    if (glm::length(d) < 0.1f) {
      _runTo = false;
      if (rb) rb->setVelocity(glm::vec3(0, vy, 0));
      if (_callback) _callback();
    } else if (rb) {
      const glm::vec3 v = glm::normalize(d) * _speed;
      rb->setVelocity(glm::vec3(v.x, vy, v.z));
    }
  }
}

void AnimatorUpdate::runTo(const glm::vec3& position, std::function<void()> callback, float speed) {
  _runTo = true;
  _targetPosition = position;
  _callback = std::move(callback);
  _speed = speed;
}

// Ends the steering without calling the callback; the body keeps its last velocity.
void AnimatorUpdate::cancelRunTo() {
  _callback = nullptr;
  _runTo = false;
}

void AnimatorUpdate::setSpeed(float speed) {
  if (Animator* a = animator.get()) a->speed = speed;
}

void AnimatorUpdate::triggeAnimation(const std::string& name) {
  if (name == "jumpAttack") jumpAttack();
}

void AnimatorUpdate::jumpAttack() {
  waitTime = 1;
  if (Rigidbody* rb = rigidbody.get()) rb->setVelocity(rb->velocity() + glm::vec3(0, 10, 0));
  writeState(STATE_ATTACK);
}

void AnimatorUpdate::attack() {
  waitTime = 1;
  writeState(STATE_ATTACK);
}

void AnimatorUpdate::beAttacked() {
  waitTime = 1;
  writeState(STATE_BE_ATTACKED);
}

void AnimatorUpdate::dance() {
  _updateAnimator = false;
  writeState(STATE_DANCE);
}

void AnimatorUpdate::die() {
  _updateAnimator = false;
  writeState(STATE_DIE);
}

void AnimatorUpdate::sad() {
  _updateAnimator = false;
  writeState(STATE_SAD);
}

void AnimatorUpdate::tripping() {
  _updateAnimator = false;
  writeState(STATE_ATTACK);
}

void AnimatorUpdate::crouchIdle() {
  _idleAnimateId = STATE_CROUCH_IDLE;
  // Also lifts the freeze set by dance, die, sad and tripping.
  _updateAnimator = true;
}

void AnimatorUpdate::throwTo(const glm::vec3& velocity) {
  SceneObject* root = animatorObject();
  if (!root) return;
  // Call setEnableRagdoll(true) first, since until then the parts are kinematic. The character's
  // own body is left out of the throw.
  Rigidbody* own = rigidbody.get();
  for (Rigidbody* rb : root->getComponentsInChildren<Rigidbody>(true))
    if (rb != own) rb->setVelocity(velocity);
}

void AnimatorUpdate::setEnableRagdoll(bool enabled) {
  _isRagdoll = enabled;
  if (SceneObject* root = animatorObject())
    for (Rigidbody* rb : root->getComponentsInChildren<Rigidbody>(true)) rb->setIsKinematic(!enabled);
  if (Animator* a = animator.get()) a->setEnabled(!enabled);
  // Must follow the loop: if the animator sits on this same object, the loop has touched this body
  // too, and it needs the opposite setting. The two collider calls below depend on their order in
  // the same way.
  if (Rigidbody* rb = rigidbody.get()) rb->setIsKinematic(enabled);
  setChildrenCollidersEnabled(enabled);
  setCollidersEnabled(!enabled);
}

void AnimatorUpdate::setChildrenCollidersEnabled(bool enabled) {
  SceneObject* root = animatorObject();
  if (!root) return;
  for (Collider* c : root->getComponentsInChildren<Collider>(true))
    if (!c->isTrigger) c->setEnabled(enabled);
}

void AnimatorUpdate::setCollidersEnabled(bool enabled) {
  for (Collider* c : gameObject()->getComponents<Collider>()) c->setEnabled(enabled);
}
