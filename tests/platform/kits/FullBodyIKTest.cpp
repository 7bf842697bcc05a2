// The arm IK: hands reach their targets on top of the animated pose.
#include <gtest/gtest.h>

#include "SceneFixture.h"

#include <glm/gtx/quaternion.hpp>

#include "platform/kits/FullBodyIK.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

namespace {

// A character in code: a right arm (upper arm 0.3, forearm 0.28) hanging from
// a shoulder at (0.3, 1.6, 0), a left arm mirrored, and a goal for each hand.
class FullBodyIKTest : public SceneFixture {
 protected:
  // Index 0 builds the left arm at x = -0.3 and index 1 the right arm at x = 0.3. Each bone is a
  // child of the one before it, so the rest pose hangs straight down from y = 1.6, with the elbow
  // at y = 1.3 and the wrist at y = 1.02.
  void SetUp() override {
    SceneFixture::SetUp();
    body = SceneObject::create("character");
    ik = body->addComponent<FullBodyIK>();
    for (int s = 0; s < 2; ++s) {
      float x = s == 0 ? -0.3f : 0.3f;
      SceneObject* upper = SceneObject::create("upper", body);
      upper->transform().setLocalPosition({x, 1.6f, 0});
      SceneObject* fore = SceneObject::create("fore", upper);
      fore->transform().setLocalPosition({0, -0.3f, 0});
      SceneObject* hand = SceneObject::create("hand", fore);
      hand->transform().setLocalPosition({0, -0.28f, 0});
      // The goal hangs under the character rather than under the arm, so turning the bones during
      // a solve does not move it.
      SceneObject* goal = SceneObject::create("goal", body);
      (s == 0 ? ik->leftUpperArm : ik->rightUpperArm) = upper;
      (s == 0 ? ik->leftForearm : ik->rightForearm) = fore;
      (s == 0 ? ik->leftHand : ik->rightHand) = hand;
      (s == 0 ? ik->leftHandTarget : ik->rightHandTarget) = goal;
    }
    // The overall weight scales both hands' weights, so 1 leaves each test in control through
    // setHandWeights.
    ik->positionWeight = 1;
  }


  glm::vec3 wrist(FullBodyIK::Side s) const {
    return (s == FullBodyIK::Left ? ik->leftHand : ik->rightHand)->transform().position();
  }
  glm::vec3 elbow(FullBodyIK::Side s) const {
    return (s == FullBodyIK::Left ? ik->leftForearm : ik->rightForearm)->transform().position();
  }
  glm::vec3 shoulder(FullBodyIK::Side s) const {
    return (s == FullBodyIK::Left ? ik->leftUpperArm : ik->rightUpperArm)->transform().position();
  }
  // Moves the goal in world space and leaves its rotation as it was.
  void aim(FullBodyIK::Side s, glm::vec3 p) { ik->handTarget(s)->transform().setPosition(p); }

  SceneObject* body = nullptr;
  FullBodyIK* ik = nullptr;
};

// The goals lie between about 0.37 and 0.49 from the shoulder, inside the arm's reach of 0.58. The
// first is at an offset of (0.15, 0.45, 0.1), a distance of about 0.485.
TEST_F(FullBodyIKTest, WristReachesAReachableTargetWithTheBonesKeepingTheirLengths) {
  struct Case {
    glm::vec3 goal;
  } cases[] = {{{0.45f, 2.05f, 0.1f}}, {{0.5f, 1.7f, 0.3f}}, {{0.3f, 1.3f, 0.35f}}, {{0.1f, 1.9f, -0.2f}}};
  // The arm is not reset between cases, so each solve has to work after the one before.
  for (const Case& c : cases) {
    aim(FullBodyIK::Right, c.goal);
    ik->setHandWeights(FullBodyIK::Right, 1, 0);
    ik->solve();
    EXPECT_NEAR(glm::distance(wrist(FullBodyIK::Right), c.goal), 0.0f, 1e-3f) << c.goal.x << "," << c.goal.y;
    EXPECT_NEAR(glm::distance(shoulder(FullBodyIK::Right), elbow(FullBodyIK::Right)), 0.3f, 1e-4f);
    EXPECT_NEAR(glm::distance(elbow(FullBodyIK::Right), wrist(FullBodyIK::Right)), 0.28f, 1e-4f);
  }
}

// The goal is 2.4 above the shoulder and the arm is 0.3 + 0.28 = 0.58 long. The wrist must end
// 0.58 away, within about 2.6 degrees of straight up.
TEST_F(FullBodyIKTest, AnOutOfReachTargetStretchesTheArmStraightTowardsIt) {
  const glm::vec3 goal{0.3f, 4.0f, 0};
  aim(FullBodyIK::Right, goal);
  ik->setHandWeights(FullBodyIK::Right, 1, 0);
  ik->solve();
  glm::vec3 s = shoulder(FullBodyIK::Right);
  EXPECT_NEAR(glm::distance(s, wrist(FullBodyIK::Right)), 0.58f, 2e-3f);
  EXPECT_GT(glm::dot(glm::normalize(wrist(FullBodyIK::Right) - s), glm::vec3(0, 1, 0)), 0.999f);
}

// A straight arm has no bend plane of its own, so the solver has to pick a side. The goals are
// about 0.46 from the shoulders, short of 0.58, which forces a bend; outwards is +x on the right
// and -x on the left.
TEST_F(FullBodyIKTest, AStraightArmBendsItsElbowOutwardsEachSide) {
  // Both hands up over the head from hanging straight down.
  aim(FullBodyIK::Right, {0.35f, 2.05f, 0.05f});
  aim(FullBodyIK::Left, {-0.35f, 2.05f, 0.05f});
  ik->setHandWeights(FullBodyIK::Right, 1, 1);
  ik->setHandWeights(FullBodyIK::Left, 1, 1);
  ik->solve();
  EXPECT_GT(elbow(FullBodyIK::Right).x, shoulder(FullBodyIK::Right).x + 0.05f);
  EXPECT_LT(elbow(FullBodyIK::Left).x, shoulder(FullBodyIK::Left).x - 0.05f);
}

TEST_F(FullBodyIKTest, WeightsBlendBetweenTheAnimatedPoseAndTheSolution) {
  // Read before any solve, as the start of the blend.
  const glm::vec3 hanging = wrist(FullBodyIK::Right);
  const glm::vec3 goal{0.45f, 1.8f, 0.25f};
  aim(FullBodyIK::Right, goal);
  struct Case {
    float overall, hand;
    float share;  // of the way from the hanging wrist to the goal
  } cases[] = {{1, 1, 1}, {1, 0.5f, 0.5f}, {0.5f, 1, 0.5f}, {1, 0, 0}, {0, 1, 0}};
  // The share is overall times hand weight, applied to the wrist's position: a half puts it at
  // (0.375, 1.41, 0.125). It is measured from the hanging pose in each case, so blending from the
  // last solved pose would fail.
  for (const Case& c : cases) {
    ik->positionWeight = c.overall;
    ik->setHandWeights(FullBodyIK::Right, c.hand, 0);
    ik->solve();
    EXPECT_NEAR(glm::distance(wrist(FullBodyIK::Right), glm::mix(hanging, goal, c.share)), 0.0f, 1e-3f)
        << c.overall << " x " << c.hand;
  }
}

TEST_F(FullBodyIKTest, TurningTheWeightOffGivesTheArmBackItsOwnPose) {
  const glm::quat foreRest = ik->rightForearm->transform().localRotation();
  aim(FullBodyIK::Right, {0.45f, 1.8f, 0.25f});
  ik->setHandWeights(FullBodyIK::Right, 1, 1);
  ik->solve();
  // Proves that the first solve turned the forearm; otherwise the check after switching off would
  // pass without showing anything.
  ASSERT_GT(glm::angle(ik->rightForearm->transform().localRotation() * glm::inverse(foreRest)), 0.1f);
  ik->positionWeight = 0;
  ik->solve();
  EXPECT_LT(glm::angle(ik->rightForearm->transform().localRotation() * glm::inverse(foreRest)), 1e-4f);
}

TEST_F(FullBodyIKTest, TheHandTakesTheTargetsRotationByItsRotationWeight) {
  aim(FullBodyIK::Right, {0.45f, 1.8f, 0.25f});
  const glm::quat want = glm::angleAxis(glm::radians(70.0f), glm::normalize(glm::vec3(1, 0.3f, 0)));
  ik->rightHandTarget->transform().setRotation(want);
  ik->setHandWeights(FullBodyIK::Right, 1, 1);
  ik->solve();
  EXPECT_LT(glm::angle(ik->rightHand->transform().rotation() * glm::inverse(want)), 1e-3f);
  // Only the rotation weight changes, so the wrist still goes to the goal while the hand no longer
  // takes its rotation.
  ik->setHandWeights(FullBodyIK::Right, 1, 0);
  ik->solve();
  EXPECT_GT(glm::angle(ik->rightHand->transform().rotation() * glm::inverse(want)), 0.5f);
}

}  // namespace
