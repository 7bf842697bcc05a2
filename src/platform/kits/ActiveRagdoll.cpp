/*
 * Drives jointed bodies towards an animated skeleton by correcting their velocities in each fixed
 * step. fixedUpdate first puts the skeleton's root on the ground, then picks one of three modes:
 * resting bodies copy their markers, settled ones stay asleep until pulled, and the others get pin
 * and muscle corrections. Resting and settling both work by making the bodies kinematic, so the
 * two flags and the bodies' kinematic state have to change together. Nothing runs before start.
 */
#include "platform/kits/ActiveRagdoll.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Time.h"
#include "platform/kits/RagdollAnimator.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Layers.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(ActiveRagdoll) {
  t.field("pinWeight", &ActiveRagdoll::pinWeight);
  t.field("targetAnimator", &ActiveRagdoll::targetAnimator);
  t.field("bodies", &ActiveRagdoll::bodies);
  t.field("targets", &ActiveRagdoll::targets);
  t.field("pinStrength", &ActiveRagdoll::pinStrength);
  t.field("muscleStrength", &ActiveRagdoll::muscleStrength);
  t.field("pinFalloff", &ActiveRagdoll::pinFalloff);
  t.field("maxPinSpeed", &ActiveRagdoll::maxPinSpeed);
  t.field("maxMuscleSpeed", &ActiveRagdoll::maxMuscleSpeed);
  t.field("groundLayers", &ActiveRagdoll::groundLayers);
  t.field("groundProbe", &ActiveRagdoll::groundProbe);
  t.field("restWhenIdle", &ActiveRagdoll::restWhenIdle);
  t.field("killY", &ActiveRagdoll::killY);
}

namespace {
// Steps between ground probes while the root walks on smoothly.
constexpr int kGroundProbeEvery = 8;
// Pull shares and velocity changes below these are not applied.
constexpr float kLeastShare = 1e-3f;
constexpr float kLeastChange = 2e-3f;
// A limp ragdoll slower than this for this many steps may go to sleep.
constexpr float kSettleSpeed = 0.25f;
// At the fixed step of 0.02 s this is 0.8 s of stillness.
constexpr int kSettleSteps = 40;

glm::vec3 clampLength(const glm::vec3& v, float maxLen) {
  float l = glm::length(v);
  return l > maxLen && l > 0 ? v * (maxLen / l) : v;
}
}  // namespace

Rigidbody* ActiveRagdoll::targetBody() const {
  RagdollAnimator* a = targetAnimator.get();
  return a ? a->gameObject()->getComponent<Rigidbody>() : nullptr;
}

float ActiveRagdoll::pinFalloffShare(float distance) const {
  float d = pinFalloff > 0 ? distance / pinFalloff : 0.0f;
  // With a falloff of 0.6 the share is 1 at the marker, 1/2 at 0.6 and 1/5 at 1.2. A falloff of
  // zero or less turns the fading off.
  return 1.0f / (1.0f + d * d);
}

float ActiveRagdoll::pinShare(float distance) const {
  float w = std::clamp(pinWeight * 0.5f, 0.0f, 1.0f);
  // The weight is halved and clamped, so values above 2 add nothing, then raised to the power 1.5.
  // Weight 1 gives 0.45 * 0.354, about 0.16, at the marker.
  return pinStrength * w * std::sqrt(w) * pinFalloffShare(distance);
}

float ActiveRagdoll::muscleShare() const {
  float w = std::clamp(pinWeight * 0.5f, 0.0f, 1.0f);
  // Squared, so the muscles weaken sooner than the pin: weight 1 leaves a quarter of
  // muscleStrength.
  return muscleStrength * w * w;
}

void ActiveRagdoll::start() {
  m_started = true;
  m_lastTarget.assign(targets.size(), glm::vec3(0.0f));
  if (restWhenIdle && wantsRest()) setResting(true);
}

bool ActiveRagdoll::wantsRest() const {
  RagdollAnimator* a = targetAnimator.get();
  if (!a || pinWeight < 1.5f || a->state() != RagdollAnimator::kIdle) return false;
  // In fixedUpdate the root's vertical speed has just been set by keepTargetOnGround, so a root
  // still being lifted or lowered counts as moving.
  if (Rigidbody* rb = targetBody())
    if (!rb->isKinematic && glm::length(rb->velocity()) > 0.01f) return false;
  // Only from close by, so settling in does not jump.
  size_t n = std::min(bodies.size(), targets.size());
  for (size_t i = 0; i < n; ++i) {
    Rigidbody* b = bodies[i].get();
    SceneObject* t = targets[i].get();
    if (!b || !t) continue;
    // The distance matters only when entering rest. Once resting, the bodies follow their markers,
    // so a marker that moves ahead of its body does not end it.
    if (!m_resting && glm::distance(b->transform().position(), t->transform().position()) > 0.05f) return false;
  }
  return true;
}

void ActiveRagdoll::setResting(bool on) {
  // fixedUpdate calls this in every step, so acting only on a change matters: a repeated "off"
  // would otherwise wake bodies that were made kinematic for being settled or fallen.
  if (m_resting == on) return;
  m_resting = on;
  for (auto& r : bodies)
    if (Rigidbody* b = r.get()) b->setIsKinematic(on);
}

void ActiveRagdoll::keepTargetOnGround(float dt) {
  Rigidbody* rb = targetBody();
  if (!rb || rb->isKinematic) return;
  glm::vec3 p = rb->gameObject()->transform().position();
  if (glm::distance(p, m_lastRoot) > 0.5f) m_groundCountdown = 0;  // moved by code: look again
  m_lastRoot = p;
  // Probes run on every eighth step, and the steps between reuse the last height or the last miss.
  if (--m_groundCountdown <= 0) {
    m_groundCountdown = kGroundProbeEvery;
    RaycastHit hit;
    // The ray starts groundProbe above the root and is twice as long, so it covers the same
    // distance below it.
    m_hasGround = Physics::raycast(p + glm::vec3(0, groundProbe, 0), glm::vec3(0, -1, 0), hit, groundProbe * 2.0f,
                                   Layers::maskOf(groundLayers), QueryTriggerInteraction::Ignore);
    if (m_hasGround) m_groundY = hit.point.y;
  }
  glm::vec3 v = rb->velocity();
  if (m_hasGround) {
    m_fallSpeed = 0;
    // Closes half the height gap per step: 0.1 units at dt 0.02 gives 2.5 units per second, which
    // moves 0.05. The clamp keeps a high ledge from launching the root.
    v.y = std::clamp((m_groundY - p.y) / dt * 0.5f, -8.0f, 8.0f);
  } else {
    // With no ground found, the fall speed is built up here and written over the body's own
    // vertical velocity, up to 20 units per second.
    m_fallSpeed = std::min(m_fallSpeed + 9.81f * dt, 20.0f);
    v.y = -m_fallSpeed;
  }
  rb->setVelocity(v);
}

void ActiveRagdoll::fixedUpdate() {
  if (!m_started) return;
  float dt = Time::deltaTime();
  // The corrections below divide by dt.
  if (dt <= 0) return;
  keepTargetOnGround(dt);
  size_t n = std::min(bodies.size(), targets.size());
  if (restWhenIdle) setResting(wantsRest());
  if (m_settled) {
    // Asleep on the ground until something pulls it again.
    bool pulled = pinWeight != m_settledPin;
    // With the weight unchanged, a marker coming closer can still wake the body, since its share
    // grows as the distance shrinks. At weight 0 the share is 0 and no marker can.
    for (size_t i = 0; i < n && !pulled; ++i) {
      Rigidbody* b = bodies[i].get();
      SceneObject* t = targets[i].get();
      if (b && t && pinShare(glm::distance(t->transform().position(), b->transform().position())) > kLeastShare)
        pulled = true;
    }
    if (!pulled) return;
    m_settled = false;
    m_settleSteps = 0;
    for (auto& r : bodies)
      if (Rigidbody* b = r.get()) b->setIsKinematic(false);
  }
  if (m_resting) {
    for (size_t i = 0; i < n; ++i) {
      Rigidbody* b = bodies[i].get();
      SceneObject* t = targets[i].get();
      if (!b || !t) continue;
      Transform& bt = b->gameObject()->transform();
      const Transform& tt = t->transform();
      glm::vec3 p = tt.position();
      glm::quat q = tt.rotation();
      // Poses are written only when they differ, so a still skeleton causes no transform writes.
      if (bt.position() != p) bt.setPosition(p);
      if (bt.rotation() != q) bt.setRotation(q);
    }
    return;
  }
  float ms = muscleShare();
  // One simulated body above killY clears this, so a single limb below the limit does not stop the
  // ragdoll.
  bool fallen = true;
  bool driven = false, moving = false;
  for (size_t i = 0; i < n; ++i) {
    Rigidbody* b = bodies[i].get();
    SceneObject* t = targets[i].get();
    if (!b || !t || b->isKinematic) continue;
    const Transform& bt = b->gameObject()->transform();
    if (bt.position().y > killY) fallen = false;
    const Transform& tt = t->transform();
    glm::vec3 err = tt.position() - bt.position();
    float dist = glm::length(err);
    float share = pinShare(dist);
    // Tiny pulls are left out, so a limp body can come to rest and sleep.
    glm::vec3 v = b->velocity();
    if (glm::dot(v, v) > kSettleSpeed * kSettleSpeed) moving = true;
    if (share > kLeastShare) {
      driven = true;
      // err / dt is the velocity that would reach the marker in one step. An error of 0.1 at dt
      // 0.02 asks for 5 units per second, and a share of 0.45 gives a body at rest 2.25 of it.
      glm::vec3 dv = (clampLength(err / dt, maxPinSpeed) - v) * share;
      if (glm::dot(dv, dv) > kLeastChange * kLeastChange) b->setVelocity(v + dv);
    }
    // The muscles let go with the pin as a body is carried off.
    float mshare = ms * pinFalloffShare(dist);
    if (mshare > kLeastShare) {
      driven = true;
      glm::quat q = tt.rotation() * glm::inverse(bt.rotation());
      // q and -q are the same rotation; a non-negative w picks the turn of at most 180 degrees.
      if (q.w < 0) q = -q;
      // The sine of half the angle, which is also the length of q's vector part. Near zero there
      // is no usable axis, so the wanted spin stays zero and the muscles only damp the present
      // one.
      float s = std::sqrt(std::max(0.0f, 1.0f - q.w * q.w));
      glm::vec3 want(0.0f);
      if (s > 1e-5f) {
        float angle = 2.0f * std::acos(std::clamp(q.w, -1.0f, 1.0f));
        want = clampLength(glm::vec3(q.x, q.y, q.z) / s * (angle / dt), maxMuscleSpeed);
      }
      glm::vec3 w = b->angularVelocity();
      glm::vec3 dw = (want - w) * mshare;
      if (glm::dot(dw, dw) > kLeastChange * kLeastChange) b->setAngularVelocity(w + dw);
    }
  }
  // Fallen out of the world: stop simulating it.
  if (fallen && n > 0) {
    for (auto& r : bodies)
      if (Rigidbody* b = r.get()) b->setIsKinematic(true);
    return;
  }
  // A limp body lying still on the ground goes to sleep (a carried one
  // hangs clear of the ground and never does).
  m_settleSteps = driven || moving ? 0 : m_settleSteps + 1;
  // The ground ray is cast only once the count is full, so a limp body hanging in the air costs
  // one ray per 40 steps.
  if (m_settleSteps >= kSettleSteps && n > 0 && onGround()) {
    m_settled = true;
    m_settledPin = pinWeight;
    for (auto& r : bodies)
      if (Rigidbody* b = r.get()) b->setIsKinematic(true);
  } else if (m_settleSteps >= kSettleSteps) {
    m_settleSteps = 0;  // look again a little later
  }
}

bool ActiveRagdoll::onGround() const {
  Rigidbody* b = bodies.empty() ? nullptr : bodies.front().get();
  if (!b) return false;
  // Looks from 0.3 above the first body to 0.7 below it; that body stands for the whole ragdoll.
  return Physics::raycast(b->transform().position() + glm::vec3(0, 0.3f, 0), glm::vec3(0, -1, 0), 1.0f,
                          Layers::maskOf(groundLayers), QueryTriggerInteraction::Ignore);
}
