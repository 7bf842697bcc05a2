// The bow and the balloon bullet, on the figure's template with a bare canvas.
#include <gtest/gtest.h>

#include <cmath>

#include "BalloonGunTestKit.h"
#include "balloongun/BallBullet.h"
#include "balloongun/BallGun.h"
#include "shared/Balloon.h"
#include "balloongun/Bow.h"
#include "balloongun/Killer.h"
#include "balloongun/Me.h"
#include "core/Actions.h"
#include "platform/kits/ActiveRagdoll.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/TrailRenderer.h"
#include "platform/scene/Layers.h"

namespace {

// Holds the figure's bow and a disabled controller whose _coinsCount can still be read. A shot
// follows the game's order: inflectTheBullet() once a frame makes a bullet and grows it, then
// shootToPosition() launches it and leaves the bow empty. Tests that need an exact contact skip
// the flight and hand a RaycastHit to processCollision().
class BowTest : public BalloonGunFixture {
 protected:
  void SetUp() override {
    BalloonGunFixture::SetUp();
    canvas = makeCanvas();
    // The coin report goes to the controller on the canvas; it is not started here.
    gun = canvas->addComponent<BalloonGun>();
    // Disabled before the first frame below, so that the controller's own updates do not mix with
    // the calls the tests make.
    gun->setEnabled(false);
    figure = SceneObject::instantiate("prefabs/balloongun/me");
    ASSERT_TRUE(figure);
    bow = figure->getComponent<Me>()->bow.get();
    ASSERT_TRUE(bow);
    frames(1);
  }
  // One frame of holding (the controller inflates once a frame).
  void hold(int n = 1) {
    // The frame comes before the inflation, so after hold(1) the new bullet has not yet been
    // through a frame.
    for (int i = 0; i < n; ++i) {
      frames(1);
      bow->inflectTheBullet();
    }
  }
  // The default position puts the top of the one-unit-high box at y = 0. The layer is a parameter
  // because what a bullet does on contact depends on what it meets.
  static SceneObject* ground(const glm::vec3& at = {0, -0.5f, 0}, const char* layer = "ground") {
    SceneObject* g = SceneObject::create(layer);
    g->layer = Layers::nameToLayer(layer);
    g->transform().setPosition(at);
    g->addComponent<BoxCollider>()->size = {40, 1, 40};
    return g;
  }
  SceneObject* canvas = nullptr;
  BalloonGun* gun = nullptr;
  SceneObject* figure = nullptr;
  Bow* bow = nullptr;
};

TEST_F(BowTest, LaunchSpeedGrowsWithTheSpeedLevelTowardsTwenty) {
  // The speeds follow 20 - 13.5 * 0.9^level, so each level closes a tenth of the gap to 20. Level
  // 0 gives 6.5, level 1 gives 20 - 12.15 = 7.85 and level 2 gives 20 - 10.935 = 9.065. The stored
  // level counts from 0, while _speedLevel holds one more.
  const struct {
    int level;
    float speed;
  } cases[] = {{0, 6.5f}, {1, 7.85f}, {2, 9.065f}, {5, 12.0284f}, {10, 15.2928f}, {20, 18.3587f}, {200, 20.0f}};
  for (auto& c : cases) {
    GlobalData::setInt("speed_level", c.level);
    EXPECT_NEAR(bow->getSpeedByLevel(), c.speed, 1e-3f) << c.level;
    EXPECT_EQ(bow->_speedLevel, c.level + 1);
  }
}

TEST_F(BowTest, ShootingWithNothingHeldChangesNothing) {
  Actions* nock = bow->pt3->getComponent<Actions>();
  glm::vec3 rest = bow->pt3->transform().localPosition();
  bow->shootToPosition({0, 0, 10});
  frames(2);
  EXPECT_EQ(sounds("audio/bow_shoot"), 0);
  EXPECT_FALSE(nock->isRunning());
  EXPECT_EQ(bow->pt3->transform().localPosition(), rest);
  // A real shot would have replaced this starting value with the launch speed, 6.5 at level 0.
  EXPECT_EQ(bow->_speedRate, 1.0f);
}

TEST_F(BowTest, TheFirstHoldMakesABulletAtTheBowThatThenRidesTheEmitter) {
  bow->inflectTheBullet();
  BallBullet* b = bow->_bullet.get();
  ASSERT_TRUE(b);
  // No frame has run since the bullet was made, so it is still at the bow itself. The move to the
  // emitter comes with the frames below.
  EXPECT_EQ(b->transform().position(), bow->transform().position());
  EXPECT_EQ(b->transform().rotation(), glm::quat(1, 0, 0, 0));
  EXPECT_TRUE(b->_initialized);
  ASSERT_TRUE(b->getBalloon());
  EXPECT_TRUE(b->_rigidbody->isKinematic);
  hold(5);
  EXPECT_EQ(bow->_bullet.get(), b) << "the same bullet grows on";
  // Moving the whole figure shows that the bullet is carried along with the emitter, not placed
  // there once.
  figure->transform().setPosition({3, 0, 2});
  frames(3);
  EXPECT_LT(glm::distance(b->transform().position(), bow->emitter->transform().position()), 1e-4f);
}

TEST_F(BowTest, AShotFliesAtTheTargetAtTheLevelsSpeedAndRedrawsTheBow) {
  hold(10);
  BallBullet* b = bow->_bullet.get();
  Balloon* balloon = b->getBalloon();
  glm::vec3 target = bow->transform().position() + glm::vec3(1, -1, 8);
  bow->shootToPosition(target);
  EXPECT_FLOAT_EQ(bow->_speedRate, 6.5f);
  EXPECT_FALSE(bow->_bullet);
  EXPECT_FALSE(b->_rigidbody->isKinematic);
  // The flight direction is taken from the bow's position, while the facing checked below is taken
  // from the bullet's own. The velocity is read before any frame, so nothing has changed it since
  // the launch.
  glm::vec3 want = glm::normalize(target - bow->transform().position()) * 6.5f;
  EXPECT_LT(glm::distance(b->_rigidbody->velocity(), want), 1e-3f);
  EXPECT_GT(glm::dot(b->transform().forward(), glm::normalize(target - b->transform().position())), 0.999f);
  // The balloon's drive is zeroed at launch; the ground test sees it set again on the hit.
  EXPECT_EQ(balloon->_velocity, glm::vec3(0.0f));
  EXPECT_TRUE(b->gameObject()->findChild("trail")->activeSelf());
  EXPECT_TRUE(b->gameObject()->findChild("trail")->getComponent<TrailRenderer>()->emitting);
  EXPECT_EQ(sounds("audio/bow_shoot"), 1);
  // The nock snaps back and draws again over 0.2 s; the arrow stays shown.
  Actions* nock = bow->pt3->getComponent<Actions>();
  EXPECT_EQ(bow->pt3->transform().localPosition(), nock->moveFromPosition);
  EXPECT_TRUE(nock->isRunning());
  EXPECT_FLOAT_EQ(nock->duration, 0.2f);
  // At 60 frames a second, 0.2 s is 12 frames; the 13th makes sure the move has ended.
  frames(13);
  EXPECT_FALSE(nock->isRunning());
  EXPECT_EQ(bow->pt3->transform().localPosition(), nock->moveToPosition);
  EXPECT_TRUE(bow->arrow->activeSelf());

  // The level is read again at each shot, so an upgrade counts for the next one without rebuilding
  // the bow.
  GlobalData::setInt("speed_level", 2);
  hold(2);
  bow->shootToPosition(target);
  EXPECT_NEAR(bow->_speedRate, 9.065f, 1e-4f);
}

TEST_F(BowTest, ArrowModeHidesTheBallAndArmsOnlyNewBullets) {
  hold(3);
  BallBullet* before = bow->_bullet.get();
  bow->setArrowMode(1);
  EXPECT_FALSE(bow->arrow->findChild("ball")->activeSelf());
  hold(3);
  EXPECT_EQ(before->_arrowMode, 0) << "the bullet already held keeps its balloon";
  // Shooting empties the bow, so the next hold has to make a new bullet, and that one takes the
  // bow's current mode.
  bow->shootToPosition({0, 1, 20});
  hold(3);
  BallBullet* arrow = bow->_bullet.get();
  ASSERT_TRUE(arrow);
  EXPECT_EQ(arrow->_arrowMode, 1);
  EXPECT_FALSE(arrow->gameObject()->findChild("ball")->activeSelf());
  EXPECT_FALSE(arrow->getBalloon()) << "arrows carry no balloon";
  bow->setArrowMode(0);
  EXPECT_TRUE(bow->arrow->findChild("ball")->activeSelf());
}

TEST_F(BowTest, BothStringSegmentsSpanTheFirstTipToTheNock) {
  bow->pt1->transform().setLocalPosition({0, 1, 0});
  bow->pt2->transform().setLocalPosition({0, -1.5f, 0});
  bow->pt3->getComponent<Actions>()->runAction(false, nullptr);  // nothing else moves the nock
  bow->pt3->getComponent<Actions>()->_repeat = 0;
  // The nock is now 2 from the first tip and about 3.2 from the second (2.5 down and 2 along), so
  // the checks can tell which distance sets the lengths.
  bow->pt3->transform().setLocalPosition({0, 1, -2});
  frames(1);
  Transform& l1 = bow->line1->transform();
  Transform& l2 = bow->line2->transform();
  EXPECT_NEAR(l1.localScale().z, 2.0f, 1e-4f);
  EXPECT_NEAR(l2.localScale().z, 2.0f, 1e-4f) << "the second segment takes the first one's length";
  glm::vec3 p1 = bow->pt1->transform().position(), p2 = bow->pt2->transform().position(),
            p3 = bow->pt3->transform().position();
  // Each segment is centred between its own tip and the nock, even though the length is shared.
  EXPECT_LT(glm::distance(l1.position(), (p1 + p3) * 0.5f), 1e-4f);
  EXPECT_LT(glm::distance(l2.position(), (p2 + p3) * 0.5f), 1e-4f);
  EXPECT_GT(glm::dot(l2.forward(), glm::normalize(p3 - l2.position())), 0.9999f);
  EXPECT_EQ(l1.localScale().x, 1.0f) << "only the length changes";
}

// ---------------------------------------------------------------------------
// Balloon bullet

TEST_F(BowTest, TheLargestBalloonGrowsWithTheSizeLevelButStaysUnder2Point5) {
  // The sizes follow 2.5 - 0.45 * 0.9^level: level 0 gives 2.05 and level 1 gives 2.5 - 0.405 =
  // 2.095. By level 500 the remainder is too small for a float, so the size equals 2.5 and the
  // limit check has to allow equality.
  const struct {
    int level;
    float size;
  } cases[] = {{0, 2.05f}, {1, 2.095f}, {5, 2.2343f}, {10, 2.3431f}, {500, 2.5f}};
  for (auto& c : cases) {
    GlobalData::setInt("size_level", c.level);
    SceneObject* o = SceneObject::instantiate(Bow::BULLET_TEMPLATE);
    BallBullet* b = o->getComponent<BallBullet>();
    // Read straight after the template is cloned, so the level must be stored before the bullet is
    // made.
    EXPECT_NEAR(b->_sizeRate, c.size, 1e-3f) << c.level;
    EXPECT_LE(b->_sizeRate, 2.5f);
    EXPECT_EQ(b->_sizeLevel, c.level + 1);
    SceneObject::destroyImmediate(o);
  }
}

TEST_F(BowTest, HoldingGrowsTheBalloonOneUnitASecondUpToTheLevelsSize) {
  hold(1);
  BallBullet* b = bow->_bullet.get();
  Balloon* balloon = b->getBalloon();
  ASSERT_TRUE(balloon);
  // The balloon hangs on the bullet the same way as on a hand: the joint's body is the bullet's
  // and _personHand is the bullet's object.
  EXPECT_EQ(balloon->joint->connectedBody.get(), b->_rigidbody.get());
  EXPECT_EQ(balloon->_personHand.get(), b->gameObject());
  EXPECT_EQ(balloon->_velocity, glm::vec3(0, 1, 0.5f));
  EXPECT_FALSE(balloon->_rigidbody->useGravity);
  EXPECT_EQ(balloon->_rigidbody->drag, 0.0f);
  hold(29);  // half a second in all
  // Size starts at 1 and grows by 1/60 a call, so 30 calls give 1.5. The multiplier is twice the
  // size, here 3, so a bigger balloon also pulls harder.
  EXPECT_NEAR(b->_currSize, 1.5f, 1e-4f);
  EXPECT_NEAR(balloon->speedMultiplier, 3.0f, 1e-3f);
  EXPECT_NEAR(balloon->transform().localScale().x, 1.5f, 1e-4f);
  // Without the limit, 150 calls would reach 3.5. At level 0 growth stops at 2.05, and the
  // multiplier at 4.1.
  hold(120);
  EXPECT_FLOAT_EQ(b->_currSize, b->_sizeRate);
  EXPECT_FLOAT_EQ(balloon->speedMultiplier, b->_sizeRate * 2);
}

TEST_F(BowTest, ABulletInFlightSticksToTheGroundWhereItsCastMeetsIt) {
  ground();
  hold(20);
  BallBullet* b = bow->_bullet.get();
  Balloon* balloon = b->getBalloon();
  glm::vec3 target = bow->transform().position() + glm::vec3(0, -1.05f, 3);
  bow->shootToPosition(target);
  // The aim point is about 3.2 away, half a second at 6.5 a second. The loop stops after 60 frames
  // at the latest, so a miss fails the assertion below instead of hanging.
  for (int i = 0; i < 60 && !b->_hasConnected; ++i) frames(1);
  ASSERT_TRUE(b->_hasConnected);
  EXPECT_NEAR(b->transform().position().y, 0.0f, 0.06f) << "placed where the cast met the ground";
  EXPECT_EQ(gun->_coinsCount, 0) << "the ground pays nothing";
  EXPECT_EQ(balloon->_velocity, glm::vec3(0, 3, 0));
  ConfigurableJoint* j = b->getComponent<ConfigurableJoint>();
  ASSERT_TRUE(j);
  EXPECT_FALSE(j->connectedBody) << "held in place in the world";
  EXPECT_EQ(j->xMotion, ConfigurableJointMotion::Locked);
  EXPECT_EQ(j->angularZMotion, ConfigurableJointMotion::Locked);
  // On landing the balloon is made very light and heavily damped. The last check of this test
  // covers the result: its upward pull must not shift the bullet over 60 frames.
  EXPECT_EQ(balloon->_rigidbody->mass, 0.01f);
  EXPECT_EQ(balloon->_rigidbody->drag, 10.0f);
  EXPECT_EQ(balloon->_rigidbody->angularDrag, 10.0f);
  EXPECT_FALSE(b->gameObject()->findChild("trail")->activeSelf());
  EXPECT_EQ(sounds("audio/arrow_hit"), 1);
  glm::vec3 stuck = b->transform().position();
  frames(60);
  EXPECT_LT(glm::distance(b->transform().position(), stuck), 0.02f) << "it stays put while its balloon pulls";
}

TEST_F(BowTest, ABulletOnAnEnemyPaysACoinLiftsItAndTellsIt) {
  ground();
  SceneObject* e = SceneObject::instantiate(BalloonGun::ENEMY_TEMPLATE, glm::vec3(0, 0, 4), glm::quat(1, 0, 0, 0));
  Killer* k = e->getComponent<Killer>();
  frames(1);
  hold(20);
  BallBullet* b = bow->_bullet.get();
  Balloon* balloon = b->getBalloon();
  // Kept from before the hit, since the enemy's pin weight is worked out from it.
  float mult = balloon->speedMultiplier;
  SceneObject* torso = e->findChild("puppet/torso");
  // Where the flying bullet's cast would meet the torso.
  bow->_bullet = nullptr;
  b->_rigidbody->setIsKinematic(false);
  RaycastHit hit;
  hit.collider = torso->getComponent<Collider>();
  hit.rigidbody = torso->getComponent<Rigidbody>();
  // The point lies 0.2 in front of the torso's centre, on the side facing the bow.
  hit.point = torso->transform().position() + glm::vec3(0, 0, -0.2f);
  b->transform().setPosition(hit.point);
  b->processCollision(hit);
  EXPECT_TRUE(b->_hasConnected);
  EXPECT_EQ(balloon->_velocity, glm::vec3(0, 17, 5));
  EXPECT_EQ(gun->_coinsCount, 1);
  // The coin is stored as well as counted. The default of -1 tells a missing key from a stored 0.
  EXPECT_EQ(GlobalData::intByKey("coins", -1), 1);
  EXPECT_EQ(b->getComponent<ConfigurableJoint>()->connectedBody.get(), hit.rigidbody);
  EXPECT_EQ(k->_mode, Killer::MODE_HIT);
  // The bigger the balloon, the weaker the enemy's pin. Twenty holds give size 1.333 and
  // multiplier 2.667, so the weight is 2 / 2.667 = 0.75. The ragdoll's own pinWeight is a separate
  // value, 0.3 here.
  EXPECT_FLOAT_EQ(k->_pinWeight, 2.0f / mult);
  EXPECT_FLOAT_EQ(e->getComponentInChildren<ActiveRagdoll>()->pinWeight, 0.3f);
  // A second contact reported in the same step is ignored.
  b->processCollision(hit);
  // _hasConnected is already set, so the repeated contact must not pay a second coin.
  EXPECT_EQ(gun->_coinsCount, 1);
  EXPECT_FLOAT_EQ(k->_pinWeight, 2.0f / mult);
  // And the balloon carries the enemy off.
  float y0 = k->head->transform().position().y;
  seconds(2.5f);
  EXPECT_GT(k->head->transform().position().y - y0, 4.0f);
  EXPECT_TRUE(k->isFlyAway());
}

TEST_F(BowTest, AnArrowPopsABalloonOnDotsForACoinAndDropsOnAnythingElse) {
  bow->setArrowMode(1);
  // A balloon on its own to shoot at.
  SceneObject* post = SceneObject::create("post");
  // The balloon is tied to a kinematic post so that its own drive does not carry it away before
  // the arrow arrives.
  post->transform().setPosition({0, 3, 8});
  post->addComponent<Rigidbody>()->isKinematic = true;
  SceneObject* bo = SceneObject::instantiate(BallBullet::BALLOON_TEMPLATE, glm::vec3(0, 3, 8), glm::quat(1, 0, 0, 0));
  bo->getComponent<ConfigurableJoint>()->connectedBody = Ref<Rigidbody>(post->getComponent<Rigidbody>());
  // A Ref, because the pop destroys the balloon and the test has to see that.
  Ref<Balloon> target(bo->getComponent<Balloon>());
  frames(1);
  hold(1);
  BallBullet* arrow = bow->_bullet.get();
  SceneObject* ball = bo->findChild("balloon");
  bow->shootToPosition(ball->transform().position());
  // At 6.5 a second, 90 frames cover 9.75 units, enough for this longer shot.
  for (int i = 0; i < 90 && !arrow->_hasConnected; ++i) frames(1);
  ASSERT_TRUE(arrow->_hasConnected);
  // The hit is noticed within a frame; one more lets the destroyed balloon go before its handle is
  // checked.
  frames(1);
  EXPECT_FALSE(target) << "popped";
  EXPECT_EQ(sounds("audio/balloon_explode"), 1);
  EXPECT_EQ(gun->_coinsCount, 1);
  EXPECT_TRUE(arrow->_rigidbody->useGravity) << "the arrow drops";

  // An arrow into the ground just falls: no coin, no more contact tests.
  ground({0, -0.5f, 0});
  // One hold is enough, since arrows do not inflate. The bow is still in arrow mode, so the new
  // bullet is an arrow too.
  hold(1);
  arrow = bow->_bullet.get();
  bow->shootToPosition(bow->transform().position() + glm::vec3(0, -1, 2));
  for (int i = 0; i < 90 && !arrow->_hasConnected; ++i) frames(1);
  ASSERT_TRUE(arrow->_hasConnected);
  // Still the one coin from the balloon popped above.
  EXPECT_EQ(gun->_coinsCount, 1);
  EXPECT_FALSE(arrow->getComponent<ConfigurableJoint>()) << "arrows do not stick";
  EXPECT_FALSE(arrow->_rigidbody->isKinematic);
  EXPECT_TRUE(arrow->_rigidbody->useGravity);

  // A "dots" object without a balloon only thuds.
  SceneObject* dot = SceneObject::create("dot");
  dot->layer = Layers::nameToLayer("dots");
  dot->addComponent<SphereCollider>();
  hold(1);
  // This arrow is never shot: the contact is passed in by hand, with just the collider filled in.
  arrow = bow->_bullet.get();
  RaycastHit hit;
  hit.collider = dot->getComponent<Collider>();
  // The sound log runs through the whole test, so the thud is measured as a difference from the
  // count so far.
  int thuds = sounds("audio/arrow_hit");
  arrow->processCollision(hit);
  EXPECT_EQ(sounds("audio/arrow_hit"), thuds + 1);
  EXPECT_EQ(gun->_coinsCount, 1);
}

TEST_F(BowTest, ArrowModeBulletsNeverInflate) {
  SceneObject* o = SceneObject::instantiate(Bow::BULLET_TEMPLATE);
  BallBullet* b = o->getComponent<BallBullet>();
  // The mode is set before the first inflation, which would otherwise create the balloon. Size
  // then stays at its starting 1.
  b->setArrowMode(1);
  b->inflectBalloon();
  EXPECT_FALSE(b->getBalloon());
  EXPECT_EQ(b->_currSize, 1.0f);
}

TEST_F(BowTest, AHeldBulletTestsForNoContacts) {
  // The box spans y from 0.4 to 1.4. The bullet is held over it for 30 growing frames and 30 idle
  // ones, and must not connect in either.
  ground({0, 0.9f, 0.9f});  // right under the bow
  hold(30);
  frames(30);
  ASSERT_TRUE(bow->_bullet);
  EXPECT_FALSE(bow->_bullet->_hasConnected);
}

TEST_F(BowTest, TheBallGunLaunchesAtTenWithoutTrailOrSound) {
  SceneObject* g = SceneObject::create("gun");
  g->transform().setPosition({5, 1, 0});
  BallGun* bg = g->addComponent<BallGun>();
  // Shooting while empty must do nothing here as well; the bullet made below is the first.
  bg->shootToPosition({5, 1, 10});  // nothing held
  frames(1);
  bg->inflectTheBullet();
  BallBullet* b = bg->_bullet.get();
  ASSERT_TRUE(b && b->getBalloon());
  EXPECT_EQ(b->transform().position(), g->transform().position());
  frames(2);
  // This gun has no separate emitter to follow: a held bullet stays at the gun's own position.
  EXPECT_LT(glm::distance(b->transform().position(), g->transform().position()), 1e-4f);
  bg->shootToPosition({5, 1, 10});
  // The target is straight ahead at the same height, so the whole launch speed lies along z. It is
  // 10 here, not the 6.5 that the bow gives at level 0.
  EXPECT_LT(glm::distance(b->_rigidbody->velocity(), glm::vec3(0, 0, 10)), 1e-3f);
  EXPECT_FALSE(b->gameObject()->findChild("trail")->activeSelf());
  EXPECT_EQ(sounds("audio/bow_shoot"), 0);
  EXPECT_FALSE(bg->_bullet);
}

}  // namespace
