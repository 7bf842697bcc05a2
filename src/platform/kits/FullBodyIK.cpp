/*
 * Bends each arm after the frame's animation so that its wrist meets a target. solve handles left
 * and right in turn: it records the elbow and wrist rest rotations once, undoes the previous
 * solution and then solves anew from the animated pose. The undo has to come first, or each frame
 * would build on the last frame's result. When the overall weight drops to zero, the arms are
 * restored once and then left alone.
 */
#include "platform/kits/FullBodyIK.h"

#include <algorithm>
#include <cmath>

#include <glm/gtx/quaternion.hpp>

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(FullBodyIK) {
  t.field("positionWeight", &FullBodyIK::positionWeight);
  t.field("leftUpperArm", &FullBodyIK::leftUpperArm);
  t.field("leftForearm", &FullBodyIK::leftForearm);
  t.field("leftHand", &FullBodyIK::leftHand);
  t.field("rightUpperArm", &FullBodyIK::rightUpperArm);
  t.field("rightForearm", &FullBodyIK::rightForearm);
  t.field("rightHand", &FullBodyIK::rightHand);
  t.field("leftBendNormal", &FullBodyIK::leftBendNormal);
  t.field("rightBendNormal", &FullBodyIK::rightBendNormal);
  t.field("leftHandTarget", &FullBodyIK::leftHandTarget);
  t.field("rightHandTarget", &FullBodyIK::rightHandTarget);
  t.field("leftHandPositionWeight", &FullBodyIK::leftHandPositionWeight);
  t.field("leftHandRotationWeight", &FullBodyIK::leftHandRotationWeight);
  t.field("rightHandPositionWeight", &FullBodyIK::rightHandPositionWeight);
  t.field("rightHandRotationWeight", &FullBodyIK::rightHandRotationWeight);
}

namespace {
constexpr float kEps = 1e-5f;

// The shortest turn taking direction a onto direction b.
glm::quat turnBetween(const glm::vec3& a, const glm::vec3& b) {
  float la = glm::length(a), lb = glm::length(b);
  // A vector too short to have a direction gives the identity turn (w comes first), which leaves
  // the bone as it is.
  if (la < kEps || lb < kEps) return glm::quat(1, 0, 0, 0);
  return glm::rotation(a / la, b / lb);
}

// Turns `bone` in world space by `q` about its own origin.
void turnWorld(SceneObject* bone, const glm::quat& q) {
  Transform& t = bone->transform();
  t.setRotation(glm::normalize(q * t.rotation()));
}
}  // namespace

FullBodyIK::Chain FullBodyIK::chain(Side side) const {
  if (side == Left) return {leftUpperArm.get(), leftForearm.get(), leftHand.get(), leftBendNormal};
  return {rightUpperArm.get(), rightForearm.get(), rightHand.get(), rightBendNormal};
}

void FullBodyIK::lateUpdate() { solve(); }

void FullBodyIK::setHandWeights(Side side, float position, float rotation) {
  (side == Left ? leftHandPositionWeight : rightHandPositionWeight) = position;
  (side == Left ? leftHandRotationWeight : rightHandRotationWeight) = rotation;
}

void FullBodyIK::restore(const Chain& c, Rest& rest) {
  if (!rest.taken || !c.upper || !c.fore || !c.hand) return;
  c.fore->transform().setLocalRotation(rest.fore);
  c.hand->transform().setLocalRotation(rest.hand);
  Transform& u = c.upper->transform();
  // An unchanged rotation means nothing has posed the upper arm since the last solve, so the
  // solution is taken back. A different one is a fresh animated pose and is kept.
  if (rest.solved && u.localRotation() == rest.upperSolved) u.setLocalRotation(rest.upperAnimated);
  rest.solved = false;
}

void FullBodyIK::solve() {
  const bool active = positionWeight > 0;
  for (int s = 0; s < 2; ++s) {
    Chain c = chain(static_cast<Side>(s));
    if (!c.upper || !c.fore || !c.hand) continue;
    Rest& rest = m_rest[s];
    // Taken before the first solve touches the chain; later solves start from these same two
    // rotations.
    if (!rest.taken) {
      // The animation poses the upper arm each frame; the elbow and wrist are ours.
      rest.fore = c.fore->transform().localRotation();
      rest.hand = c.hand->transform().localRotation();
      rest.taken = true;
    }
    if (active)
      solveChain(c, handTarget(static_cast<Side>(s)), s == Left ? leftHandPositionWeight : rightHandPositionWeight,
                 s == Left ? leftHandRotationWeight : rightHandRotationWeight, rest);
    else if (m_wasActive)
      restore(c, rest);
  }
  m_wasActive = active;
}

// Two-bone analytic IK: the law of cosines gives the shoulder's opening for the
// wanted shoulder–wrist distance; the upper arm turns the elbow there, then the
// forearm turns the wrist onto the goal.
void FullBodyIK::solveChain(const Chain& c, SceneObject* target, float positionW, float rotationW,
                            Rest& rest) const {
  // Runs even when the weights or a missing target end the solve below, so an arm that is switched
  // off returns to its unsolved pose.
  restore(c, rest);
  const float wp = std::clamp(positionWeight * positionW, 0.0f, 1.0f);
  const float wr = std::clamp(positionWeight * rotationW, 0.0f, 1.0f);
  if (!target || (wp <= 0 && wr <= 0)) return;
  rest.upperAnimated = c.upper->transform().localRotation();

  const glm::vec3 s = c.upper->transform().position();
  const glm::vec3 el = c.fore->transform().position();
  const glm::vec3 w = c.hand->transform().position();
  const float a = glm::length(el - s), b = glm::length(w - el);
  if (wp > 0 && a > kEps && b > kEps) {
    // The weight moves the goal, not the joints: at 0.5 the wrist aims halfway between its
    // animated place and the target.
    glm::vec3 goal = glm::mix(w, target->transform().position(), wp);
    glm::vec3 toGoal = goal - s;
    float d = glm::length(toGoal);
    // With the goal right on the shoulder, the line towards the animated wrist is used; the tiny
    // offset keeps normalize from getting a zero vector.
    glm::vec3 dir = d > kEps ? toGoal / d : glm::normalize(w - s + glm::vec3(0, kEps, 0));
    // Keeps the triangle solvable. Bones of 0.3 and 0.25 allow 0.051 to 0.549, so a goal 0.8 away
    // leaves the arm almost straight, pointing at it.
    d = std::clamp(d, std::abs(a - b) + 1e-3f, a + b - 1e-3f);

    // Which way the elbow points: away from the shoulder–goal line, as animated.
    glm::vec3 side = (el - s) - dir * glm::dot(el - s, dir);
    // A nearly straight arm has no elbow direction of its own, so the bend normal, turned into
    // world space, supplies one.
    if (glm::length(side) < 1e-3f * a) {
      glm::vec3 n = glm::normalize(transform().transformDirection(c.bendNormal));
      side = glm::cross(n, dir);
    }
    // Reached when the bend normal runs along the arm. The tilted axis still gives a usable side
    // for an arm pointing straight up or down.
    if (glm::length(side) < kEps) side = glm::cross(dir, glm::vec3(0, 1, 0.3f));
    side = glm::normalize(side);

    // With a = 0.3, b = 0.25 and d = 0.4, cosA is 0.781 and sinA 0.624: the elbow sits 0.234 along
    // the line and 0.187 to the side.
    float cosA = std::clamp((a * a + d * d - b * b) / (2 * a * d), -1.0f, 1.0f);
    float sinA = std::sqrt(std::max(0.0f, 1 - cosA * cosA));
    glm::vec3 elbow = s + a * (cosA * dir + sinA * side);

    turnWorld(c.upper, turnBetween(el - s, elbow - s));
    // Read again because turning the upper arm has carried the elbow and wrist along. The forearm
    // then aims at the clamped point, not the raw goal.
    glm::vec3 elNow = c.fore->transform().position();
    glm::vec3 wNow = c.hand->transform().position();
    turnWorld(c.fore, turnBetween(wNow - elNow, s + dir * d - elNow));
  }
  if (wr > 0) {
    Transform& h = c.hand->transform();
    // Done after the arm turns, which would otherwise carry the hand away from this rotation.
    h.setRotation(glm::normalize(glm::slerp(h.rotation(), target->transform().rotation(), wr)));
  }
  // restore compares against this exact value in the next solve.
  rest.upperSolved = c.upper->transform().localRotation();
  rest.solved = true;
}
