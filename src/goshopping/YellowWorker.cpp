/*
 * Takes a worker from launch to delivery. The first touch of anything but the truck or another
 * worker ends the flight and sets a pause; fixedUpdate then stands the figure up and lets work
 * steer it to debris and back to the truck. Live workers sit in s_workers, from which the truck
 * derives how many it may still fire. A delivered worker is destroyed, which frees its place in
 * the crew.
 */
#include "goshopping/YellowWorker.h"

#include <algorithm>
#include <cmath>

#include "camera/AnimatorUpdate.h"
#include "core/Actions.h"
#include "core/Utils.h"
#include "goshopping/ShoppingBus.h"
#include "goshopping/WalkMan.h"
#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(YellowWorker) {
  t.field("maxSpeed", &YellowWorker::maxSpeed);
  t.field("maxForce", &YellowWorker::maxForce);
  t.field("damageValue", &YellowWorker::damageValue);
  t.field("maxCount", &YellowWorker::maxCount);
}

std::map<int32_t, Ref<YellowWorker>> YellowWorker::s_workers;

SceneObject* YellowWorker::child(const char* path) const { return gameObject()->findChild(path); }

void YellowWorker::awake() {}

void YellowWorker::start() { init(); }

void YellowWorker::init() {
  if (_initialized) return;
  _initialized = true;
  maxSpeed = 9;
  _launchTime = Time::time();
  _rigidbody = gameObject()->getComponent<Rigidbody>();
  // Mass grows with scale, so a worker launched at scale 2 weighs twice as much.
  if (Rigidbody* rb = _rigidbody.get()) rb->setMass(rb->mass * transform().localScale().x);
  s_workers[gameObject()->instanceId()] = this;
  if (SceneObject* body = child("body"))
    if (Actions* a = body->getComponent<Actions>()) a->duration = Random::range(0.1f, 0.3f);
  if (SceneObject* e = child("emoji")) e->setActive(false);
  SceneObject* ch = child("charactor");
  SceneObject* co = child("collider");
  // The standing offsets are kept for the landing, and both parts use other offsets during the
  // flight.
  if (ch) _originalPos1 = ch->transform().localPosition();
  if (co) _originalPos2 = co->transform().localPosition();
  if (ch) ch->transform().setLocalPosition(glm::vec3(0, -1, 0));
  if (co) co->transform().setLocalPosition(glm::vec3(0, 0, 0));
}

int32_t YellowWorker::getGarbageCount() const { return static_cast<int32_t>(carried().size()); }

std::vector<WalkMan*> YellowWorker::carried() const {
  std::vector<WalkMan*> out;
  for (const auto& r : _carriedWalkmans)
    if (WalkMan* w = r.get()) out.push_back(w);
  return out;
}

// Ends the steering in fixedUpdate but leaves the body's current velocity as it is; the stuck
// check goes on.
void YellowWorker::stopWorking() {
  _stopped = true;
  if (SceneObject* body = child("body"))
    if (Actions* a = body->getComponent<Actions>()) a->repeat = 1;
}

std::vector<YellowWorker*> YellowWorker::workers() {
  std::vector<YellowWorker*> out;
  for (auto& [id, r] : s_workers)
    if (YellowWorker* w = r.get()) out.push_back(w);
  return out;
}

void YellowWorker::removeAllWorkders() {
  // workers() returns a separate list, so onDestroy may erase map entries without disturbing this
  // loop.
  for (YellowWorker* w : workers()) SceneObject::destroy(w->gameObject());
  s_workers.clear();
}

// Also true when no worker is out.
bool YellowWorker::isAllWorkerEmpty() {
  for (YellowWorker* w : workers())
    if (w->getGarbageCount() > 0) return false;
  return true;
}

void YellowWorker::stopAllWorking() {
  for (YellowWorker* w : workers()) w->stopWorking();
}

void YellowWorker::onDestroy() {
  s_workers.erase(gameObject()->instanceId());
  // Without this the target would stay marked and no other worker would choose it.
  dontAimWalkMan();
}

void YellowWorker::dontAimWalkMan() {
  if (WalkMan* w = _walkman.get()) w->beAimmed = false;
  _walkman = nullptr;
}

// Compares positions once per STUCK_CHECK_TIME, not every step. It runs ahead of the early returns
// in fixedUpdate, so a worker that is pausing or waiting at a full truck counts as stuck too.
void YellowWorker::updateCheckMovement(float t) {
  _timeLength += t;
  if (_timeLength < STUCK_CHECK_TIME) return;
  _timeLength = 0;
  const glm::vec3 p = transform().position();
  _isStuck = glm::distance(p, _prevPosition) < STUCK_DISTANCE;
  if (SceneObject* e = child("emoji")) e->setActive(_isStuck);
  _prevPosition = p;
}

void YellowWorker::fixedUpdate() {
  const float t = Time::deltaTime();
  updateCheckMovement(t);
  if (_stopped) return;
  if (_waitTime > 0) {
    _waitTime = std::max(0.0f, _waitTime - t);
    return;
  }
  Rigidbody* rb = _rigidbody.get();
  if (_mode == MODE_LANDED) {
    const float yaw = transform().eulerAngles().y;
    if (AnimatorUpdate* au = gameObject()->getComponent<AnimatorUpdate>()) au->lookAtForward = true;
    if (SceneObject* ch = child("charactor")) ch->transform().setLocalPosition(_originalPos1);
    if (SceneObject* co = child("collider")) co->transform().setLocalPosition(_originalPos2);
    // Keeps the heading but removes the tumble of the flight; the added constraints then stop the
    // body from tipping over again.
    transform().setEulerAngles(glm::vec3(0, yaw, 0));
    if (rb) {
      rb->setAngularVelocity(glm::vec3(0.0f));
      rb->setConstraints(rb->constraints | RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ);
    }
    _mode = MODE_WORKING;
  } else if (_mode == MODE_WORKING) {
    work();
  }
}

void YellowWorker::work() {
  Rigidbody* rb = _rigidbody.get();
  if (!rb) return;
  // Taken before any pick-up below, so a worker that has just filled up or lifted the last piece
  // turns home on the next step.
  const int32_t count = getGarbageCount(), max = maxCount, left = WalkMan::s_count;
  Transform& t = transform();
  if (_waitingAtBus) {
    // A full truck took nothing: stand by it with the load.
    rb->setVelocity(glm::vec3(0, rb->velocity().y, 0));
    return;
  }
  if (!_walkman && count < max)
    if (WalkMan* w = WalkMan::findNearestWalkman(t.position())) {
      w->beAimmed = true;
      _walkman = w;
    }
  // With a load and nothing loose within reach (what is left is still locked
  // in the houses), waiting helps nobody: the load goes home.
  const bool nothingToFetch = !_walkman && count > 0;
  if (WalkMan* target = _walkman.get()) {
    if (target->canBeCarried()) {
      const glm::vec3 b = target->getBoundsPosition();
      const glm::vec3 pos = t.position();
      // The target is moved to the worker's own height, so it turns without tilting and the
      // distance is measured along the ground.
      const glm::vec3 p(b.x, pos.y, b.z);
      if (glm::length(p - pos) > 1e-4f) t.lookAt(p);
      const glm::vec3 d = p - pos;
      if (glm::length(d) < 0.5f) {
        carryWalkMan(target);
        dontAimWalkMan();
      } else {
        const glm::vec3 v = rb->velocity();
        glm::vec3 w = glm::normalize(d) * 5.0f;
        w.y = v.y;
        // Only the horizontal part is cut, so a fall is not slowed. With maxSpeed 9 and a vertical
        // speed of -12, the length is 13, the walking speed of 5 shrinks to about 3.5, and -12 is
        // put back.
        if (glm::length(w) > maxSpeed) {
          w = glm::normalize(w) * maxSpeed;
          w.y = v.y;
        }
        rb->setVelocity(w);
      }
    } else {
      dontAimWalkMan();
    }
  }
  // Below its limit with pieces left, the worker keeps gathering, or stands idle if it is empty
  // and finds no target. Otherwise it heads for the truck.
  if (count < max && left > 0 && !nothingToFetch) return;
  ShoppingBus* bus = shoppingBus.get();
  if (!bus) return;
  const glm::vec3 bp = bus->transform().position();
  const glm::vec3 pos = t.position();
  if (glm::length(glm::vec3(bp.x, pos.y, bp.z) - pos) > 1e-4f) t.lookAt(glm::vec3(bp.x, pos.y, bp.z));
  const glm::vec3 to = bp - pos;
  // Force is scaled like the mass, so large workers accelerate as quickly as small ones.
  if (glm::length(to) > 1e-4f) rb->addForce(glm::normalize(to) * maxForce * t.localScale().x);
  const glm::vec3 v = rb->velocity();
  if (glm::length(v) > maxSpeed) {
    glm::vec3 w = glm::normalize(v) * maxSpeed;
    w.y = v.y;
    rb->setVelocity(w);
  }
}

void YellowWorker::onCollisionEnter(const Collision& c) {
  SceneObject* other = c.gameObject;
  if (!other) return;
  if (other->tag == "bus") {
    ShoppingBus* bus = shoppingBus.get();
    const bool loaded = getGarbageCount() > 0;
    // A worker just fired may brush the truck on its way out; this short grace keeps it from being
    // taken for one coming home.
    if (!loaded && _mode == MODE_FLYING && Time::time() - _launchTime < LAUNCH_GRACE) return;
    if (bus && loaded && !bus->canTakeGarbage()) {
      // Keeps its load: the truck is full.
      _waitingAtBus = true;
      dontAimWalkMan();
      return;
    }
    if (bus) bus->OnCollisionWithWorker(this);
    if (getGarbageCount() > 0) {
      // The truck took only part of the load: the rest stays on its back.
      _waitingAtBus = true;
      dontAimWalkMan();
      return;
    }
    SceneObject::destroy(gameObject());
    // Refreshed after the destroy, since the crew shown is the maximum minus the workers still
    // registered, and this one was among them until now.
    if (bus) bus->refreshCrew();
    return;
  }
  if (other->tag == "worker") return;
  if (_mode == MODE_FLYING) {
    _mode = MODE_LANDED;
    const float y = transform().position().y;
    const float g = Physics::gravity().y;
    // Time to fall from height y, the square root of 2y/|g|: from 5 units at gravity -10 it is 1
    // s, so the pause is 2 s. The conditions keep the root's argument from going negative, and a
    // landing at height 0 pauses 1 s.
    float fall = g < 0 && y >= 0 ? std::sqrt(-2.0f * y / g) : 0.0f;
    _waitTime = std::max(fall + 1.0f, 1.0f);
    if (other->tag == "walkman")
      Utils::playAudioInPosition("audio/house_crash_" + std::to_string(Random::range(0, 4)), transform().position());
    if (!c.contacts.empty()) showImpactEffect(c.contacts.front().point, c.contacts.front().normal);
  }
  // Applies after landing as well, so walking into a locked piece also wears it down.
  if (other->tag == "walkman")
    if (WalkMan* w = other->getComponent<WalkMan>()) w->impactWithWorker(this, glm::length(c.impulse));
}

void YellowWorker::onCollisionStay(const Collision& c) {
  SceneObject* other = c.gameObject;
  if (!other || other->tag != "walkman" || _mode != MODE_WORKING) return;
  if (getGarbageCount() >= maxCount) return;
  // The touching collider may belong to a child of the piece. A piece another worker has aimed at
  // can be taken here; that worker finds it kinematic and drops its aim.
  WalkMan* w = other->getComponentInParent<WalkMan>(true);
  if (w && w->canBeCarried() && transform().position().y < 2) {
    carryWalkMan(w);
    dontAimWalkMan();
  }
}

// Callers check canBeCarried first; taking a piece already carried would lower s_count twice.
void YellowWorker::carryWalkMan(WalkMan* man) {
  --WalkMan::s_count;
  if (SceneObject* body = child("body")) body->transform().setLocalEulerAngles(glm::vec3(-30, 0, 0));
  _carriedWalkmans.emplace_back(man);
  man->setState(WalkMan::STATE_CARRIED);
  if (SceneObject* pos = child("body/walkman_pos")) man->gameObject()->setParent(pos, true);
  updateBricks();
}

void YellowWorker::updateBricks() {
  const float s = transform().localScale().x;
  int i = 0;
  for (WalkMan* w : carried()) {
    Transform& t = w->transform();
    t.setLocalEulerAngles(glm::vec3(0, 90, 0));
    // Dividing by the worker's scale cancels it out: at scale 2 the third piece gets local height
    // 0.3, which is 0.6 in the world, the same as on a small worker.
    t.setLocalPosition(glm::vec3(0, 0.3f * static_cast<float>(i), 0) / s);
    t.setLocalScale(glm::vec3(0.5f, 0.25f, 1.0f) / s);
    ++i;
  }
}

void YellowWorker::showImpactEffect(const glm::vec3& position, const glm::vec3& direction) {
  SceneObject* fx = SceneObject::instantiate("goshopping/prefabs/impact_effect", gameObject()->parent());
  if (!fx) return;
  Transform& t = fx->transform();
  t.setPosition(position);
  // A near-zero direction gives nothing to face, so the effect then keeps its default rotation.
  if (glm::length(direction) > 1e-4f) t.lookAt(position + direction);
  t.setLocalScale(transform().localScale());
  SceneObject::destroy(fx, 2.0f);
}
