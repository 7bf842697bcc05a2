/*
 * Carries a shot from the bow to whatever it hits. While it is held, repeated inflectBalloon calls
 * create and grow a balloon joined to it; once it flies, fixedUpdate moves it and casts a sphere
 * ahead, and the first hit goes to processCollision. There it is fixed to the target and its
 * balloon pulls upward, or, with _arrowMode 1, it pops a balloon and drops. The body's kinematic
 * flag tells held from flying, and _hasConnected ends the tests for good.
 */
#include "balloongun/BallBullet.h"

#include <algorithm>
#include <cmath>

#include "shared/Balloon.h"
#include "balloongun/BalloonGun.h"
#include "balloongun/Killer.h"
#include "core/GlobalData.h"
#include "core/Utils.h"
#include "platform/base/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/TrailRenderer.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Layers.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(BallBullet) {}

void BallBullet::awake() { init(); }

// Runs once however often it is called. The size level is read here, so a level stored later does
// not change this bullet.
void BallBullet::init() {
  if (_initialized) return;
  _initialized = true;
  _rigidbody = Ref<Rigidbody>(getComponent<Rigidbody>());
  _sizeLevel = GlobalData::intByKey(GlobalData::KEY_SIZE_LEVEL, 0) + 1;
  _sizeRate = getSizeByLevel();
}

float BallBullet::getSizeByLevel() const {
  // The size grows ever more slowly from 2.05 at level 1 (0.1 * 0.5 + 2) towards 2.5, which it
  // never exceeds.
  return (1.0f - std::pow(0.9f, static_cast<float>(_sizeLevel))) * 0.5f + 2.0f;
}

void BallBullet::setArrowMode(int32_t mode) {
  _arrowMode = mode;
  if (SceneObject* ball = gameObject()->findChild("ball")) ball->setActive(mode == 0);
}

void BallBullet::showTrail(bool show) {
  SceneObject* trail = gameObject()->findChild("trail");
  if (!trail) return;
  trail->setActive(show);
  if (auto* tr = trail->getComponent<TrailRenderer>()) tr->emitting = show;
}

Balloon* BallBullet::getBalloon() const { return _balloon.get(); }

// Meant to be called repeatedly: the first call makes the balloon, and each call adds the frame
// time to its size until _sizeRate is reached. A failed creation is tried again on the next call.
void BallBullet::inflectBalloon() {
  if (_arrowMode == 1) return;
  Rigidbody* rb = _rigidbody.get();
  if (!_balloon) {
    SceneObject* self = gameObject();
    SceneObject* o = SceneObject::instantiate(BALLOON_TEMPLATE, self->transform().position(), glm::quat(1, 0, 0, 0));
    if (!o) return;  // the loader has named the missing template
    if (auto* j = o->getComponent<ConfigurableJoint>()) j->connectedBody = Ref<Rigidbody>(rb);
    Balloon* b = o->getComponent<Balloon>();
    if (!b) return;
    _balloon = Ref<Balloon>(b);
    b->init();
    b->_velocity = glm::vec3(0, 1, 0.5f);
    // Marks the bullet as held, so fixedUpdate tests nothing until the flag is cleared.
    if (rb) rb->setIsKinematic(true);
    // Without mass, drag or gravity until the hit; processCollision then sets mass and drag.
    if (Rigidbody* brb = b->_rigidbody.get()) {
      brb->setDrag(0);
      brb->setAngularDrag(0);
      brb->setUseGravity(false);
      brb->setMass(0);
    }
  }
  _currSize = std::min(_currSize + Time::deltaTime(), _sizeRate);
  Balloon* b = _balloon.get();
  if (!b) return;
  b->transform().setLocalScale(glm::vec3(_currSize));
  b->speedMultiplier = _currSize * 2.0f;
}

void BallBullet::connectWithObject(Rigidbody* r) {
  ConfigurableJoint* j = Utils::makesureAddComponent<ConfigurableJoint>(gameObject());
  j->axis = glm::vec3(0.0f);
  j->autoConfigureConnectedAnchor = true;
  j->setAllMotions(ConfigurableJointMotion::Locked);
  j->connectedBody = Ref<Rigidbody>(r);
}

// The flag is set before anything else, so one bullet takes effect on one hit only, and
// fixedUpdate stops moving it.
void BallBullet::processCollision(const RaycastHit& hit) {
  if (_hasConnected) return;
  _hasConnected = true;
  if (Rigidbody* rb = _rigidbody.get()) {
    rb->setIsKinematic(false);
    rb->setUseGravity(true);
  }
  showTrail(false);
  SceneObject* other = hit.gameObject();
  const int dots = Layers::nameToLayer("dots");
  if (_arrowMode == 1) {
    if (!other || other->layer != dots) return;  // the arrow just drops
    // The collider may sit on a child, so the balloon is looked for up the parents. Something else
    // on the "dots" layer only makes the sound.
    if (Balloon* b = other->getComponentInParent<Balloon>()) {
      b->explode(true);
      if (BalloonGun* gun = Utils::getMainScript<BalloonGun>()) gun->onGetCoinsMessage(hit.point, 1);
    } else {
      Utils::playAudio("audio/arrow_hit", false, 1.0f);
    }
    return;
  }
  Utils::playAudio("audio/arrow_hit", false, 1.0f);
  Rigidbody* body = hit.rigidbody;
  // A hit without a body of its own uses one from its parents; the result may still be null.
  if (!body && other) body = other->getComponentInParent<Rigidbody>();
  connectWithObject(body);
  Balloon* b = _balloon.get();
  bool ground = other && other->layer == Layers::nameToLayer("ground");
  // On the ground the balloon rises gently and no coin is given; any other hit sends it up fast
  // and forward with a coin and a shake.
  if (ground) {
    if (b) b->_velocity = glm::vec3(0, 3, 0);
  } else {
    if (b) b->_velocity = glm::vec3(0, 17, 5);
    if (BalloonGun* gun = Utils::getMainScript<BalloonGun>()) gun->onGetCoinsMessage(hit.point, 1);
    Utils::shakeAndVibrate(1.0f);
  }
  if (b)
    if (Rigidbody* brb = b->_rigidbody.get()) {
      brb->setMass(0.01f);
      brb->setAngularDrag(10);
      brb->setDrag(10);
    }
  if (other)
    if (Killer* k = other->getComponentInParent<Killer>()) k->onHitByBullet(this);
}

void BallBullet::fixedUpdate() {
  if (_hasConnected) return;
  Rigidbody* rb = _rigidbody.get();
  // A bullet still held on the bow (kinematic) tests nothing: only a flying
  // one may stick to what it meets.
  if (!rb || rb->isKinematic) {
    // Follows the held bullet, so aiming movements are not counted as flight distance.
    prevpos = transform().position();
    return;
  }
  Transform& t = transform();
  rb->movePosition(t.position() + rb->velocity() * Time::deltaTime());
  glm::vec3 pos = t.position();
  glm::vec3 d = pos - prevpos;
  // A shot that has gone this far has missed everything: it flies on untested.
  m_flight += glm::length(d);
  if (m_flight > OUT_OF_REACH) return;
  // Normalising a zero vector would give NaN, so a bullet that has not moved gets no direction and
  // casts nothing.
  glm::vec3 dir = glm::length(d) < 0.00001f ? glm::vec3(0.0f) : glm::normalize(d);
  // Without "dots" in its mask, a balloon bullet flies through what only an arrow can pop.
  static const uint32_t balloonMask = Layers::getMask({"enemy", "ground", "debris"});
  static const uint32_t arrowMask = Layers::getMask({"enemy", "ground", "debris", "dots"});
  uint32_t mask = _arrowMode == 1 ? arrowMask : balloonMask;
  RaycastHit hit;
  if (dir != glm::vec3(0.0f) && Physics::sphereCast(pos, CAST_RADIUS, dir, hit, CAST_LENGTH, mask)) {
    // The move requested above would win over a plain placement.
    rb->movePosition(hit.point);
    // Placed before processCollision, so the joint is made with the bullet already at the hit
    // point.
    t.setPosition(hit.point);
    processCollision(hit);
  }
  prevpos = t.position();
}
