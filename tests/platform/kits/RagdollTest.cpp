// The active ragdoll: bodies pulled to an animated skeleton by the pin weight.
#include <gtest/gtest.h>

#include "SceneFixture.h"

#include "platform/base/Time.h"
#include "platform/kits/ActiveRagdoll.h"
#include "platform/kits/RagdollAnimator.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Layers.h"
#include "platform/scene/SceneObject.h"

namespace {

// A two-body rig built in code: a pelvis and a leg jointed to it, and a
// skeleton (hips, leg) with a marker for each body. The feet are on the
// ground at y = 0.
class RagdollTest : public SceneFixture {
 protected:
  // Builds the skeleton and the bodies so that they coincide at the start. The leg marker lies at
  // (-0.12, 1.0 - 0.05 - 0.45, 0) = (-0.12, 0.5, 0), just where the leg body is placed, so both
  // errors begin at zero.
  void SetUp() override {
    SceneFixture::SetUp();
    SceneObject* floor = SceneObject::create("floor");
    floor->layer = Layers::nameToLayer("ground");
    // The box is 1 thick and centred at -0.5, which puts its top at y = 0.
    floor->transform().setPosition({0, -0.5f, 0});
    floor->addComponent<BoxCollider>()->size = {40, 1, 40};

    SceneObject* rig = SceneObject::create("rig");
    animated = SceneObject::create("animated", rig);
    Rigidbody* rootBody = animated->addComponent<Rigidbody>();
    // The skeleton's root has no collider and no gravity, so physics alone neither holds it up nor
    // pulls it down.
    rootBody->useGravity = false;
    rootBody->constraints = RigidbodyConstraints::FreezeRotation;
    SceneObject* hips = SceneObject::create("hips", animated);
    hips->transform().setLocalPosition({0, 1.0f, 0});
    SceneObject* hipsMarker = SceneObject::create("hips_t", hips);
    SceneObject* leg = SceneObject::create("leg_l", hips);
    leg->transform().setLocalPosition({-0.12f, -0.05f, 0});
    SceneObject* legMarker = SceneObject::create("leg_t", leg);
    legMarker->transform().setLocalPosition({0, -0.45f, 0});
    anim = animated->addComponent<RagdollAnimator>();
    anim->hips = Ref<SceneObject>(hips);
    anim->legL = Ref<SceneObject>(leg);

    SceneObject* puppet = SceneObject::create("puppet", rig);
    pelvis = SceneObject::create("pelvis", puppet);
    pelvis->layer = Layers::nameToLayer("enemy");
    pelvis->transform().setPosition({0, 1.0f, 0});
    pelvis->addComponent<Rigidbody>()->mass = 0.4f;
    pelvis->addComponent<BoxCollider>()->size = {0.4f, 0.2f, 0.25f};
    legBody = SceneObject::create("leg", puppet);
    legBody->layer = Layers::nameToLayer("enemy");
    legBody->transform().setPosition({-0.12f, 0.5f, 0});
    legBody->addComponent<Rigidbody>()->mass = 0.15f;
    auto* cap = legBody->addComponent<CapsuleCollider>();
    cap->radius = 0.08f;
    cap->height = 0.85f;
    auto* j = legBody->addComponent<ConfigurableJoint>();
    j->connectedBody = Ref<Rigidbody>(pelvis->getComponent<Rigidbody>());
    // In the leg's own frame, so the joint sits at y = 0.5 + 0.45 = 0.95, the height of the
    // skeleton's leg bone.
    j->anchor = {0, 0.45f, 0};
    // Locking the three linear axes keeps the leg attached at the anchor; it can only turn, within
    // the angle limits below.
    j->xMotion = j->yMotion = j->zMotion = ConfigurableJointMotion::Locked;
    j->angularXMotion = j->angularYMotion = j->angularZMotion = ConfigurableJointMotion::Limited;
    j->lowAngularXLimit = -60;
    j->highAngularXLimit = 40;
    j->angularYLimit = 10;
    j->angularZLimit = 20;

    rag = puppet->addComponent<ActiveRagdoll>();
    rag->targetAnimator = Ref<RagdollAnimator>(anim);
    // Bodies and targets pair up by index: 0 is the pelvis with the hips marker, 1 the leg with
    // its own marker. Changing the order of one list alone would pull bodies to the wrong markers.
    rag->bodies = {Ref<Rigidbody>(pelvis->getComponent<Rigidbody>()), Ref<Rigidbody>(legBody->getComponent<Rigidbody>())};
    rag->targets = {Ref<SceneObject>(hipsMarker), Ref<SceneObject>(legMarker)};
    // Runs one frame on the complete rig, so each test starts after a first update.
    frames(1);
  }
  // How far body i is from its marker, in world space.
  float error(int i) const {
    return glm::distance(rag->bodies[i]->transform().position(), rag->targets[i]->transform().position());
  }
  bool allKinematic() const {
    for (auto& b : rag->bodies)
      if (!b->isKinematic) return false;
    return true;
  }

  SceneObject* animated = nullptr;
  SceneObject* pelvis = nullptr;
  SceneObject* legBody = nullptr;
  RagdollAnimator* anim = nullptr;
  ActiveRagdoll* rag = nullptr;
};

// The argument of pinShare is the distance between body and target. The share must rise strictly
// up to weight 2, stay flat beyond it, and drop to half at a distance of pinFalloff.
TEST_F(RagdollTest, ThePullGrowsWithThePinWeightAndFadesWithDistance) {
  rag->pinWeight = 0;
  EXPECT_EQ(rag->pinShare(0), 0.0f);
  EXPECT_EQ(rag->muscleShare(), 0.0f);
  float prev = 0;
  for (float w : {0.3f, 0.5f, 1.0f, 2.0f}) {
    rag->pinWeight = w;
    EXPECT_GT(rag->pinShare(0), prev) << w;
    prev = rag->pinShare(0);
  }
  rag->pinWeight = 4;
  EXPECT_EQ(rag->pinShare(0), prev) << "2 is already full strength";
  EXPECT_FLOAT_EQ(rag->pinShare(0), rag->pinStrength);
  EXPECT_LT(rag->pinShare(1.0f), rag->pinShare(0.2f));
  EXPECT_FLOAT_EQ(rag->pinShare(rag->pinFalloff), rag->pinShare(0) / 2);
}

// The state is left at 0, which is idle, and the pin weight at its default. Resting shows as every
// body being kinematic.
TEST_F(RagdollTest, AnIdleSkeletonAtFullPinHoldsTheBodiesRestingOnIt) {
  frames(30);
  EXPECT_TRUE(rag->resting());
  EXPECT_TRUE(allKinematic());
  EXPECT_LT(error(0), 0.005f) << "at most a frame behind its breathing skeleton";
  EXPECT_LT(error(1), 0.005f);
}

TEST_F(RagdollTest, AtFullPinTheBodiesWalkAlongWithTheSkeleton) {
  anim->setInteger("state", RagdollAnimator::kWalk);
  animated->getComponent<Rigidbody>()->setVelocity({0, 0, 0.5f});
  // Gives the new state two frames to take the bodies out of rest before that is checked.
  frames(2);
  EXPECT_FALSE(rag->resting());
  EXPECT_FALSE(allKinematic());
  float worst = 0;
  for (int f = 0; f < 120; ++f) {
    frames(1);
    // Set again after each frame, so the walk keeps its speed whatever the frame did to it. At 60
    // frames a second, 120 frames at 0.5 cover 1 unit.
    animated->getComponent<Rigidbody>()->setVelocity({0, 0, 0.5f});
    // Keeps the worst error of the whole walk, so a brief lag fails the test even if the bodies
    // catch up by the end.
    worst = std::max({worst, error(0), error(1)});
  }
  EXPECT_NEAR(animated->transform().position().z, 1.0f, 0.1f);
  EXPECT_LT(worst, 0.15f) << "firm enough to walk";
  EXPECT_NEAR(pelvis->transform().position().z, 1.0f, 0.1f);
}

TEST_F(RagdollTest, AtPinZeroTheBodyCollapsesWhileTheSkeletonStands) {
  anim->setInteger("state", RagdollAnimator::kWalk);  // not idle: no resting
  rag->pinWeight = 0;
  frames(120);
  EXPECT_LT(pelvis->transform().position().y, 0.45f) << "limp: it falls";
  // The target must stay up, or the fall could be the skeleton's own rather than the lost pull.
  EXPECT_NEAR(rag->targets[0]->transform().position().y, 1.0f, 0.1f);
}

TEST_F(RagdollTest, ALimpBodyAtRestOnTheGroundSleepsUntilItIsPulledAgain) {
  anim->setInteger("state", RagdollAnimator::kWalk);
  rag->pinWeight = 0;
  // Allows up to ten seconds for the fall and stops at the first settled frame.
  for (int i = 0; i < 600 && !rag->settled(); ++i) frames(1);
  ASSERT_TRUE(rag->settled());
  EXPECT_TRUE(allKinematic());
  glm::vec3 lying = pelvis->transform().position();
  frames(30);
  // Exact equality is meant: a sleeping body must not drift at all.
  EXPECT_EQ(pelvis->transform().position(), lying);
  // Pinned again, it wakes and gets back up to its skeleton.
  anim->setInteger("state", RagdollAnimator::kGetUp);
  rag->pinWeight = 2;
  frames(2);
  EXPECT_FALSE(rag->settled());
  EXPECT_FALSE(allKinematic());
  frames(180);
  EXPECT_LT(error(0), 0.15f);
}

TEST_F(RagdollTest, TheSkeletonRootKeepsToTheGroundBelowIt) {
  // A step up ahead and nothing beyond it.
  Engine::instance().roots().front()->getComponent<BoxCollider>()->size = {4, 1, 10};
  // The floor now ends at z = 5. The step covers z = 2 to 5 with its top at 0.2 + 0.2 = 0.4, so
  // both end together and nothing lies beyond them.
  SceneObject* step = SceneObject::create("step");
  step->layer = Layers::nameToLayer("ground");
  step->transform().setPosition({0, 0.2f, 3.5f});
  step->addComponent<BoxCollider>()->size = {4, 0.4f, 3};
  anim->setInteger("state", RagdollAnimator::kWalk);
  Rigidbody* root = animated->getComponent<Rigidbody>();
  for (int f = 0; f < 60 * 7; ++f) {
    // Only the forward speed is forced. Keeping the current y speed lets the root climb the step
    // and fall past the end.
    root->setVelocity(glm::vec3(0, root->velocity().y, 1.0f));
    frames(1);
    float z = animated->transform().position().z;
    // Height is checked half a unit inside the step's ends, away from the climb at z = 2 and the
    // drop at z = 5.
    if (z > 2.5f && z < 4.5f) {
      EXPECT_NEAR(animated->transform().position().y, 0.4f, 0.12f) << z;
    }
  }
  EXPECT_LT(animated->transform().position().y, -1.0f) << "past the floor's end it falls";
}

TEST_F(RagdollTest, ARagdollFallenOutOfTheWorldStopsSimulating) {
  rag->killY = -5;
  anim->setInteger("state", RagdollAnimator::kWalk);
  rag->pinWeight = 0;
  Engine::instance().roots().front()->setActive(false);  // the floor goes
  frames(2);
  // The bodies must be simulating at first, or the wait below would end at once and prove nothing
  // about killY.
  ASSERT_FALSE(allKinematic());
  for (int i = 0; i < 300 && !allKinematic(); ++i) frames(1);
  EXPECT_TRUE(allKinematic());
  EXPECT_LT(pelvis->transform().position().y, -5.0f);
}

// ---------------------------------------------------------------------------
// The skeleton's animation controller

TEST_F(RagdollTest, TheAnimatorKeepsIntegerParameters) {
  EXPECT_EQ(anim->getInteger("state"), 0);
  // A parameter that was not set reads as 0 instead of failing.
  EXPECT_EQ(anim->getInteger("missing"), 0);
  anim->setInteger("state", 5);
  anim->setInteger("other", -3);
  EXPECT_EQ(anim->state(), 5);
  EXPECT_EQ(anim->getInteger("other"), -3);
}

// Each arm swings against the leg on its side, scaled by armSwing / legSwing. With swings of 15
// and 30, a left leg at 20 degrees would put the left arm at -10.
TEST_F(RagdollTest, WalkingSwingsTheLegsAndArmsInOpposition) {
  anim->setInteger("state", RagdollAnimator::kWalk);
  frames(30);
  float swing = 0;
  // The 48 frames must include a peak of the stride, since the largest angle seen has to come
  // within 2 degrees of legSwing.
  for (int f = 0; f < 48; ++f) {
    frames(1);
    const auto& p = anim->pose();
    EXPECT_FLOAT_EQ(p[RagdollAnimator::LegL].x, -p[RagdollAnimator::LegR].x);
    EXPECT_FLOAT_EQ(p[RagdollAnimator::ArmL].x, -p[RagdollAnimator::LegL].x * anim->armSwing / anim->legSwing);
    swing = std::max(swing, std::abs(p[RagdollAnimator::LegL].x));
  }
  EXPECT_NEAR(swing, anim->legSwing, 2.0f);
  // The bone itself turns by the pose.
  glm::vec3 e = Transform::quatToEuler(anim->legL->transform().localRotation());
  float want = anim->pose()[RagdollAnimator::LegL].x;
  // The remainder folds the difference into -180 to 180, so Euler angles a full turn apart, such
  // as 350 and -10, count as equal.
  EXPECT_NEAR(std::remainder(e.x - want, 360.0f), 0.0f, 0.01f);
}

TEST_F(RagdollTest, GettingUpRisesFromACrouchToStanding) {
  anim->setInteger("state", RagdollAnimator::kGetUp);
  frames(15);  // past the cross-fade
  EXPECT_GT(anim->hipsDrop(), 0.3f);
  EXPECT_LT(anim->pose()[RagdollAnimator::LegL].x, -40.0f);
  // The drop is taken off the standing height of 1.0, so a drop of 0.3 would put the hips at 0.7.
  EXPECT_NEAR(anim->hips->transform().localPosition().y, 1.0f - anim->hipsDrop(), 1e-5f);
  frames(60);
  EXPECT_NEAR(anim->hipsDrop(), 0.0f, 1e-3f);
  EXPECT_NEAR(anim->pose()[RagdollAnimator::LegL].x, 0.0f, 0.05f);
}

TEST_F(RagdollTest, AnUnknownStateHoldsTheIdlePose) {
  frames(20);
  // A copy, so the frames run after the state change cannot alter what is compared.
  auto idle = anim->pose();
  anim->setInteger("state", 3);
  frames(20);
  for (int i = 0; i < RagdollAnimator::BoneCount; ++i)
    EXPECT_NEAR(anim->pose()[i].z, idle[i].z, 1e-4f) << i;
  EXPECT_NEAR(anim->pose()[RagdollAnimator::LegL].x, 0.0f, 1e-4f);
}

}  // namespace
