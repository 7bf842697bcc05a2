// The balloon race figure: modes, running, leaping, balloons, stamps, crash, finish, competitor.
#include <gtest/gtest.h>

#include <cmath>

#include "RunnerTestKit.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/kits/FullBodyIK.h"
#include "platform/kits/RagdollAnimator.h"
#include "platform/physics/ConfigurableJoint.h"
#include "shared/Balloon.h"

namespace {

using RunnerTest = RunnerFixture;

// Calls getMode() directly, without a step, so the answer rests on position, flags and balloons
// alone. Death comes first, then the fly order, then what lies below. The order needs a balloon on
// the road but not in the air or over the stage. Height counts too: 1 above the road is running,
// 1.25 is already falling.
TEST_F(RunnerTest, ChoosesItsModeByTheFirstMatchingRule) {
  road(-5, 5);
  stagePart("0", 20, 30);
  struct Case {
    const char* what;
    glm::vec3 at;
    bool touch, dead;
    int balloons;
    int mode;
  } cases[] = {
      {"dead wins over all", {0, 1, 0}, true, true, 1, Runner::MODE_DEAD},
      {"on the road, no order", {0, 1, 0}, false, false, 1, Runner::MODE_RUNNING},
      {"order on the road without balloons", {0, 1, 0}, true, false, 0, Runner::MODE_RUNNING},
      {"order on the road with a balloon", {0, 1, 0}, true, false, 1, Runner::MODE_FLYING},
      {"order in the air without balloons", {0, 6, 10}, true, false, 0, Runner::MODE_FLYING},
      {"stage below, no order", {0, 1.1f, 25}, false, false, 0, Runner::MODE_ON_STAGE},
      {"order over the stage", {0, 1.1f, 25}, true, false, 0, Runner::MODE_FLYING},
      {"nothing below, no order", {0, 6, 10}, false, false, 2, Runner::MODE_FALLING},
      {"road too far below", {0, 1.25f, 0}, false, false, 0, Runner::MODE_FALLING},
  };
  for (const Case& c : cases) {
    Runner* r = spawn(c.at);
    give(r, c.balloons);
    r->_isTouchDown = c.touch;
    r->_isDead = c.dead;
    EXPECT_EQ(r->getMode(), c.mode) << c.what;
    // Several cases share the same spot, so each figure must be gone at once, before the next one
    // is spawned there.
    SceneObject::destroyImmediate(r->gameObject());
  }
}

TEST_F(RunnerTest, AnIdleFigureStaysPutButKeepsItsLabelFacingForward) {
  road(-5, 50);
  Runner* r = spawn({1.5f, 1, 0});
  steps(2);
  // Turned by one radian to show that the label is brought back even while the figure is not
  // enabled.
  r->_ui->transform().setRotation(glm::angleAxis(1.0f, glm::vec3(0, 1, 0)));
  steps(30);
  EXPECT_NEAR(pos(r).z, 0, 1e-3f);
  EXPECT_EQ(r->_jumpTime, 0);
  EXPECT_GT(glm::dot(r->_ui->transform().forward(), glm::vec3(0, 0, 1)), 0.9999f);
}

TEST_F(RunnerTest, RunsAtExactlyEightUnitsASecondAlongZInItsOwnLane) {
  road(-5, 80);
  Runner* r = spawn({1.5f, 1, 0});
  r->setRunnerEnabled(true);
  // Lets the figure settle into its run before the starting z is taken.
  steps(5);
  const float z0 = pos(r).z;
  r->_rigidbody->setVelocity({3, 0, 8});  // a push sideways is taken back
  // Fifty steps of 0.02 s make one second, so the distance covered equals the speed, 8 units.
  steps(50);
  EXPECT_NEAR(pos(r).z - z0, 8.0f, 0.02f);
  EXPECT_FLOAT_EQ(pos(r).x, 1.5f);
  EXPECT_NEAR(vel(r).z, 8.0f, 1e-4f);
  EXPECT_NEAR(vel(r).x, 0, 1e-4f);
  EXPECT_EQ(r->_mode, Runner::MODE_RUNNING);
  EXPECT_EQ(r->_animator->state(), Runner::ANIM_RUN);
}

TEST_F(RunnerTest, TheFlyOrderLeapsOnlyWithABalloon) {
  road(-5, 80);
  // The two run four units apart, so that neither gets in the other's way.
  Runner* bare = spawn({2, 1, 0});
  Runner* held = spawn({-2, 1, 0});
  give(held, 1);
  for (Runner* r : {bare, held}) r->setRunnerEnabled(true);
  steps(2);  // running
  for (Runner* r : {bare, held}) r->fly();
  steps(1);
  EXPECT_EQ(bare->_mode, Runner::MODE_RUNNING);
  EXPECT_NEAR(vel(bare).y, 0, 0.01f);
  EXPECT_EQ(held->_mode, Runner::MODE_FLYING);
  // The leap's velocity is set before the step; one step of gravity and pull follows.
  EXPECT_NEAR(vel(held).y, 8.0f, 0.5f);
  EXPECT_NEAR(vel(held).z, 8.0f, 0.3f);
  // A landing is judged by contacts and flight time, so both must stand at zero as the flight
  // begins.
  EXPECT_EQ(held->_collisionCount, 0);
  EXPECT_EQ(held->_jumpTime, 0);
  EXPECT_EQ(held->_balloons.front()->getState(), 2);
}

// One timer serves both modes and is measured against 0.4 s in flight and 0.5 s in a fall. A
// change of mode changes the limit but keeps the time already gathered, so the step counts below
// depend on the order of the phases.
TEST_F(RunnerTest, LetsTheOldestBalloonGoEveryFourTenthsFlyingAndHalfASecondFalling) {
  // High in the air, nothing below: flying while ordered, falling otherwise.
  Runner* r = spawn({0, 40, 0});
  give(r, 6);
  // Taken before the flight, because the balloon leaves the list when let go and index 0 then
  // names the next oldest.
  Balloon* first = r->_balloons[0].get();
  r->setRunnerEnabled(true);
  r->fly();
  steps(19);  // 0.38 s
  EXPECT_EQ(r->balloonCount(), 6);
  steps(1);  // 0.40 s
  EXPECT_EQ(r->balloonCount(), 5);
  EXPECT_EQ(first->getState(), 2);
  EXPECT_FALSE(first->joint);
  steps(20);
  EXPECT_EQ(r->balloonCount(), 4);
  // 0.3 s more of flight, then the order ends: the timer carries 0.3 into the fall.
  steps(15);
  r->stopFly();
  steps(9);  // 0.48 gathered
  EXPECT_EQ(r->_mode, Runner::MODE_FALLING);
  EXPECT_EQ(r->balloonCount(), 4);
  steps(1);  // 0.5
  EXPECT_EQ(r->balloonCount(), 3);
  // The timer began again at zero with the last release, so a full 25 steps, 0.5 s, pass before
  // the next one.
  steps(25);
  EXPECT_EQ(r->balloonCount(), 2);
  // The timer also carries over from the fall into the next flight.
  steps(10);
  r->fly();
  // Ten falling steps left 0.2 s on the timer; nine more bring it to 0.38, just short of the
  // flying limit, and the tenth reaches 0.4.
  steps(9);
  EXPECT_EQ(r->balloonCount(), 2);
  steps(1);
  EXPECT_EQ(r->balloonCount(), 1);
}

TEST_F(RunnerTest, ALetGoBalloonRisesAwayAndIsGoneFiveSecondsLater) {
  Runner* r = spawn({0, 40, 0});
  give(r, 1);
  // The reference turns false once the object is destroyed, which a plain pointer could not show.
  Ref<SceneObject> b(r->_balloons[0]->gameObject());
  r->releaseAllBalloons();
  EXPECT_EQ(r->balloonCount(), 0);
  // 240 steps are 4.8 s, still within the balloon's five; the 20 after them bring it to 5.2.
  steps(240);
  ASSERT_TRUE(b);
  EXPECT_GT(b->transform().position().y, 50.0f);
  steps(20);
  EXPECT_FALSE(b);
}

// The flight is not flown: mode, flight time and contacts are set by hand, and one step lands the
// figure on the road, where the leap is judged. Each failing case differs from the first in a
// single value, so it shows which condition refused the stamp.
TEST_F(RunnerTest, StampsAPerfectLeapOnlyForThePlayersCleanLongFlight) {
  road(-5, 200);
  struct Case {
    const char* what;
    bool autoRun;
    float flight;
    int contacts;
    bool stamped;
  } cases[] = {
      {"2.5 s, clean", false, 2.5f, 0, true},
      {"1.5 s is too short", false, 1.5f, 0, false},
      {"a contact in the flight", false, 2.5f, 1, false},
      {"competitors never", true, 2.5f, 0, false},
  };
  Audio::useRecording();
  SceneObject::find("Canvas")->addComponent<AudioSource>();  // where the game's one-shots play
  float x = -3;
  for (const Case& c : cases) {
    Audio::clearLog();
    // Coming down onto the road after a flight of `flight` seconds.
    Runner* r = spawn({x, 1.05f, 0}, c.autoRun);
    // Each case lands two units further along x, from -3 to 3.
    x += 2;
    r->setRunnerEnabled(true);
    r->_mode = Runner::MODE_FALLING;
    r->_jumpTime = c.flight;
    r->_collisionCount = c.contacts;
    steps(1);
    EXPECT_EQ(r->_mode, Runner::MODE_RUNNING) << c.what;
    EXPECT_EQ(stamp(), c.stamped ? std::string("Perfect\nLeap!") : std::string()) << c.what;
    // The flight time is cleared together with the stamp; a landing without one leaves it as it
    // was.
    EXPECT_EQ(r->_jumpTime == 0, c.stamped) << c.what;
    bool heard = false;
    // The whole log is searched, since the landing may play other sounds as well.
    for (const auto& e : Audio::log()) heard |= e.clip == Runner::SOUND_PERFECT;
    EXPECT_EQ(heard, c.stamped) << c.what;
    SceneObject::destroyImmediate(r->gameObject());
    // A stamp left on the canvas could be taken for the next case's.
    if (SceneObject* s = SceneObject::find("Canvas/seal_text")) SceneObject::destroyImmediate(s);
  }
}

TEST_F(RunnerTest, CrashesOnAnObstacleOnlyOnceTheLastBalloonIsGone) {
  road(-5, 50);
  wall(3);
  Runner* r = spawn({0, 1, 0});
  give(r, 1);
  r->setRunnerEnabled(true);
  // 0.6 s would carry the figure about 4.8 units, so it is pressed against the wall at 3 when the
  // checks run.
  steps(30);
  ASSERT_GT(r->_obstacleCollisionCount, 0);
  EXPECT_EQ(r->state, Runner::STATE_RACING);
  EXPECT_FALSE(r->_isDead);
  r->releaseAllBalloons();
  // The contact is already counted, so losing the last balloon is enough to crash within one step,
  // without a new collision.
  steps(1);
  EXPECT_EQ(r->state, Runner::STATE_CRASHED);
  EXPECT_TRUE(r->_isDead);
  EXPECT_NE(r->_mode, Runner::MODE_DEAD);  // goes limp in the next step
  steps(1);
  EXPECT_EQ(r->_mode, Runner::MODE_DEAD);
  // The body that carried the run stops being simulated and the bones take over, so the hips below
  // must not be kinematic.
  EXPECT_TRUE(r->_rigidbody->isKinematic);
  EXPECT_EQ(r->_rigidbody->constraints, RigidbodyConstraints::None);
  EXPECT_FALSE(r->_animator->enabled());
  SceneObject* hips = r->gameObject()->findChild("character/hips");
  SceneObject* head = r->gameObject()->findChild("character/head");
  ASSERT_TRUE(hips && head);
  EXPECT_FALSE(hips->getComponent<Rigidbody>()->isKinematic);
  // The limp body falls to the road and folds: the head does not stay over the hips.
  const float y0 = hips->transform().position().y;
  // Measured before the fall, as the length the joints must still keep three seconds later.
  const float neck = glm::distance(head->transform().position(), hips->transform().position());
  steps(150);
  EXPECT_LT(hips->transform().position().y, y0 - 0.2f);
  EXPECT_LT(head->transform().position().y - hips->transform().position().y, 0.5f);
  // Still in one piece: the joints hold the bones together.
  EXPECT_NEAR(glm::distance(head->transform().position(), hips->transform().position()), neck, 0.1f);
}

// Parts are five long from z 10, so part 3 covers 25 to 30 and the figure starts at its middle.
// The rate grows by 0.2 a part from 1.2 on part 0: 1.2 + 3 * 0.2 = 1.8.
TEST_F(RunnerTest, ComingToRestOnStagePartThreeFinishesWithBonusOnePointEightFacingBack) {
  for (int i = 0; i < 6; ++i) stagePart(std::to_string(i), 10.0f + 5 * i, 15.0f + 5 * i);
  Runner* r = spawn({0, 1.02f, 27.5f});
  r->setRunnerEnabled(true);
  steps(40);
  EXPECT_EQ(r->_mode, Runner::MODE_ON_STAGE);
  EXPECT_EQ(r->state, Runner::STATE_FINISHED);
  EXPECT_FLOAT_EQ(r->bonusRate, 1.8f);
  EXPECT_LT(r->gameObject()->transform().forward().z, -0.999f);
  EXPECT_EQ(r->_animator->state(), Runner::ANIM_STAGE);
}

TEST_F(RunnerTest, AStagePartNotNamedByANumberKeepsTheBonusAndSaysSo) {
  stagePart("gold", 10, 20);
  LogCapture log;
  Runner* r = spawn({0, 1.02f, 15});
  // Set to a value of its own, so that a kept bonus can be told from one worked out anew.
  r->bonusRate = 1.4f;
  r->setRunnerEnabled(true);
  steps(20);
  EXPECT_EQ(r->_sensorCollisionCount, 1);
  EXPECT_FLOAT_EQ(r->bonusRate, 1.4f);
  // One line for the one contact, though the figure stays there for 20 steps.
  EXPECT_EQ(log.count("\"gold\""), 1);
}

TEST_F(RunnerTest, ACompetitorFliesWhenSomethingIsCloseAheadAndStopsOneAndAHalfSecondsAfter) {
  road(-5, 200);
  Runner* r = spawn({0, 1, 0}, true);
  give(r, 3);
  SceneObject* ahead = wall(5.0f + 0.25f + 0.4f, "vehicle");  // its face 5 ahead of the centre
  steps(2);
  // With the wait cleared, the figure can look ahead in its first enabled step.
  r->_robotWaitTime = 0;
  r->setRunnerEnabled(true);
  steps(1);
  EXPECT_TRUE(r->_isTouchDown);
  // Gone from sight: the order holds for 1.5 s more.
  SceneObject::destroyImmediate(ahead);
  // 74 steps are 1.48 s, just inside the hold; two more make 1.52 and pass it.
  steps(74);
  EXPECT_TRUE(r->_isTouchDown);
  steps(2);
  EXPECT_FALSE(r->_isTouchDown);
}

// A competitor's character: its reaction delay and how long it holds the order.
TEST_F(RunnerTest, ACompetitorLeapsAfterItsReactionDelayAndHoldsTheOrderForItsOwnTime) {
  struct Case {
    float reaction, hold;
  } cases[] = {{0, 1.5f}, {0.2f, 0.8f}, {0.4f, 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "reaction " << c.reaction << " hold " << c.hold);
    Runner* r = spawn({0, 1, 0}, true);
    r->reactionDelay = c.reaction;
    r->flyHold = c.hold;
    // The wall is at 10, so it is in sight from the start and the delay counts from the moment the
    // figure is enabled.
    r->sightDistance = 12;  // sees the wall from the line
    SceneObject* ahead = wall(10, "vehicle");
    give(r, 3);
    r->setRunnerEnabled(true);
    int down = 0;
    // The count is capped, so a figure that never leaps fails the check below instead of hanging
    // the test.
    while (!r->_isTouchDown && down < 100) {
      steps(1);
      ++down;
    }
    // The order falls one step after the delay: for 0.2 s that is 0.22 s, or 11 steps, give or
    // take one.
    EXPECT_NEAR(down * kStep, c.reaction + kStep, kStep * 1.01f);
    // With the wall gone nothing renews the order, so what remains is the hold alone: 0.8 s is
    // about 40 steps.
    SceneObject::destroyImmediate(ahead);
    int up = 0;
    while (r->_isTouchDown && up < 200) {
      steps(1);
      ++up;
    }
    EXPECT_NEAR(up * kStep, c.hold, kStep * 1.5f);
    SceneObject::destroyImmediate(r->gameObject());
  }
}

TEST_F(RunnerTest, ACompetitorFliesItsLastBalloonsOverTheFinishStage) {
  road(-5, 8);
  for (int i = 0; i < 10; ++i) stagePart(std::to_string(i), 8 + 5.0f * i, 13 + 5.0f * i);
  Runner* r = spawn({0, 1, 0}, true);
  give(r, 3);
  steps(2);
  r->setRunnerEnabled(true);
  // Ends at the finish or after 12 s, whichever comes first.
  for (int i = 0; i < 600 && r->state != Runner::STATE_FINISHED; ++i) steps(1);
  EXPECT_EQ(r->state, Runner::STATE_FINISHED);
  EXPECT_EQ(r->balloonCount(), 0);
  // The first part gives 1.2, so a higher rate means the figure came down beyond it; the small
  // margin absorbs rounding.
  EXPECT_GT(r->bonusRate, 1.2f + 1e-3f) << "flew past the first part, at z " << pos(r).z;
}

TEST_F(RunnerTest, ACompetitorWithoutBalloonsDoesNotTakeOff) {
  road(-5, 200);
  Runner* r = spawn({0, 1, 0}, true);
  wall(4);
  r->setRunnerEnabled(true);
  // Three steps cover about half a unit, so the wall is still ahead and untouched.
  steps(3);
  EXPECT_FALSE(r->_isTouchDown);
}

TEST_F(RunnerTest, TouchingAVehicleEndsTheFlyOrder) {
  road(-5, 200);
  wall(2.5f, "vehicle");
  Runner* r = spawn({0, 1, 0});
  r->setRunnerEnabled(true);
  // Without a balloon the order does not lift the figure off the road, so it runs on into the
  // vehicle. stopFly() is not called here; the contact has to clear the order.
  r->fly();
  steps(30);
  EXPECT_FALSE(r->_isTouchDown);
}

TEST_F(RunnerTest, HandPosesFollowBalloonsAndMode) {
  road(-5, 200);
  Runner* r = spawn({0, 1, 0});
  FullBodyIK* ik = r->_bodyIK.get();
  ASSERT_NE(ik, nullptr);
  // Both targets are read by index below, so the test must stop here if one is missing.
  ASSERT_EQ(r->_rightArmTargets.size(), 2u);
  r->setRunnerEnabled(true);
  steps(2);
  // Pose 0, with no balloons, leaves the arms to the animation: the weight is zero.
  EXPECT_EQ(r->ikType(), 0);
  EXPECT_EQ(ik->positionWeight, 0);
  give(r, 2);
  steps(2);
  // Running with balloons: the right hand alone, at the second target.
  EXPECT_EQ(r->ikType(), 1);
  EXPECT_EQ(ik->positionWeight, 1);
  EXPECT_EQ(ik->rightHandPositionWeight, 1);
  EXPECT_EQ(ik->leftHandPositionWeight, 0);
  EXPECT_EQ(ik->rightHandTarget->transform().localPosition(), r->_rightArmTargets[1]);
  // Hanging from them: both hands, the right one at the first target.
  r->fly();
  steps(2);
  EXPECT_EQ(r->ikType(), 2);
  EXPECT_EQ(ik->leftHandPositionWeight, 1);
  EXPECT_EQ(ik->leftHandRotationWeight, 1);
  EXPECT_EQ(ik->rightHandTarget->transform().localPosition(), r->_rightArmTargets[0]);
  // And the strings end in that hand.
  steps(1);
  Balloon* b = r->_balloons.back().get();
  EXPECT_EQ(b->_ropeEnd.get(), ik->rightHand.get());
  // There is no pose 7; the call is ignored and the hanging pose stays.
  r->setIKType(7);
  EXPECT_EQ(r->ikType(), 2);
}

TEST_F(RunnerTest, SkinNameAndCrownAreShownAsAsked) {
  Runner* r = spawn({0, 1, 0});
  r->setSkin("2");
  SceneObject* geo = r->gameObject()->findChild("character/Geometry");
  // Skins are children told apart by name, and showing one must hide all the others.
  for (SceneObject* s : geo->children()) EXPECT_EQ(s->activeSelf(), s->name == "2") << s->name;
  r->setName("Zoe");
  EXPECT_EQ(r->_ui->findChild("title")->getComponent<Text>()->text, "Zoe");
  r->setCrownVisible(true);
  EXPECT_TRUE(r->crown->activeSelf());
  r->setCrownVisible(false);
  EXPECT_FALSE(r->crown->activeSelf());
  give(r, 3);
  // Called directly because the test runs no steps; the label shows the number of balloons held.
  r->updateUI();
  EXPECT_EQ(r->_text->text, "3");
}

}  // namespace
