/*
 * Lets bodies fall, collide, spin and sleep, and checks where they end up and how fast they move.
 * Time advances by frames or seconds where the outcome matters, and by single 0.02 s frames or
 * fixed steps where one physics step is measured. Poses flow both ways: a kinematic body follows
 * its transform, while a dynamic one writes its pose to the transform after a step and teleports
 * when a test sets the transform. Tests that loop over cases clear the engine first, so objects of
 * an earlier case cannot take part.
 */
#include <glm/gtc/quaternion.hpp>

#include "PhysicsTestKit.h"

namespace {

using RigidbodyTest = PhysicsFixture;

TEST_F(RigidbodyTest, BoxFallsAndComesToRestOnTheGround) {
  ground();
  SceneObject* box = dynamicBox("box", {0, 3, 0});
  // Half a second of free fall covers about 1.2 m, from 3 to roughly 1.8. The box lands after
  // about 0.7 s in all, which leaves the remaining time for settling.
  seconds(0.5f);
  EXPECT_LT(box->transform().position().y, 2.0f) << "the box falls";
  seconds(2.5f);
  glm::vec3 p = box->transform().position();
  EXPECT_NEAR(p.y, 0.5f, 0.02f);
  EXPECT_NEAR(p.x, 0.0f, 1e-3f);
  EXPECT_NEAR(p.z, 0.0f, 1e-3f);
  auto* rb = box->getComponent<Rigidbody>();
  EXPECT_LT(glm::length(rb->velocity()), 0.05f);
  // The absolute value lets a box that landed upside down count as level too.
  EXPECT_GT(std::abs(glm::dot(box->transform().up(), glm::vec3(0, 1, 0))), 0.999f);
}

TEST_F(RigidbodyTest, GravityIsPerBodyAndFollowsTheWorldSetting) {
  EXPECT_EQ(Physics::gravity(), glm::vec3(0, -9.81f, 0));
  SceneObject* floating = dynamicBox("floating", {0, 5, 0});
  floating->getComponent<Rigidbody>()->useGravity = false;
  SceneObject* falling = dynamicBox("falling", {3, 5, 0});
  seconds(1);
  EXPECT_FLOAT_EQ(floating->transform().position().y, 5.0f);
  // Free fall for one second, stepped at 0.02 s (semi-implicit Euler).
  EXPECT_NEAR(falling->transform().position().y, 5.0f - 0.5f * 9.81f, 0.15f);
  Physics::setGravity({9.81f, 0, 0});
  glm::vec3 before = falling->transform().position();
  // Clears the fall speed gained in the first second, so what follows comes from the new sideways
  // gravity: 0.5 · 9.81 · 0.5² is about 1.2 m, above the required 1.0.
  falling->getComponent<Rigidbody>()->setVelocity({0, 0, 0});
  seconds(0.5f);
  EXPECT_GT(falling->transform().position().x, before.x + 1.0f);
  EXPECT_FLOAT_EQ(floating->transform().position().x, 0.0f);
}

// A kinematic body waits where it is; switched to dynamic it falls, from rest.
TEST_F(RigidbodyTest, KinematicBodySwitchedToDynamicFalls) {
  for (bool viaSetter : {true, false}) {
    SCOPED_TRACE(viaSetter ? "setter" : "field");
    Engine::instance().clear();
    SceneObject* o = dynamicBox("held", {0, 5, 0});
    auto* rb = o->getComponent<Rigidbody>();
    rb->setIsKinematic(true);
    seconds(1);
    EXPECT_FLOAT_EQ(o->transform().position().y, 5.0f);
    if (viaSetter)
      rb->setIsKinematic(false);
    else
      rb->isKinematic = false;
    // Read before another step runs: no speed may have built up while the body was held. Half a
    // second of falling then gives about 4.9 m/s and a drop of 1.2 m, to about 3.8.
    EXPECT_EQ(rb->velocity(), glm::vec3(0.0f));
    seconds(0.5f);
    EXPECT_LT(o->transform().position().y, 4.0f);
    EXPECT_LT(rb->velocity().y, -3.0f);
  }
}

TEST_F(RigidbodyTest, KinematicBodyFollowsItsTransformAndPushesDynamicOnes) {
  SceneObject* pusher = dynamicBox("pusher", {-3, 0.5f, 0});
  pusher->getComponent<Rigidbody>()->isKinematic = true;
  pusher->getComponent<Rigidbody>()->useGravity = false;
  SceneObject* crate = dynamicBox("crate", {0, 0.5f, 0});
  crate->getComponent<Rigidbody>()->useGravity = false;
  // The last move is i = 59, to -3 + 59 · 0.05 = -0.05. The faces meet when the pusher reaches x =
  // -1, at i = 40; from then on the crate is driven about one box width ahead, to around 0.95.
  for (int i = 0; i < 60; ++i) {
    pusher->transform().setPosition({-3 + i * 0.05f, 0.5f, 0});
    frames(1);
  }
  EXPECT_NEAR(pusher->transform().position().x, -0.05f, 1e-4f)
      << "kinematic poses come from the transform";
  EXPECT_GT(crate->transform().position().x, 0.8f) << "the moving kinematic body pushed the crate";
  // Its velocity comes from the moves: one or two frames' 5 cm per 0.02 s step.
  EXPECT_GE(pusher->getComponent<Rigidbody>()->velocity().x, 2.4f);
  // Frames come 60 to the second and steps 50, so a step may gather one move or two: 0.05 / 0.02 =
  // 2.5 or 0.1 / 0.02 = 5.
  EXPECT_LE(pusher->getComponent<Rigidbody>()->velocity().x, 5.1f);
  // A far jump is a teleport, not a blow.
  pusher->transform().setPosition({-30, 0.5f, 0});
  frames(2);
  EXPECT_EQ(pusher->getComponent<Rigidbody>()->velocity(), glm::vec3(0.0f));
}

// A kinematic body's one-step move up to 2 m and up to a quarter turn is a
// push (it moves with that speed); beyond either it is a teleport and moves
// nothing it meets.
TEST_F(RigidbodyTest, KinematicJumpsBeyondTwoMetresOrAQuarterTurnAreTeleports) {
  // The distance limit applies to the whole shift, not to one axis: 1.5 m on two axes makes
  // sqrt(4.5), about 2.12 m, and so counts as a teleport.
  struct Case {
    const char* what;
    glm::vec3 shift;
    float turnDegrees;
    bool pushes;
  } cases[] = {
      {"1.9 m", {1.9f, 0, 0}, 0, true},
      {"2.1 m", {2.1f, 0, 0}, 0, false},
      {"1.5 m on two axes (2.1 m in all)", {1.5f, 1.5f, 0}, 0, false},
      {"80 degrees", {0, 0, 0}, 80, true},
      {"100 degrees", {0, 0, 0}, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine::instance().clear();
    SceneObject* bar = dynamicBox("bar", {0, 0.5f, 0}, {2, 0.2f, 0.2f});
    Rigidbody* rb = bar->getComponent<Rigidbody>();
    rb->isKinematic = true;
    fixedSteps(2);  // at rest where it was made
    bar->transform().setPosition(glm::vec3(0, 0.5f, 0) + c.shift);
    bar->transform().setEulerAngles({0, c.turnDegrees, 0});
    fixedSteps(1);
    // Adding both lengths lets one check serve shifts and turns. 1.9 m in 0.02 s is 95 m/s, and
    // 80° (1.4 rad) is about 70 rad/s, both far above 10; a teleport must leave the two at exactly
    // zero.
    const float speed = glm::length(rb->velocity()) + glm::length(rb->angularVelocity());
    if (c.pushes)
      EXPECT_GT(speed, 10.0f) << "the move's speed: distance or angle over one 0.02 s step";
    else
      EXPECT_EQ(speed, 0.0f);
  }
}

TEST_F(RigidbodyTest, FrozenRotationKeepsAPushedCapsuleUpright) {
  auto makeCapsule = [](const char* name, float x, int constraints) {
    SceneObject* o = SceneObject::create(name);
    // Half the height of 2, so the capsule stands on the ground from the start.
    o->transform().setPosition({x, 1.0f, 0});
    auto* rb = o->addComponent<Rigidbody>();
    rb->constraints = constraints;
    auto* cap = o->addComponent<CapsuleCollider>();
    cap->radius = 0.25f;
    cap->height = 2.0f;
    return o;
  };
  ground();
  SceneObject* frozen = makeCapsule(
      "frozen", 0, RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ);
  // Ten units away, so neither capsule can fall against the other.
  SceneObject* free = makeCapsule("free", 10, RigidbodyConstraints::None);
  frames(10);
  for (SceneObject* o : {frozen, free}) {
    // Pushed 0.9 above its centre, a body is both shifted and tipped; a push through the centre
    // would cause no turning for the freeze to hold back.
    glm::vec3 top = o->transform().position() + glm::vec3(0, 0.9f, 0);
    o->getComponent<Rigidbody>()->addForceAtPosition({3, 0, 0}, top, ForceMode::Impulse);
  }
  seconds(2);
  EXPECT_GT(glm::dot(frozen->transform().up(), glm::vec3(0, 1, 0)), 0.999f);
  EXPECT_GT(frozen->transform().position().x, 0.3f) << "the push still moved it";
  // A dot product below 0.5 means leaning more than 60° from upright.
  EXPECT_LT(glm::dot(free->transform().up(), glm::vec3(0, 1, 0)), 0.5f)
      << "without the freeze it tips over";
}

TEST_F(RigidbodyTest, FrozenPositionAxesStayPut) {
  SceneObject* o = dynamicBox("rail", {0, 5, 0});
  auto* rb = o->getComponent<Rigidbody>();
  rb->setConstraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezePositionZ);
  // The y and z parts must have no effect, and neither may gravity, while x carries on freely: 2
  // m/s for one second is 2 m.
  rb->setVelocity({2, 3, 4});
  seconds(1);
  glm::vec3 p = o->transform().position();
  EXPECT_FLOAT_EQ(p.y, 5.0f);
  EXPECT_FLOAT_EQ(p.z, 0.0f);
  EXPECT_NEAR(p.x, 2.0f, 0.05f);
}

struct ForceCase {
  ForceMode mode;
  float expectedSpeed;  // after one step, mass 2, value 10
};

TEST_F(RigidbodyTest, ForceModesScaleByMassAndStep) {
  // Force and Impulse divide by the mass, the other two ignore it; Force and Acceleration also
  // scale by the 0.02 s step. A value of 10 on mass 2 therefore gives 0.1, 0.2, 5 and 10 m/s.
  const ForceCase cases[] = {
      {ForceMode::Force, 10.0f / 2 * 0.02f},
      {ForceMode::Acceleration, 10.0f * 0.02f},
      {ForceMode::Impulse, 10.0f / 2},
      {ForceMode::VelocityChange, 10.0f},
  };
  for (const ForceCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Engine::instance().clear();
    // Time carried over from the previous case could change how many steps the 0.02 s frame runs,
    // and the expected speeds hold for exactly one.
    Time::reset();
    SceneObject* o = dynamicBox("b", {0, 0, 0}, {1, 1, 1}, 2.0f);
    auto* rb = o->getComponent<Rigidbody>();
    rb->useGravity = false;
    rb->addForce({10, 0, 0}, c.mode);
    // 1/50 s of frames: exactly one fixed step.
    Engine::instance().frame(0.02f);
    EXPECT_NEAR(rb->velocity().x, c.expectedSpeed, 1e-4f);
    // Continuous forces last one step only.
    Engine::instance().frame(0.02f);
    // A force still acting in the second step would double the speed, from 0.1 to 0.2 in the first
    // case.
    EXPECT_NEAR(rb->velocity().x, c.expectedSpeed, 1e-4f);
  }
}

TEST_F(RigidbodyTest, TorqueAndAngularVelocity) {
  SceneObject* o = dynamicBox("spinner", {0, 0, 0});
  auto* rb = o->getComponent<Rigidbody>();
  rb->useGravity = false;
  // Drag would take away part of the spin before it is read.
  rb->angularDrag = 0;
  rb->addTorque({0, 2, 0}, ForceMode::VelocityChange);
  Engine::instance().frame(0.02f);
  EXPECT_NEAR(rb->angularVelocity().y, 2.0f, 1e-3f);
  // Starts the second measurement from rest. The impulse of 1 is divided by the inertia, 1 / (1/6)
  // = 6 rad/s, whereas VelocityChange above took the 2 as it was.
  rb->setAngularVelocity({0, 0, 0});
  rb->addTorque({0, 0, 1}, ForceMode::Impulse);
  Engine::instance().frame(0.02f);
  // A unit cube of mass 1 has inertia 1/6 about each axis.
  EXPECT_NEAR(rb->angularVelocity().z, 6.0f, 0.05f);
}

// Drag removes 1 / (1 + drag·dt) of the speed each step, as engines define it.
TEST_F(RigidbodyTest, DragSlowsABodyDown) {
  SceneObject* o = dynamicBox("sled", {0, 0, 0});
  auto* rb = o->getComponent<Rigidbody>();
  rb->useGravity = false;
  rb->setDrag(1.0f);
  rb->setVelocity({10, 0, 0});
  // A step multiplies the speed by 1 / (1 + 1 · 0.02) = 1 / 1.02, so 50 steps leave about 3.715. A
  // smooth exponential decay would leave 10 / e, about 3.679, which is outside the tolerance.
  for (int i = 0; i < 50; ++i) Engine::instance().frame(0.02f);
  EXPECT_NEAR(rb->velocity().x, 10.0f * std::pow(1.0f / 1.02f, 50.0f), 0.01f);
}

// A bullet-fast ball crosses a thin wall between two steps unless the body
// asks for continuous detection.
TEST_F(RigidbodyTest, ContinuousDetectionStopsFastBodiesAtThinWalls) {
  const struct {
    CollisionDetectionMode mode;
    bool tunnels;
  } cases[] = {
      {CollisionDetectionMode::Discrete, true},
      {CollisionDetectionMode::Continuous, false},
      {CollisionDetectionMode::ContinuousDynamic, false},
      {CollisionDetectionMode::ContinuousSpeculative, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Engine::instance().clear();
    Time::reset();
    // At 150 m/s a step covers 3 m: the ball is at x = 3, then at 6, while the wall takes up 4.95
    // to 5.05. Comparing poses at the steps alone finds no contact.
    staticBox("wall", {5, 0, 0}, {0.1f, 4, 4});
    SceneObject* b = ball("shot", {0, 0, 0}, 0.1f);
    auto* rb = b->getComponent<Rigidbody>();
    rb->useGravity = false;
    rb->collisionDetectionMode = c.mode;
    rb->setVelocity({150, 0, 0});
    for (int i = 0; i < 10; ++i) Engine::instance().frame(0.02f);
    if (c.tunnels)
      EXPECT_GT(b->transform().position().x, 6.0f);
    else
      EXPECT_LT(b->transform().position().x, 5.0f);
  }
}

TEST_F(RigidbodyTest, TinyAndZeroMassesStillMove) {
  SceneObject* o = dynamicBox("balloon", {0, 0, 0});
  auto* rb = o->getComponent<Rigidbody>();
  rb->useGravity = false;
  // Bullet takes a mass of 0 to mean an immovable body, so the zero must not reach it unchanged.
  // Thirty frames are half a second, in which the body rises 25 · 0.5 = 12.5 m.
  rb->setMass(0);
  rb->setVelocity({0, 25, 10});
  frames(30);
  EXPECT_NEAR(o->transform().position().y, 12.5f, 0.3f);
  EXPECT_FALSE(rb->isKinematic);
}

TEST_F(RigidbodyTest, ChildCollidersFormOneBody) {
  ground();
  SceneObject* body = SceneObject::create("cart");
  body->transform().setPosition({0, 2, 0});
  body->addComponent<Rigidbody>();
  for (float x : {-1.0f, 1.0f}) {
    // The wheels have colliders but no Rigidbody of their own, so their boxes become parts of the
    // cart's body.
    SceneObject* wheel = SceneObject::create(x < 0 ? "left" : "right", body);
    wheel->transform().setLocalPosition({x, 0, 0});
    wheel->addComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
  }
  seconds(3);
  // Resting on both child boxes, level, with its origin 0.25 above the ground.
  EXPECT_NEAR(body->transform().position().y, 0.25f, 0.02f);
  EXPECT_GT(glm::dot(body->transform().up(), glm::vec3(0, 1, 0)), 0.999f);
  // The children keep their places under the body.
  EXPECT_NEAR(body->findChild("left")->transform().localPosition().x, -1.0f, 1e-6f);
  auto* leftCollider = body->findChild("left")->getComponent<BoxCollider>();
  EXPECT_EQ(leftCollider->attachedRigidbody(), body->getComponent<Rigidbody>());
  RaycastHit hit;
  // Straight down onto the left wheel: the hit names the child's own collider together with the
  // parent's rigidbody.
  ASSERT_TRUE(Physics::raycast({-1, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider, leftCollider);
  EXPECT_EQ(hit.rigidbody, body->getComponent<Rigidbody>());
}

TEST_F(RigidbodyTest, ScalingAnObjectScalesItsCollider) {
  ground();
  SceneObject* box = dynamicBox("big", {0, 3, 0});
  // Set after the collider was added. The unit box becomes 2 high, so its centre rests at 1
  // instead of 0.5.
  box->transform().setLocalScale({2, 2, 2});
  seconds(3);
  EXPECT_NEAR(box->transform().position().y, 1.0f, 0.02f);
}

TEST_F(RigidbodyTest, MovePositionOnAKinematicBodyMovesItsTransformAfterTheStep) {
  SceneObject* o = dynamicBox("lift", {0, 0, 0});
  auto* rb = o->getComponent<Rigidbody>();
  rb->isKinematic = true;
  frames(1);
  // The move waits for the next step, so the transform still reads 0 until a frame has run.
  rb->movePosition({0, 2, 0});
  EXPECT_EQ(o->transform().position().y, 0.0f);
  Engine::instance().frame(0.02f);
  EXPECT_FLOAT_EQ(o->transform().position().y, 2.0f);
  EXPECT_FLOAT_EQ(rb->position().y, 2.0f);
}

TEST_F(RigidbodyTest, DynamicBodyTeleportsWhenItsTransformIsSet) {
  ground();
  SceneObject* o = dynamicBox("box", {0, 3, 0});
  seconds(2);
  // The box has landed by now. Setting the transform must carry the body along before a frame
  // runs, as the ray checks, and must also let it fall again from its new height, even after it
  // has come to rest.
  o->transform().setPosition({5, 4, 0});
  RaycastHit hit;
  EXPECT_TRUE(Physics::raycast({5, 10, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.gameObject(), o);
  seconds(2);
  EXPECT_NEAR(o->transform().position().x, 5.0f, 1e-3f);
  EXPECT_NEAR(o->transform().position().y, 0.5f, 0.02f);
}

TEST_F(RigidbodyTest, DeactivatedBodyLeavesTheWorldAndComesBack) {
  ground();
  SceneObject* o = dynamicBox("box", {0, 3, 0});
  frames(1);
  // One frame has hardly moved the box, so a height above 2.9 a second later shows that its fall
  // was suspended. Reactivated, it needs less than the two seconds given to reach the ground.
  o->setActive(false);
  seconds(1);
  EXPECT_GT(o->transform().position().y, 2.9f) << "no simulation while inactive";
  EXPECT_FALSE(Physics::raycast({0, 10, 0}, {0, -1, 0}, 6.0f));
  o->setActive(true);
  seconds(2);
  EXPECT_NEAR(o->transform().position().y, 0.5f, 0.02f);
}

}  // namespace

namespace {

// Write-back passes over bodies that sleep after a step: the step in which
// a heap falls asleep must still have reached every transform.
TEST_F(RigidbodyTest, TransformsHoldTheBodiesPosesWhileAHeapFallsAsleep) {
  ground();
  std::vector<SceneObject*> boxes;
  // Boxes of size 1 set 1.1 apart in height do not overlap at the start, but their sideways
  // offsets are at most 0.7 from one to the next, so they land on one another's edges and can go
  // to sleep at different times.
  for (int i = 0; i < 8; ++i)
    boxes.push_back(dynamicBox("box" + std::to_string(i),
                               {(i % 3) * 0.7f - 0.7f, 0.6f + i * 1.1f, (i % 2) * 0.4f}));
  bool allAsleep = false;
  for (int step = 0; step < 900 && !allAsleep; ++step) {
    fixedSteps(1);
    // Holds until a box is found awake. The loop condition is tested only after the comparisons
    // below, so the step in which the last box falls asleep is still checked; 900 steps of 0.02 s
    // allow 18 s for that.
    allAsleep = true;
    for (SceneObject* b : boxes) {
      auto* rb = b->getComponent<Rigidbody>();
      allAsleep = allAsleep && rb->isSleeping();
      glm::vec3 d = b->transform().position() - rb->position();
      ASSERT_LT(glm::length(d), 1e-5f) << b->name << " at step " << step;
      // A quaternion and its negative describe the same rotation, hence the absolute value.
      ASSERT_GT(std::abs(glm::dot(b->transform().rotation(), rb->rotation())), 1.0f - 1e-5f)
          << b->name << " at step " << step;
    }
  }
  EXPECT_TRUE(allAsleep);
}

}  // namespace
