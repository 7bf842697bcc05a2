/*
 * Poses the worker's limbs from scratch on each update, using sine waves over a clock scaled by
 * `speed`. The state picks the basic pose first, then a load at the carry point overrides the arms
 * only, so legs and head keep following the state.
 */
#include "goshopping/WorkerAnimator.h"

#include <cmath>

#include "platform/base/Time.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(WorkerAnimator) {
  t.base<Animator>();
  t.field("legL", &WorkerAnimator::legL);
  t.field("legR", &WorkerAnimator::legR);
  t.field("armL", &WorkerAnimator::armL);
  t.field("armR", &WorkerAnimator::armR);
  t.field("head", &WorkerAnimator::head);
  t.field("carryPoint", &WorkerAnimator::carryPoint);
  t.field("stride", &WorkerAnimator::stride);
  t.field("legSwing", &WorkerAnimator::legSwing);
  t.field("armSwing", &WorkerAnimator::armSwing);
}

namespace {
void pose(const Ref<SceneObject>& o, const glm::vec3& euler) {
  if (SceneObject* s = o.get()) s->transform().setLocalEulerAngles(euler);
}
}  // namespace

void WorkerAnimator::update() {
  _time += Time::deltaTime() * speed;
  const int st = getInteger("state");
  SceneObject* cp = carryPoint.get();
  const bool carrying = cp && cp->childCount() > 0;
  float leg = 0, arm = 0, armSpread = 8, armLift = 0;
  if (st == 6) {
    // At the peak, where the sine is 1, the default swings give the left leg 40 and the left arm
    // -35 degrees; the right limbs get the opposite signs.
    const float s = std::sin(_time * stride);
    leg = s * legSwing;
    arm = -s * armSwing;
  } else if (st == 7) {
    // Flying: limbs thrown out like a starfish.
    leg = 15 * std::sin(_time * 14);
    armSpread = 70;
    armLift = -40;
  } else {
    arm = 3 * std::sin(_time * 2);
  }
  // Must come after the state branches, or their arm values would replace the raised pose.
  if (carrying) {
    arm = 0;
    armSpread = 12;
    armLift = -165;  // both hands up under the load
  }
  pose(legL, {leg, 0, 0});
  pose(legR, {-leg, 0, 0});
  pose(armL, {arm + armLift, 0, -armSpread});
  pose(armR, {-arm + armLift, 0, armSpread});
  pose(head, {0, 0, st == 7 ? 10 * std::sin(_time * 9) : 0.0f});
}
