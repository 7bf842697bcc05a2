/*
 * Runs an enemy through its modes: a hit loosens the ragdoll, a wait follows, it gets up, waits
 * again and then walks towards moveTarget. onHitByBullet only records the hit and starts the
 * timer; update does the rest, frame by frame. Movement goes to the body of the ragdoll's target
 * animator, which start makes reachable by finding the ragdoll.
 */
#include "balloongun/Killer.h"

#include "balloongun/BallBullet.h"
#include "shared/Balloon.h"
#include "core/Utils.h"
#include "platform/base/Time.h"
#include "platform/kits/ActiveRagdoll.h"
#include "platform/kits/RagdollAnimator.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Layers.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(Killer) {
  t.field("moveTarget", &Killer::moveTarget);
  t.field("head", &Killer::head);
  t.field("feet", &Killer::feet);
  t.field("_pinWeight", &Killer::_pinWeight);
}

namespace {
uint32_t groundMask() {
  static const uint32_t m = Layers::getMask({"ground"});
  return m;
}
uint32_t debrisMask() {
  static const uint32_t m = Layers::getMask({"debris"});
  return m;
}
}  // namespace

RagdollAnimator* Killer::targetAnimator() const {
  ActiveRagdoll* r = _ragdollController.get();
  return r ? r->targetAnimator.get() : nullptr;
}

// Looked up on first need and kept; while nothing is found, each call tries again.
Rigidbody* Killer::targetBody() const {
  if (!m_targetBody)
    if (RagdollAnimator* a = targetAnimator()) m_targetBody = Ref<Rigidbody>(a->gameObject()->getComponent<Rigidbody>());
  return m_targetBody.get();
}

void Killer::setState(int state) const {
  if (RagdollAnimator* a = targetAnimator()) a->setInteger("state", state);
}

void Killer::setPin(float w) const {
  if (ActiveRagdoll* r = _ragdollController.get()) r->pinWeight = w;
}

void Killer::start() {
  // The head's starting height is the base from which update measures the rise that counts as
  // flying away.
  if (SceneObject* h = head.get()) _originPosition = h->transform().position();
  _ragdollController = Ref<ActiveRagdoll>(gameObject()->getComponentInChildren<ActiveRagdoll>(true));
  setState(STATE_IDLE);
}

void Killer::onHitByBullet(BallBullet* b) {
  setPin(HIT_PIN_WEIGHT);
  Balloon* balloon = b ? b->getBalloon() : nullptr;
  float mult = balloon ? balloon->speedMultiplier : 1.0f;
  // The loss adds up over hits: with a multiplier of 2, a weight of 1 becomes 0.5, then 0.25. The
  // ragdoll gets the new weight when update makes the enemy get up.
  if (mult > 0) _pinWeight *= 1.0f / mult;
  _mode = MODE_HIT;
  _waitTime = RECOVER_TIME;
}

bool Killer::isStanding() const {
  uint32_t ground = groundMask();
  for (const Ref<SceneObject>& f : feet) {
    SceneObject* o = f.get();
    if (!o) continue;
    if (!Utils::isEmptyOnDirection(o->transform().position(), -o->transform().forward(), 0.1f, ground)) return false;
  }
  return true;
}

bool Killer::mayWalk(const glm::vec3& from, const glm::vec3& goal) {
  // Nothing the rays look at moves between physics steps: a frame without a
  // step sees what the last one saw.
  double step = Time::fixedTime();
  // Both end points belong to the cache key, as a moved head or goal can change the answer within
  // one physics step.
  if (step != m_lastLook || from != m_lastFrom || goal != m_lastGoal) {
    m_lastLook = step;
    m_lastFrom = from;
    m_lastGoal = goal;
    m_mayWalk = isStanding() && Utils::canSeeBetweenPositions(from, goal, debrisMask());
  }
  return m_mayWalk;
}

void Killer::update() {
  SceneObject* h = head.get();
  // Checked before the wait below, so an enemy lifted while still recovering is noticed at once.
  // The flag makes this happen once.
  if (h && !_flyAway && h->transform().position().y - _originPosition.y > FLY_AWAY_HEIGHT) {
    _flyAway = true;
    if (Rigidbody* rb = targetBody()) rb->setIsKinematic(true);
    _mode = MODE_FLOWN;
  }
  // The frame that uses up the wait returns too; the mode is acted on in the next one.
  if (_waitTime > 0) {
    _waitTime -= Time::deltaTime();
    if (_waitTime < 0) _waitTime = 0;
    return;
  }
  if (_mode == MODE_HIT) {
    setState(STATE_GET_UP);
    setPin(_pinWeight);
    // A second wait, so walking starts only after two recovery times in all.
    _waitTime = RECOVER_TIME;
    _mode = MODE_WALK;
    RagdollAnimator* a = targetAnimator();
    SceneObject* foot = feet.empty() ? nullptr : feet.front().get();
    // Brings the animated target to where the body now lies, so that getting up starts there.
    if (a && foot) a->transform().setPosition(foot->transform().position());
  } else if (_mode == MODE_WALK) {
    SceneObject* target = moveTarget.get();
    if (!target || !h) return;  // nowhere to go: stand
    glm::vec3 goal = target->transform().position();
    if (!mayWalk(h->transform().position(), goal)) return;
    setPin(_pinWeight);
    setState(STATE_WALK);
    glm::vec3 own = transform().position();
    glm::vec3 w = goal - own;
    // Normalizing a zero vector would give NaN, so an enemy exactly at its goal gets zero
    // velocity.
    glm::vec3 v = glm::length(w) > 0 ? glm::normalize(w) * WALK_SPEED : glm::vec3(0.0f);
    if (Rigidbody* rb = targetBody()) rb->setVelocity(v);
    transform().lookAt(goal);
  }
}
