/*
 * Keeps one bullet pinned to the emitter until it is shot. inflectTheBullet creates the bullet on
 * its first call and grows the balloon on that and later calls, fixedUpdate carries it along, and
 * shootToPosition launches it and drops the reference, so that the next inflectTheBullet starts a
 * new one. The string and nock animation run beside this and touch only the bow's own parts.
 */
#include "balloongun/Bow.h"

#include <cmath>

#include "balloongun/BallBullet.h"
#include "shared/Balloon.h"
#include "core/Actions.h"
#include "core/GlobalData.h"
#include "core/Utils.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(Bow) {
  t.field("pt1", &Bow::pt1);
  t.field("pt2", &Bow::pt2);
  t.field("pt3", &Bow::pt3);
  t.field("line1", &Bow::line1);
  t.field("line2", &Bow::line2);
  t.field("arrow", &Bow::arrow);
  t.field("emitter", &Bow::emitter);
}

namespace {
constexpr float kNockTime = 0.2f;

Actions* nockTween(const Ref<SceneObject>& pt3) {
  SceneObject* o = pt3.get();
  return o ? o->getComponent<Actions>() : nullptr;
}
}  // namespace

// A stored level of 0 gives L = 1 and a speed of 6.5; a stored 9 gives L = 10 and about 14.8. Each
// level adds less than the one before, and the speed approaches 20. The store is read again for
// each shot, so an upgrade counts from the next one.
float Bow::getSpeedByLevel() {
  _speedLevel = GlobalData::intByKey(GlobalData::KEY_SPEED_LEVEL, 0) + 1;
  return (1.0f - std::pow(0.9f, static_cast<float>(_speedLevel))) * 15.0f + 5.0f;
}

void Bow::draw() {
  if (SceneObject* a = arrow.get()) a->setActive(true);
  if (Actions* t = nockTween(pt3)) {
    t->duration = kNockTime;
    t->runAction(false, [](Actions*) {});
  }
}

void Bow::shoot() {
  if (Actions* t = nockTween(pt3)) {
    t->duration = kNockTime;
    Ref<SceneObject> a = arrow;
    t->runAction(true, [a](Actions*) {
      if (SceneObject* o = a.get()) o->setActive(false);
    });
  }
}

void Bow::shootToPosition(const glm::vec3& position) {
  BallBullet* b = _bullet.get();
  if (!b) return;
  _speedRate = getSpeedByLevel();
  b->showTrail(true);
  Transform& bt = b->transform();
  bt.lookAt(position);
  glm::vec3 d = position - transform().position();
  // Normalizing a zero vector would give NaN, so a release point on the bow itself yields no
  // speed.
  glm::vec3 v = glm::length(d) < 0.00001f ? glm::vec3(0.0f) : glm::normalize(d) * _speedRate;
  if (Rigidbody* rb = b->_rigidbody.get()) {
    // Dynamic first: the switch starts a body from rest.
    rb->setIsKinematic(false);
    rb->setVelocity(v);
  }
  if (Balloon* balloon = b->getBalloon()) balloon->_velocity = glm::vec3(0.0f);
  // From here fixedUpdate no longer pulls the bullet back to the emitter, which would undo its
  // flight.
  _bullet = nullptr;
  Utils::playAudio("audio/bow_shoot", false, 1.0f);
  shoot();
  draw();
}

void Bow::setArrowMode(int32_t mode) {
  _arrowMode = mode;
  if (SceneObject* a = arrow.get())
    if (SceneObject* ball = a->findChild("ball")) ball->setActive(mode == 0);
}

void Bow::inflectTheBullet() {
  if (!_bullet) {
    SceneObject* o = SceneObject::instantiate(BULLET_TEMPLATE, transform().position(), glm::quat(1, 0, 0, 0));
    BallBullet* b = o ? o->getComponent<BallBullet>() : nullptr;
    if (!b) return;  // the loader has named the missing template
    _bullet = Ref<BallBullet>(b);
    b->init();
    // The mode reaches a bullet only at its creation; a later setArrowMode changes the arrow's
    // look but not a bullet already held.
    if (_arrowMode == 1) b->setArrowMode(1);
  }
  if (BallBullet* b = _bullet.get()) b->inflectBalloon();
}

void Bow::update() {
  SceneObject *a = pt1.get(), *b = pt2.get(), *n = pt3.get(), *l1 = line1.get(), *l2 = line2.get();
  if (!a || !b || !n || !l1 || !l2) return;
  glm::vec3 p1 = a->transform().position(), p2 = b->transform().position(), p3 = n->transform().position();
  // Each segment is centred halfway between tip and nock, turned so that its z axis points at the
  // nock, and then stretched along z.
  l1->transform().setPosition((p1 + p3) * 0.5f);
  l2->transform().setPosition((p2 + p3) * 0.5f);
  l1->transform().lookAt(p3);
  l2->transform().lookAt(p3);
  // Both segments take the first one's length: the bow is symmetric.
  float len = glm::distance(p3, p1);
  for (SceneObject* l : {l1, l2}) {
    glm::vec3 s = l->transform().localScale();
    s.z = len;
    l->transform().setLocalScale(s);
  }
}

void Bow::fixedUpdate() {
  BallBullet* b = _bullet.get();
  SceneObject* e = emitter.get();
  if (!b || !e) return;
  b->transform().setPosition(e->transform().position());
  b->transform().setRotation(e->transform().rotation());
}
