#include "platform/kits/ActiveRagdoll.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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
}

namespace {
// Steps between ground probes while the root walks on smoothly.
constexpr int kGroundProbeEvery = 8;

glm::vec3 clampLength(const glm::vec3& v, float maxLen) {
  float l = glm::length(v);
  return l > maxLen && l > 0 ? v * (maxLen / l) : v;
}
}  // namespace

Rigidbody* ActiveRagdoll::targetBody() const {
  RagdollAnimator* a = targetAnimator.get();
  return a ? a->gameObject()->getComponent<Rigidbody>() : nullptr;
}

float ActiveRagdoll::pinShare(float distance) const {
  float w = std::clamp(pinWeight * 0.5f, 0.0f, 1.0f);
  float d = pinFalloff > 0 ? distance / pinFalloff : 0.0f;
  return pinStrength * w * std::sqrt(w) / (1.0f + d * d);
}

float ActiveRagdoll::muscleShare() const {
  float w = std::clamp(pinWeight * 0.5f, 0.0f, 1.0f);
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
  if (Rigidbody* rb = targetBody())
    if (!rb->isKinematic && glm::length(rb->velocity()) > 0.01f) return false;
  // Only from close by, so settling in does not jump.
  size_t n = std::min(bodies.size(), targets.size());
  for (size_t i = 0; i < n; ++i) {
    Rigidbody* b = bodies[i].get();
    SceneObject* t = targets[i].get();
    if (!b || !t) continue;
    if (!m_resting && glm::distance(b->transform().position(), t->transform().position()) > 0.05f) return false;
  }
  return true;
}

void ActiveRagdoll::setResting(bool on) {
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
  if (--m_groundCountdown <= 0) {
    m_groundCountdown = kGroundProbeEvery;
    RaycastHit hit;
    m_hasGround = Physics::raycast(p + glm::vec3(0, groundProbe, 0), glm::vec3(0, -1, 0), hit, groundProbe * 2.0f,
                                   Layers::maskOf(groundLayers), QueryTriggerInteraction::Ignore);
    if (m_hasGround) m_groundY = hit.point.y;
    if (getenv("BG_DEBUG")) std::printf("probe from %.2f %.2f %.2f hit %d y %.2f %s\n", p.x, p.y, p.z, m_hasGround, hit.point.y, m_hasGround ? hit.gameObject()->name.c_str() : "");
  }
  glm::vec3 v = rb->velocity();
  if (m_hasGround) {
    m_fallSpeed = 0;
    v.y = std::clamp((m_groundY - p.y) / dt * 0.5f, -8.0f, 8.0f);
  } else {
    m_fallSpeed = std::min(m_fallSpeed + 9.81f * dt, 20.0f);
    v.y = -m_fallSpeed;
  }
  rb->setVelocity(v);
}

void ActiveRagdoll::fixedUpdate() {
  if (!m_started) return;
  float dt = Time::deltaTime();
  if (dt <= 0) return;
  keepTargetOnGround(dt);
  size_t n = std::min(bodies.size(), targets.size());
  if (restWhenIdle) setResting(wantsRest());
  if (m_resting) {
    for (size_t i = 0; i < n; ++i) {
      Rigidbody* b = bodies[i].get();
      SceneObject* t = targets[i].get();
      if (!b || !t) continue;
      Transform& bt = b->gameObject()->transform();
      const Transform& tt = t->transform();
      glm::vec3 p = tt.position();
      glm::quat q = tt.rotation();
      if (bt.position() != p) bt.setPosition(p);
      if (bt.rotation() != q) bt.setRotation(q);
    }
    return;
  }
  float ms = muscleShare();
  for (size_t i = 0; i < n; ++i) {
    Rigidbody* b = bodies[i].get();
    SceneObject* t = targets[i].get();
    if (!b || !t || b->isKinematic) continue;
    const Transform& bt = b->gameObject()->transform();
    const Transform& tt = t->transform();
    glm::vec3 err = tt.position() - bt.position();
    float share = pinShare(glm::length(err));
    if (share > 1e-5f) {
      glm::vec3 v = b->velocity();
      glm::vec3 want = clampLength(err / dt, maxPinSpeed);
      b->setVelocity(v + (want - v) * share);
    }
    if (ms > 1e-5f) {
      glm::quat q = tt.rotation() * glm::inverse(bt.rotation());
      if (q.w < 0) q = -q;
      float s = std::sqrt(std::max(0.0f, 1.0f - q.w * q.w));
      glm::vec3 want(0.0f);
      if (s > 1e-5f) {
        float angle = 2.0f * std::acos(std::clamp(q.w, -1.0f, 1.0f));
        want = clampLength(glm::vec3(q.x, q.y, q.z) / s * (angle / dt), maxMuscleSpeed);
      }
      glm::vec3 w = b->angularVelocity();
      b->setAngularVelocity(w + (want - w) * ms);
    }
  }
}
