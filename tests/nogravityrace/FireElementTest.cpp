#include <gtest/gtest.h>

#include <cmath>

#include "SceneFixture.h"
#include "nogravityrace/AstronautMan.h"
#include "nogravityrace/FireElement.h"
#include "nogravityrace/SmokeTrigger.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Layers.h"
#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

namespace {

class FireElementTest : public SceneFixture {
 protected:
  // A fire with flames on a child; `kinematic` false makes it a free one.
  FireElement* makeFire(float life, int maxParticles, bool kinematic = true, const glm::vec3& at = {0, 0, 0}) {
    SceneObject* root = SceneObject::create("fire");
    // The root stays inactive while it is put together, so the fields set below and whatever a
    // test adds before light() are in place when the fire is switched on.
    root->setActive(false);
    root->tag = "fire";
    root->transform().setPosition(at);
    SceneObject* flames = SceneObject::create("flames", root);
    auto* ps = flames->addComponent<ParticleSystem>();
    ps->maxParticles = maxParticles;
    auto* fire = root->addComponent<FireElement>();
    fire->life = life;
    fire->isKinematic = kinematic;
    // light() acts on the fire made last, and tests hang extra children on it before that.
    pending = root;
    return fire;
  }
  void light() {
    pending->setActive(true);
    frames(1);
  }
  static int limit(const FireElement* f) { return f->_particleSystem->maxParticles; }

  SceneObject* pending = nullptr;
};

struct ThinCase {
  float life;
  int maxParticles;
  std::vector<int> limits;  // after hit 1, 2, ...
};

class FireThinningTest : public FireElementTest, public ::testing::WithParamInterface<ThinCase> {};

TEST_P(FireThinningTest, EachHitTakesOneLifeAndTheFlamesFollowLifeOverAHundred) {
  const ThinCase& c = GetParam();
  FireElement* fire = makeFire(c.life, c.maxParticles);
  light();
  // Later limits are worked out from this remembered starting value, not from the current limit:
  // 200 goes to 198 and then 196, where a share of a share would give 194 at the second hit.
  EXPECT_EQ(fire->_maxParticles, static_cast<float>(c.maxParticles));
  for (size_t i = 0; i < c.limits.size(); ++i) {
    fire->onCollisionWithSmoke();
    EXPECT_EQ(limit(fire), c.limits[i]) << "after hit " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Lives, FireThinningTest,
                         ::testing::Values(ThinCase{100, 200, {198, 196, 194}},
                                           // The divisor is 100 whatever the life: the first hit of a 30 fire leaves 29 %.
                                           ThinCase{30, 100, {29, 28, 27}},
                                           ThinCase{45, 60, {26, 25, 25}},
                                           // A tougher fire keeps the content's limit until its life is under 100.
                                           ThinCase{102, 50, {50, 50, 49}}));

TEST_F(FireElementTest, AFixedFireGoesOutWholeAtItsLastLife) {
  FireElement* fire = makeFire(100, 200);
  light();
  for (int i = 0; i < 99; ++i) fire->onCollisionWithSmoke();
  EXPECT_TRUE(fire->gameObject()->activeSelf());
  // One life left of 100 gives 200 * 1 / 100 = 2 particles, so the flames are still there just
  // before the last hit.
  EXPECT_EQ(limit(fire), 2);
  fire->onCollisionWithSmoke();
  EXPECT_FLOAT_EQ(fire->life, 0);
  EXPECT_FALSE(fire->gameObject()->activeSelf()) << "the whole fire hides";
}

TEST_F(FireElementTest, ADefaultFireGoesOutAtTheThirtiethHit) {
  FireElement* fire = makeFire(30, 100);
  light();
  for (int i = 0; i < 29; ++i) fire->onCollisionWithSmoke();
  EXPECT_TRUE(fire->gameObject()->activeSelf());
  fire->onCollisionWithSmoke();
  EXPECT_FALSE(fire->gameObject()->activeSelf());
}

TEST_F(FireElementTest, HitsOnAFireAlreadyOutLeaveNoFlamesRatherThanANegativeLimit) {
  FireElement* fire = makeFire(2, 50, false);
  light();
  for (int i = 0; i < 5; ++i) fire->onCollisionWithSmoke();
  // The life itself is not clamped: five hits take it through 1, 0, -1 and -2 to -3. Only the
  // particle limit stops at 0.
  EXPECT_FLOAT_EQ(fire->life, -3);
  EXPECT_EQ(limit(fire), 0);
}

TEST_F(FireElementTest, AFreeFireBecomesOneBodyWithoutGravityAndKeepsItWhenOut) {
  FireElement* fire = makeFire(3, 40, false, {0, 5, 0});
  SceneObject* root = fire->gameObject();
  // The root and both planks get their bodies before light(), so lighting the fire has three of
  // them to reduce to one.
  root->addComponent<Rigidbody>();
  for (const char* name : {"plank_a", "plank_b"}) {
    SceneObject* p = SceneObject::create(name, root);
    p->addComponent<Rigidbody>();
    p->addComponent<BoxCollider>();
  }
  light();
  auto bodies = root->getComponentsInChildren<Rigidbody>(true);
  ASSERT_EQ(bodies.size(), 1u);
  Rigidbody* body = bodies[0];
  EXPECT_EQ(body->gameObject(), root);
  EXPECT_FALSE(body->isKinematic);
  EXPECT_FALSE(body->useGravity);
  // Both planks now move with it.
  EXPECT_EQ(root->findChild("plank_a")->getComponent<BoxCollider>()->attachedRigidbody(), body);
  // Falling freely for this second would take the fire down by several units, far beyond the
  // tolerance below.
  frames(60);
  EXPECT_NEAR(root->transform().position().y, 5.0f, 1e-4f) << "it does not fall";

  for (int i = 0; i < 3; ++i) fire->onCollisionWithSmoke();
  EXPECT_TRUE(root->activeSelf()) << "a free fire stays";
  EXPECT_FALSE(root->findChild("flames")->activeSelf()) << "only its flames go";
  EXPECT_EQ(root->getComponent<Rigidbody>(), body);
}

TEST_F(FireElementTest, SprayHitsCountOnlyOnObjectsTaggedFireUnderAFire) {
  FireElement* fire = makeFire(30, 100);
  SceneObject* core = SceneObject::create("core", pending);
  core->tag = "fire";
  SceneObject* bracket = SceneObject::create("bracket", pending);  // untagged part of the fire
  light();
  SceneObject* loose = SceneObject::create("loose");
  loose->tag = "fire";  // tagged, but no fire above it
  SceneObject* spray = SceneObject::create("spray");
  auto* trigger = spray->addComponent<SmokeTrigger>();

  trigger->onParticleCollision(bracket);
  trigger->onParticleCollision(loose);
  EXPECT_FLOAT_EQ(fire->life, 30);
  // The first drop wets the fire for WET_TIME: that many hits at once.
  const float firstDrop = std::round(FireElement::WET_TIME / FireElement::HIT_TIME);
  trigger->onParticleCollision(core);
  EXPECT_FLOAT_EQ(fire->life, 30 - firstDrop);
  frames(1);  // the spray reports once a frame; a frame later the spell is 1/60 s longer
  trigger->onParticleCollision(fire->gameObject());
  EXPECT_FLOAT_EQ(fire->life, 29 - firstDrop);
}

// The real path: a spray's particles sweep into the fire's tagged collider.
class SprayedFireTest : public FireElementTest {
 protected:
  // A fire of life 30 four units in front of a nozzle shaped like the
  // astronaut's (80 particles a second at 8 units a second).
  FireElement* aim() {
    FireElement* fire = makeFire(30, 100, true, {0, 0, 4});
    SceneObject* core = SceneObject::create("core", pending);
    core->tag = "fire";
    // The spray's mask lets it collide with this layer only, so without it the particles would
    // pass through the core.
    core->layer = Layers::nameToLayer("fire");
    core->addComponent<SphereCollider>()->radius = 0.6f;
    light();

    SceneObject* nozzle = SceneObject::create("smoke");
    spray = nozzle->addComponent<ParticleSystem>();
    spray->shape = ParticleSystem::Cone;
    spray->shapeAngle = 2;
    spray->shapeRadius = 0.01f;
    spray->startSpeed = {8, 8};
    // One second at 8 units a second carries a particle 8 units, well past the near side of the
    // core at 4 - 0.6 = 3.4.
    spray->startLifetime = {1, 1};
    spray->emissionRate = 80;
    spray->collision = true;
    spray->collidesWith = static_cast<int>(Layers::getMask({"fire"}));
    spray->collisionRadius = 0;
    nozzle->addComponent<SmokeTrigger>();
    spray->play();
    return fire;
  }
  ParticleSystem* spray = nullptr;
};

TEST_F(SprayedFireTest, WearsTheFireDownOneHitAFrameAt60Fps) {
  FireElement* fire = aim();
  frames(30);  // the spray reaches the fire in about half a second
  const float before = fire->life;
  EXPECT_LT(before, 30);
  // At 80 particles a second about 1.3 arrive in each frame, so no frame goes without a hit and
  // ten frames take ten lives.
  frames(10);
  EXPECT_FLOAT_EQ(fire->life, before - 10) << "one hit a frame, however many particles land";
}

// The time to put a fire out is game time under the spray, not a number of
// frames: the same at 30, 60 and 120 fps.
TEST_F(SprayedFireTest, PutsTheFireOutInTheSameGameTimeAtAnyFrameRate) {
  double outAt60 = 0;
  for (int fps : {60, 30, 120}) {
    Engine::instance().clear();
    Time::reset();
    FireElement* fire = aim();
    const double from = Time::time();
    while (fire->life > 0 && Time::time() - from < 5.0) frames(1, 1.0f / static_cast<float>(fps));
    const double took = Time::time() - from;
    ASSERT_LE(fire->life, 0) << fps << " fps";
    if (fps == 60) {
      outAt60 = took;
      EXPECT_NEAR(took, 0.5 + (30 - FireElement::WET_TIME * 60) / 60.0, 0.1)
          << "reach the fire, the first drop's wet spell, then a hit a frame";
    } else {
      EXPECT_NEAR(took, outAt60, 0.05) << fps << " fps";
    }
  }
}

}  // namespace

namespace {

// The shipped astronaut spraying a shipped fire `distance` units ahead of
// its nozzle, held still: the game time until the fire is out.
double timeToPutOut(float distance, int fps) {
  Engine::instance().clear();
  Time::reset();
  Random::initState(7);
  SceneObject* astro = SceneObject::instantiate("nogravityrace/prefabs/astronaut");
  AstronautMan* man = astro ? astro->getComponentInChildren<AstronautMan>() : nullptr;
  if (!man) return -1;
  man->setEnabled(false);  // no pointer, no push: only the spray
  for (Rigidbody* rb : astro->getComponentsInChildren<Rigidbody>()) rb->setIsKinematic(true);
  SceneObject* smoke = man->extinguisher->findChild("smoke");
  const glm::vec3 at = smoke->transform().position() + smoke->transform().forward() * distance;
  SceneObject* f = SceneObject::instantiate("nogravityrace/prefabs/fire", at, glm::quat(1, 0, 0, 0), nullptr);
  FireElement* fire = f ? f->getComponent<FireElement>() : nullptr;
  if (!fire) return -1;
  // A tough fire: long enough under the spray that one frame at 30 fps is
  // well within the 5 % the frame rates may differ by.
  fire->life = 120;
  Engine::instance().frame(1.0f / static_cast<float>(fps));
  man->setExtinguisherOpen(true);
  const double from = Time::time();
  while (fire->life > 0 && Time::time() - from < 30.0) Engine::instance().frame(1.0f / static_cast<float>(fps));
  return fire->life > 0 ? -1 : Time::time() - from;
}

class SprayAtDistanceTest : public SceneFixture, public ::testing::WithParamInterface<float> {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    useGameContent();
  }
};

// Putting a fire out takes the same game time at 30, 60 and 120 fps, near
// the fire and far from it, where fewer particles land each frame.
TEST_P(SprayAtDistanceTest, PutsTheFireOutInTheSameGameTimeAtEveryFrameRate) {
  const float d = GetParam();
  const double at60 = timeToPutOut(d, 60);
  ASSERT_GT(at60, 0) << "the spray puts a fire out " << d << " units away";
  for (int fps : {30, 120}) {
    const double t = timeToPutOut(d, fps);
    ASSERT_GT(t, 0) << fps << " fps";
    EXPECT_NEAR(t / at60, 1.0, 0.05) << d << " units at " << fps << " fps: " << t << " s against " << at60 << " s";
  }
}

INSTANTIATE_TEST_SUITE_P(Distances, SprayAtDistanceTest, ::testing::Values(2.0f, 3.0f, 5.0f));

}  // namespace
