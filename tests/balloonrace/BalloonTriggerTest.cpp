// Balloons waiting on the course.
#include <gtest/gtest.h>

#include "RunnerTestKit.h"
#include "balloonrace/BalloonTrigger.h"
#include "platform/render/Renderer.h"
#include "shared/Balloon.h"

namespace {

using BalloonTriggerTest = RunnerFixture;

// The quaternion takes w first, so (1, 0, 0, 0) places the balloon unturned.
SceneObject* placeTrigger(glm::vec3 at) {
  return SceneObject::instantiate("prefabs/balloon_race/balloon_trigger", at, glm::quat(1, 0, 0, 0));
}

// All three start at height 9 and one step settles them. The roof is centred at 1.5 and 3 high, so
// its top is at 3 and the balloon hovers at 5. The third stands at z 80, past the road's end at
// 50, and keeps its height.
TEST_F(BalloonTriggerTest, HoversTwoAboveTheGroundBelowIt) {
  road(-5, 50);
  block("roof", "vehicle", {3, 1.5f, 10}, {2, 3, 2});
  SceneObject* onRoad = placeTrigger({0, 9, 5});
  SceneObject* onRoof = placeTrigger({3, 9, 10});
  SceneObject* overNothing = placeTrigger({0, 9, 80});
  steps(1);
  EXPECT_NEAR(onRoad->transform().position().y, 2.0f, 1e-4f);
  EXPECT_NEAR(onRoof->transform().position().y, 5.0f, 1e-4f);
  EXPECT_NEAR(overNothing->transform().position().y, 9.0f, 1e-4f);
}

TEST_F(BalloonTriggerTest, TakesOneOfTheTenColoursAndHandsItToTheFigureThatRunsIntoIt) {
  road(-5, 50);
  SceneObject* t = placeTrigger({0, 3, 6});
  steps(1);
  BalloonTrigger* trig = t->getComponent<BalloonTrigger>();
  // Checked first, because two null materials would also compare equal below.
  ASSERT_TRUE(trig->_mat);
  EXPECT_EQ(t->getComponent<Renderer>()->sharedMaterial, trig->_mat);
  Runner* r = spawn({0, 1, 0});
  r->setRunnerEnabled(true);
  // Sixty steps are 1.2 s, about 9.6 units at running speed, enough to pass the balloon at z 6.
  steps(60);
  ASSERT_EQ(r->balloonCount(), 1);
  EXPECT_FALSE(t->activeSelf());
  Balloon* b = r->_balloons[0].get();
  EXPECT_EQ(b->gameObject()->findChild("balloon")->getComponent<Renderer>()->sharedMaterial, trig->_mat);
  EXPECT_EQ(b->getState(), 1);
}

TEST_F(BalloonTriggerTest, IgnoresBodiesThatAreNotFigures) {
  SceneObject* t = placeTrigger({0, 3, 0});
  steps(1);
  // Placed from the settled position, since the first step may move the balloon.
  SceneObject* crate = block("crate", "Default", t->transform().position() + glm::vec3(0, 3, 0), {1, 1, 1});
  crate->addComponent<Rigidbody>();
  steps(60);
  EXPECT_TRUE(t->activeSelf());
}

TEST_F(BalloonTriggerTest, ResetScaleMakesItUnitSize) {
  SceneObject* t = placeTrigger({0, 3, 0});
  steps(1);
  // No step follows, so the scale must be set at once.
  t->getComponent<BalloonTrigger>()->resetScale();
  EXPECT_EQ(t->transform().localScale(), glm::vec3(1));
}

}  // namespace
