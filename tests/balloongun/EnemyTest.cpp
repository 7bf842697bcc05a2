// Enemies (hit, recovery, walking, flying away), the cage and the figure's
// contact report.
#include <gtest/gtest.h>

#include "BalloonGunTestKit.h"
#include "balloongun/BallBullet.h"
#include "shared/Balloon.h"
#include "balloongun/CageSensor.h"
#include "balloongun/Killer.h"
#include "balloongun/Me.h"
#include "platform/kits/ActiveRagdoll.h"
#include "platform/kits/RagdollAnimator.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Layers.h"

namespace {

// Checks the enemies of the balloon gun game, the cage that collects them and the figure that
// reports contact, in small scenes built by hand and stepped frame by frame. The helpers go from a
// full template enemy with a ragdoll on a floor, through a bare one with only a head, to a
// kinematic body with two colliders. A test picks the simplest one that has the part it needs.
// Tests often write an enemy's fields directly and then step at least one frame, because the
// components react to the change in their own update.
class EnemyTest : public BalloonGunFixture {
 protected:
  void SetUp() override {
    BalloonGunFixture::SetUp();
    canvas = makeCanvas();
    gun = canvas->addComponent<BalloonGun>();
    // Switched off before any frame runs. The cage test still reads its coin count, so a disabled
    // gun must go on being credited.
    gun->setEnabled(false);
  }
  static SceneObject* box(const char* name, const char* layer, const glm::vec3& at, const glm::vec3& size,
                          bool trigger = false) {
    SceneObject* o = SceneObject::create(name);
    o->layer = Layers::nameToLayer(layer);
    o->transform().setPosition(at);
    BoxCollider* c = o->addComponent<BoxCollider>();
    c->size = size;
    c->isTrigger = trigger;
    return o;
  }
  // The game's enemy on a floor, walking target set.
  Killer* enemyOnFloor(const glm::vec3& at = {0, 0, 5}) {
    box("floor", "ground", {0, -0.5f, 0}, {30, 1, 30});
    target = SceneObject::create("me_point");
    SceneObject* e = SceneObject::instantiate(BalloonGun::ENEMY_TEMPLATE, at, Transform::eulerToQuat({0, 180, 0}));
    Killer* k = e->getComponent<Killer>();
    k->moveTarget = Ref<SceneObject>(target);
    frames(1);
    return k;
  }
  // A bullet whose balloon pulls with `mult`, as the bullet hands itself to a hit enemy.
  BallBullet* bulletWith(float mult) {
    SceneObject* o = SceneObject::instantiate("prefabs/balloongun/bullet");
    BallBullet* b = o->getComponent<BallBullet>();
    // Must come before getBalloon, whose result is used on the next line without a null check.
    b->inflectBalloon();
    b->getBalloon()->speedMultiplier = mult;
    return b;
  }
  // A bare enemy: a Killer with a head and nothing else.
  Killer* bareEnemy(const glm::vec3& at) {
    SceneObject* e = SceneObject::create("bare_enemy");
    e->layer = Layers::nameToLayer("enemy");
    e->transform().setPosition(at);
    SceneObject* head = SceneObject::create("head", e);
    head->transform().setLocalPosition({0, 1.4f, 0});
    Killer* k = e->addComponent<Killer>();
    k->head = Ref<SceneObject>(head);
    return k;
  }
  // An enemy body with two colliders that can be moved into triggers.
  Killer* twoPartEnemy(const glm::vec3& at, const char* layer = "enemy") {
    Killer* k = bareEnemy(at);
    // Kinematic, so gravity does not move it and setPosition alone decides where it is.
    k->gameObject()->addComponent<Rigidbody>()->isKinematic = true;
    // With radius 0.3 the spheres span heights 0.1 to 0.7 and 0.9 to 1.5. They do not touch, so a
    // trigger meets two separate colliders of one enemy.
    for (float y : {0.4f, 1.2f}) {
      SceneObject* p = SceneObject::create("part", k->gameObject());
      p->layer = Layers::nameToLayer(layer);
      p->transform().setLocalPosition({0, y, 0});
      p->addComponent<SphereCollider>()->radius = 0.3f;
    }
    return k;
  }
  SceneObject* canvas = nullptr;
  BalloonGun* gun = nullptr;
  SceneObject* target = nullptr;
};

TEST_F(EnemyTest, EachHitLeavesTheEnemyWeakerWhenItGetsUp) {
  Killer* k = enemyOnFloor();
  ActiveRagdoll* rag = k->_ragdollController.get();
  ASSERT_TRUE(rag);
  k->onHitByBullet(bulletWith(4));
  // The weight kept for getting up, divided by the bullet's multiplier: 2 / 4 = 0.5, and after the
  // second hit 0.5 / 4 = 0.125. The ragdoll itself goes slack at 0.3 meanwhile.
  EXPECT_FLOAT_EQ(k->_pinWeight, 0.5f);
  EXPECT_FLOAT_EQ(rag->pinWeight, 0.3f);
  EXPECT_EQ(k->_mode, Killer::MODE_HIT);
  EXPECT_FLOAT_EQ(k->_waitTime, 2.0f);
  k->onHitByBullet(bulletWith(4));
  EXPECT_FLOAT_EQ(k->_pinWeight, 0.125f);
}

TEST_F(EnemyTest, TwoSecondsAfterAHitItGetsUpWhereItLiesAndTwoMoreLaterWalksAgain) {
  Killer* k = enemyOnFloor();
  ActiveRagdoll* rag = k->_ragdollController.get();
  RagdollAnimator* anim = rag->targetAnimator.get();
  k->setMode(Killer::MODE_WALK);
  frames(10);
  EXPECT_EQ(anim->state(), Killer::STATE_WALK);
  k->onHitByBullet(bulletWith(4));
  // The steps bracket each two-second wait instead of landing on it: 1.9 s is still slack, 2.1 s
  // is getting up, 3.9 s still is, and 4.2 s walks.
  seconds(1.9f);
  EXPECT_FLOAT_EQ(rag->pinWeight, 0.3f) << "slack for the two seconds after the hit";
  EXPECT_EQ(k->_mode, Killer::MODE_HIT);
  EXPECT_EQ(anim->state(), Killer::STATE_WALK);
  seconds(0.2f);
  // The mode returns to walking as soon as the enemy starts to rise; only the animator state shows
  // that it is still getting up.
  EXPECT_EQ(k->_mode, Killer::MODE_WALK);
  EXPECT_EQ(anim->state(), Killer::STATE_GET_UP);
  EXPECT_FLOAT_EQ(rag->pinWeight, 0.5f);
  SceneObject* foot = k->feet.front().get();
  EXPECT_LT(glm::distance(anim->transform().position(), foot->transform().position()), 0.2f)
      << "the skeleton rejoins the body where it lies";
  seconds(1.8f);
  EXPECT_EQ(anim->state(), Killer::STATE_GET_UP) << "still getting up";
  seconds(0.3f);
  EXPECT_EQ(anim->state(), Killer::STATE_WALK);
}

TEST_F(EnemyTest, AWalkingEnemyHeadsForItsTargetAtHalfAUnitASecondFacingIt) {
  Killer* k = enemyOnFloor({2, 0, 6});
  Rigidbody* body = k->_ragdollController->targetBody();
  frames(5);
  EXPECT_LT(glm::length(body->velocity()), 1e-3f) << "idle until told to walk";
  k->setMode(Killer::MODE_WALK);
  frames(1);
  // Off both axes on purpose, to check the direction too: from (2, 0, 6) to the origin is about
  // 6.32 units, which gives roughly (-0.16, 0, -0.47).
  glm::vec3 want = glm::normalize(target->transform().position() - k->transform().position()) * 0.5f;
  EXPECT_LT(glm::distance(body->velocity(), want), 1e-4f);
  EXPECT_FLOAT_EQ(k->_ragdollController->pinWeight, 2.0f);
  glm::vec3 to = glm::normalize(target->transform().position() - k->transform().position());
  EXPECT_GT(glm::dot(k->transform().forward(), to), 0.9999f);
  // The head is measured because it belongs to the ragdoll, while the velocity above is that of
  // the target body. Two seconds at 0.5 should carry it 1 unit.
  glm::vec3 head0 = k->head->transform().position();
  seconds(2);
  glm::vec3 moved = k->head->transform().position() - head0;
  EXPECT_NEAR(glm::length(glm::vec3(moved.x, 0, moved.z)), 1.0f, 0.2f) << "the ragdoll walks along";
  EXPECT_NEAR(k->head->transform().position().y, head0.y, 0.15f) << "upright";
}

TEST_F(EnemyTest, DebrisInTheWayOrNoGroundUnderfootOrNoTargetStopsTheWalk) {
  Killer* k = enemyOnFloor();
  Rigidbody* body = k->_ragdollController->targetBody();
  SceneObject* crate = box("crate", "debris", {0, 0.7f, 2.5f}, {1, 1, 1});  // across the line from the head to the target
  k->setMode(Killer::MODE_WALK);
  frames(3);
  // Leaves out the vertical part, so that settling on the floor does not count as walking.
  auto flat = [](glm::vec3 v) { return glm::length(glm::vec3(v.x, 0, v.z)); };
  EXPECT_LT(flat(body->velocity()), 1e-3f);
  EXPECT_NE(k->_ragdollController->targetAnimator->state(), Killer::STATE_WALK);
  SceneObject::destroyImmediate(crate);
  frames(2);
  EXPECT_GT(flat(body->velocity()), 0.4f);

  // A foot with ground right behind its marker is not standing.
  EXPECT_TRUE(k->isStanding());
  SceneObject* foot = k->feet.front().get();
  // No frame runs between placing the ledge and asking again, so isStanding has to look at the
  // colliders at the moment of the call.
  box("ledge", "ground", foot->transform().position() - foot->transform().forward() * 0.08f,
      {0.05f, 0.05f, 0.05f});
  EXPECT_FALSE(k->isStanding());

  // Without a target a walking enemy just stands.
  Killer* lost = bareEnemy({5, 0, 5});
  lost->setMode(Killer::MODE_WALK);
  frames(3);
  EXPECT_EQ(lost->_mode, Killer::MODE_WALK);
}

TEST_F(EnemyTest, RisingMoreThanFourUnitsIsFlyingAwayEvenDuringAWait) {
  Killer* k = bareEnemy({0, 0, 0});
  // The first frame records the head's height of 1.4 as the origin from which the rise is
  // measured.
  frames(1);
  EXPECT_FLOAT_EQ(k->_originPosition.y, 1.4f);
  // Set by hand, since a bare enemy has no ragdoll to take a hit.
  k->_mode = Killer::MODE_HIT;
  k->_waitTime = 5;
  k->head->transform().setPosition({0, 5.4f, 0});  // exactly 4 up
  frames(1);
  EXPECT_FALSE(k->isFlyAway());
  k->head->transform().setPosition({0, 5.41f, 0});
  frames(1);
  EXPECT_TRUE(k->isFlyAway());
  EXPECT_EQ(k->_mode, Killer::MODE_FLOWN);
  EXPECT_GT(k->_waitTime, 4.0f) << "the wait was still running";
}

TEST_F(EnemyTest, AFlownEnemysSkeletonStopsAndItCanNoLongerWalk) {
  Killer* k = enemyOnFloor();
  k->setMode(Killer::MODE_WALK);
  frames(2);
  k->_flyAway = false;
  // Lowering the recorded origin gives a rise of 10, past the limit of 4, without moving the
  // ragdoll.
  k->_originPosition.y -= 10;  // as if it had been carried high
  frames(1);
  EXPECT_TRUE(k->isFlyAway());
  EXPECT_TRUE(k->_ragdollController->targetBody()->isKinematic);
  k->setMode(Killer::MODE_WALK);
  frames(1);
  EXPECT_EQ(k->_mode, Killer::MODE_WALK) << "only the game changes its mode";
}

TEST_F(EnemyTest, TheCagePaysOnceForEachEnemyThatEntersIt) {
  SceneObject* cageObj = box("cage", "sensor", {0, 0, 10}, {4, 4, 4}, true);
  CageSensor* cage = cageObj->addComponent<CageSensor>();
  Killer* k = twoPartEnemy({0, 0, 0});
  Killer* other = twoPartEnemy({6, 0, 0}, "Default");
  frames(2);
  // The cage spans y -2 to 2 and z 8 to 12. At y -1 the parts sit at -0.6 and 0.2, so both are
  // inside.
  k->transform().setPosition({0, -1, 10});
  other->transform().setPosition({0.5f, -1, 10.5f});
  frames(2);
  EXPECT_TRUE(k->isCatched);
  EXPECT_EQ(cage->count(), 1) << "two colliders, one enemy; a non-enemy layer is ignored";
  EXPECT_FALSE(other->isCatched);
  EXPECT_EQ(gun->_coinsCount, 1);
  // Out and back in makes a second entry, which isCatched must keep from counting.
  k->transform().setPosition({0, 0, 0});
  frames(2);
  k->transform().setPosition({0, -1, 10});
  frames(2);
  EXPECT_EQ(cage->count(), 1);
  EXPECT_EQ(GlobalData::intByKey("coins", -1), 1) << "paid once";
}

TEST_F(EnemyTest, TheFigureReportsOneEnemyThatHasNotFlownAway) {
  SceneObject* figure = box("figure", "player", {0, 1, 0}, {1, 2, 1}, true);
  Me* me = figure->addComponent<Me>();
  int calls = 0;
  me->setCallback([&] { ++calls; });
  Killer* flown = twoPartEnemy({5, 0, 0});
  flown->_flyAway = true;
  Killer* notEnemy = twoPartEnemy({-5, 0, 0}, "debris");
  Killer* walker = twoPartEnemy({0, 0, 5});
  frames(2);
  // The contacts to be ignored come first: the callback is dropped after one call, so after the
  // walker a wrong report would go unnoticed.
  flown->transform().setPosition({0, 0, 0.2f});
  notEnemy->transform().setPosition({0.2f, 0, 0});
  frames(2);
  EXPECT_EQ(calls, 0) << "a flown enemy and a non-enemy are ignored";
  walker->transform().setPosition({0, 0, -0.2f});
  frames(2);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(me->_callback) << "forgotten after the first call";
  walker->transform().setPosition({0, 0, 5});
  frames(2);
  walker->transform().setPosition({0, 0, 0});
  frames(2);
  EXPECT_EQ(calls, 1);
}

}  // namespace
