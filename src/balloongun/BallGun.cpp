/*
 * Holds one bullet at a time: inflectTheBullet() creates it on the first call and grows its
 * balloon on each call, fixedUpdate() keeps it at the gun, and shootToPosition() sends it off and
 * forgets it, so the next inflation starts a new one.
 */
#include "balloongun/BallGun.h"

#include "balloongun/BallBullet.h"
#include "shared/Balloon.h"
#include "balloongun/Bow.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(BallGun) {}

void BallGun::inflectTheBullet() {
  if (!_bullet) {
    SceneObject* o = SceneObject::instantiate(Bow::BULLET_TEMPLATE, transform().position(), glm::quat(1, 0, 0, 0));
    BallBullet* b = o ? o->getComponent<BallBullet>() : nullptr;
    if (!b) return;
    _bullet = Ref<BallBullet>(b);
    b->init();
  }
  if (BallBullet* b = _bullet.get()) b->inflectBalloon();
}

void BallGun::shootToPosition(const glm::vec3& position) {
  BallBullet* b = _bullet.get();
  if (!b || !b->getBalloon()) return;
  b->transform().lookAt(position);
  glm::vec3 d = position - transform().position();
  glm::vec3 v = glm::length(d) < 0.00001f ? glm::vec3(0.0f) : glm::normalize(d) * SPEED;
  if (Rigidbody* rb = b->_rigidbody.get()) {
    rb->setIsKinematic(false);
    rb->setVelocity(v);
  }
  b->getBalloon()->_velocity = glm::vec3(0.0f);
  // Dropping the reference stops fixedUpdate() from pulling the flying bullet back to the gun.
  _bullet = nullptr;
}

void BallGun::fixedUpdate() {
  if (BallBullet* b = _bullet.get()) {
    b->transform().setPosition(transform().position());
    b->transform().setRotation(transform().rotation());
  }
}
