/*
 * Ties bodies together, or to the world, with ConfigurableJoint and checks where they are after
 * some simulated time. Most tests place the bodies first and then call lockedJoint, since the
 * joint keeps the relative pose it finds. Later steps change the connected body, the limits or the
 * kinematic state while the simulation runs, and the joint has to follow.
 */
#include "PhysicsTestKit.h"

namespace {

class PhysicsJointTest : public PhysicsFixture {
 protected:
  // A null body means that the joint holds to the world. The connected anchor is configured from
  // where the bodies stand, so place and turn them before calling this.
  static ConfigurableJoint* lockedJoint(SceneObject* o, Rigidbody* to) {
    auto* j = o->addComponent<ConfigurableJoint>();
    j->axis = {0, 0, 0};  // as the game sets it: falls back to x
    j->autoConfigureConnectedAnchor = true;
    j->setAllMotions(ConfigurableJointMotion::Locked);
    j->connectedBody = to;
    return j;
  }
};

TEST_F(PhysicsJointTest, LockedJointHoldsABodyToAnotherBody) {
  SceneObject* anchor = dynamicBox("anchor", {0, 5, 0});
  anchor->getComponent<Rigidbody>()->isKinematic = true;
  SceneObject* hanging = dynamicBox("hanging", {0, 3.5f, 0}, {0.5f, 0.5f, 0.5f});
  hanging->transform().setEulerAngles({0, 30, 0});
  ConfigurableJoint* j = lockedJoint(hanging, anchor->getComponent<Rigidbody>());
  seconds(2);
  EXPECT_TRUE(j->isConnected());
  EXPECT_NEAR(glm::distance(hanging->transform().position(), glm::vec3(0, 3.5f, 0)), 0.0f, 0.02f);
  EXPECT_NEAR(hanging->transform().eulerAngles().y, 30.0f, 0.5f) << "rotation is locked too";
  // The hanging body is at y = 3.5 and its holder at 5, so the anchor in the holder's space is 3.5
  // - 5 = -1.5.
  EXPECT_NEAR(glm::length(j->connectedAnchor - glm::vec3(0, -1.5f, 0)), 0.0f, 1e-4f)
      << "the connected anchor was configured in the anchor body's space";
  // The holder moves: the held body comes along, keeping its offset.
  for (int i = 1; i <= 60; ++i) {
    // Sixty steps of 0.05 carry the holder 3 along x. With a frame after each, the held body
    // follows a steady motion instead of one large jump.
    anchor->transform().setPosition({i * 0.05f, 5, 0});
    frames(1);
  }
  seconds(1);
  EXPECT_NEAR(glm::distance(hanging->transform().position(), glm::vec3(3, 3.5f, 0)), 0.0f, 0.03f);
}

TEST_F(PhysicsJointTest, LockedJointWithoutABodyHoldsToTheWorld) {
  SceneObject* o = dynamicBox("pinned", {2, 4, 1});
  ConfigurableJoint* j = lockedJoint(o, nullptr);
  // A push the joint has to absorb: free, the body would be 10 away after two seconds.
  o->getComponent<Rigidbody>()->setVelocity({0, 0, 5});
  seconds(2);
  EXPECT_TRUE(j->isConnected());
  EXPECT_NEAR(glm::distance(o->transform().position(), glm::vec3(2, 4, 1)), 0.0f, 0.02f);
  EXPECT_NEAR(glm::length(j->connectedAnchor - glm::vec3(2, 4, 1)), 0.0f, 1e-4f) << "world anchor";
}

TEST_F(PhysicsJointTest, JointsAreReconnectedAndDestroyedAtRunTime) {
  SceneObject* held = dynamicBox("held", {0, 4, 0}, {0.5f, 0.5f, 0.5f});
  ConfigurableJoint* j = lockedJoint(held, nullptr);
  seconds(1);
  EXPECT_NEAR(held->transform().position().y, 4.0f, 0.02f);
  // Connected instead to a body that falls: they fall together, 1 apart.
  SceneObject* weight = dynamicBox("weight", {3, 4, 0}, {0.5f, 0.5f, 0.5f}, 5.0f);
  frames(1);
  j->connectedBody = weight->getComponent<Rigidbody>();
  seconds(0.5f);
  // Half a second of free fall is about 1.2, from 4 to 2.8, so the old hold on the world must be
  // gone.
  EXPECT_LT(held->transform().position().y, 3.0f);
  EXPECT_NEAR(glm::distance(held->transform().position(), weight->transform().position()), 3.0f,
              0.03f);
  // The connected body goes away: the joint holds to the world where it is.
  SceneObject::destroy(weight);
  frames(1);
  // Read after the frame in which the weight is destroyed, as the held body is to stay where it
  // was then and not return to its first place.
  float y = held->transform().position().y;
  seconds(0.5f);
  EXPECT_NEAR(held->transform().position().y, y, 0.05f);
  // Destroyed: the body is free and falls.
  SceneObject::destroyImmediate(j);
  // Starting from rest the body falls about 1.2 in this time, well past the 0.8 asked for.
  seconds(0.5f);
  EXPECT_LT(held->transform().position().y, y - 0.8f);
}

TEST_F(PhysicsJointTest, BodySwitchedFromKinematicKeepsItsJoint) {
  SceneObject* bullet = dynamicBox("bullet", {0, 2, 0}, {0.2f, 0.2f, 0.2f});
  auto* rb = bullet->getComponent<Rigidbody>();
  rb->isKinematic = true;
  SceneObject* balloon = ball("balloon", {0, 3, 0}, 0.3f);
  balloon->getComponent<Rigidbody>()->useGravity = false;
  // Joined while the bullet is kinematic. Making it dynamic later must not drop the joint or reset
  // its pose.
  lockedJoint(balloon, rb);
  seconds(0.5f);
  rb->setIsKinematic(false);
  rb->setVelocity({0, 0, 4});
  seconds(0.5f);
  // The pair moves as one rigid piece: same distance, same relative turn.
  EXPECT_NEAR(glm::distance(balloon->transform().position(), bullet->transform().position()), 1.0f,
              0.02f);
  glm::quat rel = glm::inverse(bullet->transform().rotation()) * balloon->transform().rotation();
  // The w of a rotation is the cosine of half its angle, so 0.9995 allows a turn of about 3.6
  // degrees. The absolute value is needed because q and -q are the same rotation.
  EXPECT_GT(std::abs(rel.w), 0.9995f);
  EXPECT_GT(bullet->transform().position().z, 1.0f);
}

TEST_F(PhysicsJointTest, LimitedAndFreeMotions) {
  SceneObject* o = dynamicBox("slider", {0, 5, 0});
  auto* j = o->addComponent<ConfigurableJoint>();
  j->setAllMotions(ConfigurableJointMotion::Locked);
  // The limit is the distance allowed from the starting height: 5 - 0.5 = 4.5 at first, and 5 -
  // 1.5 = 3.5 once it is loosened.
  j->yMotion = ConfigurableJointMotion::Limited;
  j->linearLimit = 0.5f;
  j->xMotion = ConfigurableJointMotion::Free;
  o->getComponent<Rigidbody>()->setVelocity({1, 0, 0});
  seconds(1);
  glm::vec3 p = o->transform().position();
  EXPECT_NEAR(p.y, 4.5f, 0.03f) << "falls to the limit";
  EXPECT_NEAR(p.x, 1.0f, 0.05f) << "x is free";
  EXPECT_NEAR(p.z, 0.0f, 0.01f);
  // Loosened at run time without reconnecting.
  j->linearLimit = 1.5f;
  seconds(1);
  EXPECT_NEAR(o->transform().position().y, 3.5f, 0.03f);
}

TEST_F(PhysicsJointTest, JointWithoutARigidbodyLogsOnceAndHoldsNothing) {
  LogCapture log;
  SceneObject* o = staticBox("wall", {0, 0, 0}, {1, 1, 1});
  o->addComponent<ConfigurableJoint>();
  // Several frames, to show that the message is not repeated on each of them.
  frames(5);
  EXPECT_EQ(log.count("ConfigurableJoint on \"wall\" has no Rigidbody"), 1);
}

}  // namespace
