// The balloon: its drive, states, rope, colour and bursting.
#include <gtest/gtest.h>

#include "BalloonGunTestKit.h"
#include "balloongun/BallBullet.h"
#include "shared/Balloon.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"

namespace {

// Sets up two kinds of balloon. tiedBalloon() clones the game's template and joins it to a
// kinematic hand, for the rope, joint and burst checks; freeBalloon() has no joint, so its body's
// velocity can be compared directly with the drive. Both call init() themselves, so a test can
// read the balloon's state before any frame has run.
class BalloonTest : public BalloonGunFixture {
 protected:
  void SetUp() override {
    BalloonGunFixture::SetUp();
    makeCanvas();
    // What the balloon is tied to: a body that does not move.
    hand = SceneObject::create("hand");
    hand->transform().setPosition({0, 1, 0});
    hand->addComponent<Rigidbody>()->isKinematic = true;
  }
  // A balloon from the game's template, tied to the hand and started.
  Balloon* tiedBalloon(const glm::vec3& at = {0, 1, 0}) {
    SceneObject* o = SceneObject::instantiate(BallBullet::BALLOON_TEMPLATE, at, glm::quat(1, 0, 0, 0));
    // The body is connected before init(), and _personHand is expected to be the hand with no
    // frame run in between.
    o->getComponent<ConfigurableJoint>()->connectedBody = Ref<Rigidbody>(hand->getComponent<Rigidbody>());
    Balloon* b = o->getComponent<Balloon>();
    b->init();
    return b;
  }
  // A balloon built in code, free of any joint, so its drive shows alone.
  Balloon* freeBalloon() {
    SceneObject* o = SceneObject::create("free_balloon");
    Rigidbody* rb = o->addComponent<Rigidbody>();
    // Gravity and drag are off so that nothing but the drive changes the velocity, which is
    // compared to within 1e-3.
    rb->useGravity = false;
    rb->drag = 0;
    rb->angularDrag = 0;
    SceneObject::create("balloon", o)->addComponent<MeshRenderer>();
    SceneObject::create("line", o);
    SceneObject::create("line_point", o);
    // Added last, so that the body and the named children exist by the time init() runs. There is
    // no "confetti" child, which the silent burst test relies on.
    Balloon* b = o->addComponent<Balloon>();
    b->init();
    return b;
  }
  SceneObject* hand = nullptr;
};

TEST_F(BalloonTest, AfterInitItRisesInStateFiveAndPullsAtItsVelocity) {
  Balloon* b = freeBalloon();
  EXPECT_EQ(b->getState(), 5);
  EXPECT_EQ(b->_velocity, glm::vec3(0, 25, 10));
  EXPECT_EQ(b->_mode, Balloon::MODE_DRIVEN);
  frames(2);
  EXPECT_LT(glm::distance(b->_rigidbody->velocity(), glm::vec3(0, 25, 10)), 1e-3f);
  // The body moves at _velocity times the multiplier: state 2 is (0, 15, 10), so a multiplier of 4
  // gives (0, 60, 40).
  b->speedMultiplier = 4;
  b->setBalloonState(2);
  frames(2);
  EXPECT_LT(glm::distance(b->_rigidbody->velocity(), glm::vec3(0, 60, 40)), 1e-3f);
}

TEST_F(BalloonTest, StatesPickTheirVelocitiesAndOthersAreOnlyStored) {
  Balloon* b = freeBalloon();
  const struct {
    int state;
    glm::vec3 v;
  } cases[] = {{1, {0, 1, 8}}, {2, {0, 15, 10}}, {3, {0, -5, 8.5f}}, {4, {0, 1, 0}}, {5, {0, 25, 10}}};
  for (auto& c : cases) {
    b->setBalloonState(c.state);
    EXPECT_EQ(b->_velocity, c.v) << c.state;
    EXPECT_EQ(b->getState(), c.state);
  }
  // State 4 is set first because its (0, 1, 0) differs from the (0, 25, 10) of a fresh balloon, so
  // a reset to the starting velocity would show.
  b->setBalloonState(4);
  b->setBalloonState(7);
  EXPECT_EQ(b->getState(), 7);
  EXPECT_EQ(b->_velocity, glm::vec3(0, 1, 0)) << "an unknown state keeps the velocity";
  b->setBalloonState(0);
  EXPECT_EQ(b->_velocity, glm::vec3(0, 1, 0));
}

TEST_F(BalloonTest, ItTakesOneOfTheTenColoursAndTiesToItsBody) {
  Balloon* b = tiedBalloon();
  EXPECT_EQ(b->_personHand.get(), hand);
  EXPECT_TRUE(b->joint);
  auto* r = b->gameObject()->findChild("balloon")->getComponent<MeshRenderer>();
  ASSERT_TRUE(r->sharedMaterial);
  const std::string& path = r->sharedMaterial->resourcePath;
  EXPECT_EQ(path.rfind("materials/balloon_colors/", 0), 0u) << path;
  // Reads just the last character, so the material names have to end in a single digit, 0 to 9.
  int idx = std::stoi(path.substr(path.size() - 1));
  EXPECT_GE(idx, 0);
  EXPECT_LT(idx, 10);
  EXPECT_EQ(b->_line->parent(), nullptr) << "the rope is taken off the balloon";
}

TEST_F(BalloonTest, TheRopeRunsFromTheBalloonToWhatItIsTiedTo) {
  Balloon* b = tiedBalloon();
  // With no drive the balloon does not pull away while the frames lay out the rope.
  b->setVelocity({0, 0, 0});
  frames(3);
  Transform& line = b->_line->transform();
  glm::vec3 from = b->_linePoint->transform().position();
  glm::vec3 to = hand->transform().position();
  EXPECT_LT(glm::distance(line.position(), from), 1e-4f);
  EXPECT_NEAR(line.localScale().z, glm::distance(from, to), 1e-3f);
  // The rope's length is measured to the hand itself, but it aims 0.1 above it. A dot product over
  // 0.9999 allows less than one degree of error.
  EXPECT_GT(glm::dot(line.forward(), glm::normalize(to + glm::vec3(0, 0.1f, 0) - from)), 0.9999f);
}

TEST_F(BalloonTest, ALetGoBalloonHidesItsRopeAndFliesOnFree) {
  Balloon* b = tiedBalloon();
  // A separate handle on the joint, because releaseRope() clears b->joint at once while the joint
  // object itself is checked after the frames.
  Ref<ConfigurableJoint> j(b->joint.get());
  frames(2);
  b->releaseRope();
  EXPECT_FALSE(b->_ropeEnabled);
  EXPECT_FALSE(b->joint);
  EXPECT_FALSE(b->_line->activeSelf());
  glm::vec3 ropeAt = b->_line->transform().position();
  frames(30);
  EXPECT_FALSE(j) << "the joint is gone";
  EXPECT_EQ(b->_line->transform().position(), ropeAt) << "no longer updated";
  EXPECT_GT(b->transform().position().y, 5.0f) << "it still drives itself";
}

TEST_F(BalloonTest, BurstingLeavesItsConfettiForTwoSecondsAndGoesWithItsRope) {
  Balloon* b = tiedBalloon();
  frames(1);
  // Handles are taken before the burst: b must not be used once the balloon is destroyed, while a
  // Ref then tests false.
  Ref<SceneObject> self(b->gameObject());
  Ref<SceneObject> rope(b->_line.get());
  Ref<SceneObject> confetti(b->gameObject()->findChild("confetti"));
  b->explode(true);
  EXPECT_EQ(sounds("audio/balloon_explode"), 1);
  frames(1);
  EXPECT_FALSE(self);
  EXPECT_FALSE(rope) << "the detached rope goes with the balloon";
  ASSERT_TRUE(confetti);
  EXPECT_TRUE(confetti->activeSelf());
  EXPECT_TRUE(confetti->getComponent<ParticleSystem>()->isPlaying());
  // The two waits bracket the two seconds: about 1.8 s after the burst the confetti is still
  // there, about 2.1 s after it is gone.
  seconds(1.8f);
  EXPECT_TRUE(confetti);
  seconds(0.3f);
  EXPECT_FALSE(confetti);
}

// The code-built balloon has no confetti child, so this also covers explode() finding none. The
// frame is needed before the handle is checked.
TEST_F(BalloonTest, ASilentBurstWithoutConfettiJustDisappears) {
  Balloon* b = freeBalloon();
  Ref<SceneObject> self(b->gameObject());
  b->explode(false);
  frames(1);
  EXPECT_FALSE(self);
  EXPECT_EQ(sounds("audio/balloon_explode"), 0);
}

}  // namespace
