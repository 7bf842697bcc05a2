/*
 * Tests how AnimatorUpdate picks the animator's "state" integer from a character's movement, tilt
 * and ground contact, and how it switches the character to a ragdoll. The fixture builds a
 * character with a body, a collider and a two-limb skeleton, and activates it only after the
 * driver has its animator. State tests make the body kinematic and move the transform by hand, so
 * the speed is known exactly; runTo needs the body free, since it moves it by velocity. Results
 * are read from the animator or the bodies after frames have run.
 */
#include <gtest/gtest.h>

#include "../SceneFixture.h"
#include "camera/AnimatorUpdate.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Animator.h"
#include "platform/scene/SceneObject.h"

namespace {

// A character on a ground box: its own body and collider, an animator
// child with two limbs that carry bodies and colliders of their own.
class AnimatorUpdateTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    SceneObject* g = SceneObject::create("ground");
    g->transform().setPosition({0, -0.5f, 0});
    // The box is 1 unit high and centred at -0.5, so the ground's top is at y = 0.
    g->transform().setLocalScale({100, 1, 100});
    g->addComponent<BoxCollider>();
    ch = SceneObject::create("character");
    ch->setActive(false);  // comes to life once its parts are set
    body = ch->addComponent<Rigidbody>();
    // Physics cannot tip the character over, so it tilts only where a test turns it.
    body->constraints = RigidbodyConstraints::FreezeRotation;
    own = ch->addComponent<BoxCollider>();
    // The raised centre puts the bottom of the box at the character's own position, so at y = 0 it
    // stands on the ground.
    own->center = {0, 0.5f, 0};
    SceneObject* skel = SceneObject::create("skeleton", ch);
    anim = skel->addComponent<Animator>();
    for (int i = 0; i < 2; ++i) {
      SceneObject* limb = SceneObject::create("limb", skel);
      limb->transform().setLocalPosition({static_cast<float>(i), 1, 0});
      limbBodies.push_back(limb->addComponent<Rigidbody>());
      limbColliders.push_back(limb->addComponent<BoxCollider>());
    }
    driver = ch->addComponent<AnimatorUpdate>();
    driver->animator = anim;
    ch->setActive(true);
    frames(1);
  }
  // The speed is the step times 60, so 0.1 a frame is 6 units a second. Several frames are run so
  // that the state can settle before it is read.
  int stateAfterMoving(glm::vec3 step, int n = 10) {
    for (int i = 0; i < n; ++i) {
      ch->transform().setPosition(ch->transform().position() + step);
      frames(1);
    }
    return anim->getInteger("state");
  }
  SceneObject* ch = nullptr;
  Rigidbody* body = nullptr;
  BoxCollider* own = nullptr;
  Animator* anim = nullptr;
  AnimatorUpdate* driver = nullptr;
  std::vector<Rigidbody*> limbBodies;
  std::vector<BoxCollider*> limbColliders;
};

TEST_F(AnimatorUpdateTest, TheStateFollowsMovementTiltAndGround) {
  body->setIsKinematic(true);  // moved by hand below
  EXPECT_EQ(stateAfterMoving({0, 0, 0}), AnimatorUpdate::STATE_IDLE);
  // This changes which state standing still gives; the next line shows that movement still takes
  // precedence.
  driver->aimIdle();
  EXPECT_EQ(stateAfterMoving({0, 0, 0}), AnimatorUpdate::STATE_AIM_IDLE);
  EXPECT_EQ(stateAfterMoving({0.1f, 0, 0}), AnimatorUpdate::STATE_RUN);
  driver->walk();
  EXPECT_EQ(stateAfterMoving({0.5f / 60, 0, 0}), AnimatorUpdate::STATE_WALK) << "0.5 units a second upright";
  ch->transform().setEulerAngles({0, 0, 20});
  EXPECT_EQ(stateAfterMoving({0.1f, 0, 0}), AnimatorUpdate::STATE_AIR) << "moving while tilted";
  ch->transform().setEulerAngles({0, 0, 0});
  // The kinematic body hovers at y = 3 without falling, so missing ground is the one reason for
  // the air state.
  ch->transform().setPosition({0, 3, 0});
  EXPECT_EQ(stateAfterMoving({0, 0, 0}), AnimatorUpdate::STATE_AIR) << "nothing below";
  const int last = driver->_lastState;
  // A forced state goes straight to the animator and leaves _lastState as it was.
  driver->forceState = 3;
  EXPECT_EQ(stateAfterMoving({0, 0, 0}), 3);
  EXPECT_EQ(driver->_lastState, last);
}

TEST_F(AnimatorUpdateTest, OneShotsHoldTheirStateForASecondAndRunToArrivesOnce) {
  body->setIsKinematic(true);
  driver->attack();
  // 30 frames are 0.5 s, inside the second an attack lasts; 40 more make about 1.17 s, past its
  // end. The dance is still on after 1.5 s because it has no such limit.
  frames(30);
  EXPECT_EQ(anim->getInteger("state"), AnimatorUpdate::STATE_ATTACK);
  frames(40);
  EXPECT_EQ(anim->getInteger("state"), AnimatorUpdate::STATE_IDLE);
  driver->dance();
  frames(90);
  EXPECT_EQ(anim->getInteger("state"), AnimatorUpdate::STATE_DANCE) << "until crouchIdle";
  driver->crouchIdle();
  frames(2);
  EXPECT_EQ(anim->getInteger("state"), AnimatorUpdate::STATE_CROUCH_IDLE);

  body->setIsKinematic(false);
  ch->transform().setPosition({0, 0.01f, 0});
  int arrivals = 0;
  // 5 units at 2 a second take about 2.5 s, or 150 frames. The checks come at frame 60, in
  // mid-run, and at frame 180, after arrival, when a repeated callback would show in the count.
  driver->runTo({5, 0, 0}, [&] { ++arrivals; }, 2);
  frames(60);
  EXPECT_NEAR(body->velocity().x, 2, 0.05f);
  frames(120);
  EXPECT_EQ(arrivals, 1);
  EXPECT_NEAR(body->velocity().x, 0, 1e-4f);
  EXPECT_NEAR(ch->transform().position().x, 5, 0.15f);
}

TEST_F(AnimatorUpdateTest, RagdollSwitchesBodiesCollidersAndTheAnimator) {
  // Created animated: limbs held, the character's own body free.
  EXPECT_FALSE(driver->_isRagdoll);
  EXPECT_FALSE(body->isKinematic);
  for (Rigidbody* b : limbBodies) EXPECT_TRUE(b->isKinematic);
  for (BoxCollider* c : limbColliders) EXPECT_FALSE(c->enabled());
  EXPECT_TRUE(own->enabled());
  EXPECT_TRUE(anim->enabled());
  driver->setEnableRagdoll(true);
  EXPECT_TRUE(body->isKinematic);
  for (Rigidbody* b : limbBodies) EXPECT_FALSE(b->isKinematic);
  for (BoxCollider* c : limbColliders) EXPECT_TRUE(c->enabled());
  EXPECT_FALSE(own->enabled());
  EXPECT_FALSE(anim->enabled());
  // Thrown only after the switch, because the limbs must be dynamic to take a velocity. It is read
  // before any frame, so gravity has not changed it.
  driver->throwTo({0, 3, 0});
  for (Rigidbody* b : limbBodies) EXPECT_NEAR(b->velocity().y, 3, 1e-4f);
}

}  // namespace
