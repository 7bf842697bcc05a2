#include "platform/kits/RagdollAnimator.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Time.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(RagdollAnimator) {
  t.field("hips", &RagdollAnimator::hips);
  t.field("spine", &RagdollAnimator::spine);
  t.field("head", &RagdollAnimator::head);
  t.field("armL", &RagdollAnimator::armL);
  t.field("armR", &RagdollAnimator::armR);
  t.field("legL", &RagdollAnimator::legL);
  t.field("legR", &RagdollAnimator::legR);
  t.field("speed", &RagdollAnimator::speed);
  t.field("strideTime", &RagdollAnimator::strideTime);
  t.field("legSwing", &RagdollAnimator::legSwing);
  t.field("armSwing", &RagdollAnimator::armSwing);
  t.field("crossFade", &RagdollAnimator::crossFade);
  t.field("getUpTime", &RagdollAnimator::getUpTime);
}

namespace {
constexpr float kPi = 3.14159265f;

float smooth(float x) {
  x = std::clamp(x, 0.0f, 1.0f);
  return x * x * (3.0f - 2.0f * x);
}
}  // namespace

void RagdollAnimator::setInteger(const std::string& name, int value) { m_ints[name] = value; }

int RagdollAnimator::getInteger(const std::string& name) const {
  auto it = m_ints.find(name);
  return it == m_ints.end() ? 0 : it->second;
}

SceneObject* RagdollAnimator::bone(int i) const {
  switch (i) {
    case Hips: return hips.get();
    case Spine: return spine.get();
    case Head: return head.get();
    case ArmL: return armL.get();
    case ArmR: return armR.get();
    case LegL: return legL.get();
    case LegR: return legR.get();
    default: return nullptr;
  }
}

void RagdollAnimator::awake() { m_lastState = state(); }

void RagdollAnimator::captureRest() {
  // Taken on the first pose, once the bones are set.
  for (int i = 0; i < BoneCount; ++i)
    if (SceneObject* b = bone(i)) m_restRot[i] = b->transform().localRotation();
  if (SceneObject* h = hips.get()) m_restHips = h->transform().localPosition();
  m_hasRest = true;
}

// Degrees: x swings a hanging limb backwards (and tips the spine forwards),
// z swings it sideways (+x), y turns about the bone's own axis.
RagdollAnimator::Frame RagdollAnimator::sample(int st, float t) const {
  Frame f;
  if (st == kWalk) {
    float stride = std::max(strideTime, 0.05f);
    float ph = t / stride * kPi;  // one leg's step per stride
    float s = std::sin(ph);
    f.rot[LegL] = {-legSwing * s, 0, 0};
    f.rot[LegR] = {legSwing * s, 0, 0};
    f.rot[ArmL] = {armSwing * s, 0, -6};
    f.rot[ArmR] = {-armSwing * s, 0, 6};
    f.rot[Spine] = {7, 5 * s, 0};
    f.rot[Head] = {-4, -3 * s, 0};
    f.drop = 0.05f * std::abs(std::cos(ph));
    return f;
  }
  if (st == kRun) {
    // A sprint: short quick strides, big swings, leaning into it.
    float stride = std::max(strideTime * 0.45f, 0.05f);
    float ph = t / stride * kPi;
    float s = std::sin(ph);
    f.rot[LegL] = {-legSwing * 1.5f * s, 0, 0};
    f.rot[LegR] = {legSwing * 1.5f * s, 0, 0};
    f.rot[ArmL] = {armSwing * 1.8f * s, 0, -8};
    f.rot[ArmR] = {-armSwing * 1.8f * s, 0, 8};
    f.rot[Spine] = {16, 6 * s, 0};
    f.rot[Head] = {-10, -4 * s, 0};
    f.drop = 0.1f * std::abs(std::cos(ph)) - 0.04f;
    return f;
  }
  if (st == kInAir) {
    // Hanging in the air: legs apart and kicking slowly, arms reaching up.
    float s = std::sin(t * 3.5f);
    f.rot[LegL] = {-28 + 12 * s, 0, -6};
    f.rot[LegR] = {18 - 12 * s, 0, 6};
    f.rot[ArmL] = {-150, 0, -14 + 6 * s};
    f.rot[ArmR] = {-150, 0, 14 - 6 * s};
    f.rot[Spine] = {-6, 0, 0};
    f.rot[Head] = {-12, 0, 0};
    return f;
  }
  if (st == kCheer) {
    // On the finish stage: arms up in a V, waving, and little hops.
    float s = std::sin(t * 7.0f);
    f.rot[ArmL] = {-15, 0, -145 + 15 * s};
    f.rot[ArmR] = {-15, 0, 145 - 15 * s};
    f.rot[LegL] = {-8 * s, 0, -5};
    f.rot[LegR] = {8 * s, 0, 5};
    f.rot[Spine] = {-5, 0, 4 * s};
    f.rot[Head] = {-10, 8 * s, 0};
    f.drop = -0.18f * std::abs(std::sin(t * 3.5f));
    return f;
  }
  if (st == kGetUp) {
    // A crouch with one knee down and the hands forward, easing up to standing.
    float k = 1.0f - smooth(t / std::max(getUpTime, 0.05f));
    f.rot[LegL] = {-55 * k, 0, -4 * k};
    f.rot[LegR] = {35 * k, 0, 4 * k};
    f.rot[ArmL] = {-70 * k, 0, -8};
    f.rot[ArmR] = {-70 * k, 0, 8};
    f.rot[Spine] = {45 * k, 0, 0};
    f.rot[Head] = {-25 * k, 0, 0};
    f.drop = 0.38f * k;
    return f;
  }
  // Idle: a slow breath and the arms a little out.
  float b = std::sin(t * 2.2f);
  f.rot[Spine] = {2.0f * b, 0, 0};
  f.rot[Head] = {-1.5f * b, 0, 0};
  f.rot[ArmL] = {3.0f * b, 0, -9};
  f.rot[ArmR] = {3.0f * b, 0, 9};
  f.drop = 0.01f * (b + 1.0f);
  return f;
}

void RagdollAnimator::update() {
  float dt = Time::deltaTime() * speed;
  int st = state();
  if (st != m_lastState) {
    // Fade from the pose shown now.
    Frame now;
    now.rot = m_pose;
    now.drop = m_hipsDrop;
    m_from = now;
    m_fade = 1.0f;
    m_stateTime = 0;
    m_lastState = st;
  } else {
    m_stateTime += dt;
  }
  m_time += dt;
  if (m_fade > 0) m_fade = crossFade > 0 ? std::max(0.0f, m_fade - dt / crossFade) : 0.0f;
  apply();
}

void RagdollAnimator::apply() {
  if (!m_hasRest) captureRest();
  int st = state();
  // Walking keeps its own clock so strides stay continuous; the get-up runs from its start.
  Frame f = sample(st, st == kGetUp ? m_stateTime : m_time);
  float w = smooth(m_fade);
  for (int i = 0; i < BoneCount; ++i) m_pose[i] = f.rot[i] + (m_from.rot[i] - f.rot[i]) * w;
  m_hipsDrop = f.drop + (m_from.drop - f.drop) * w;
  for (int i = 0; i < BoneCount; ++i)
    if (SceneObject* b = bone(i)) b->transform().setLocalRotation(m_restRot[i] * Transform::eulerToQuat(m_pose[i]));
  if (SceneObject* h = hips.get()) h->transform().setLocalPosition(m_restHips - glm::vec3(0, m_hipsDrop, 0));
}
