#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>

#include "SceneFixture.h"
#include "nogravityrace/AstronautMan.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/host/HostCall.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

namespace {

// An astronaut built in code: a root body turned 30 degrees about z (so its
// own axes differ from the world's), an optional second part, and an
// extinguisher with its spray and sound.
class AstronautManTest : public SceneFixture {
 protected:
  static constexpr float kStep = 0.0201f;  // one physics step per frame

  void build(bool withExtinguisher = true) {
    SceneObject* root = SceneObject::create("astronaut");
    root->setActive(false);  // settings first, as a template sets them
    SceneObject* torso = SceneObject::create("torso", root);
    torso->transform().setLocalEulerAngles({0, 0, 30});
    body = torso->addComponent<Rigidbody>();
    body->mass = 2;
    body->drag = 0;
    body->angularDrag = 0;
    body->useGravity = false;
    torso->addComponent<SphereCollider>()->radius = 0.3f;
    part = nullptr;
    SceneObject* ext = SceneObject::create("extinguisher", torso);
    if (withExtinguisher) {
      SceneObject* smoke = SceneObject::create("smoke", ext);
      spray = smoke->addComponent<ParticleSystem>();
      spray->playOnAwake = false;
      SceneObject* audio = SceneObject::create("audio", ext);
      sound = audio->addComponent<AudioSource>();
      sound->playOnAwake = false;
    }
    man = root->addComponent<AstronautMan>();
    man->extinguisher = ext;
    man->rootBody = body;
    root->setActive(true);
    frames(1, kStep);
  }

  // A second body of the figure, far from the first so they never touch.
  Rigidbody* addPart(const glm::vec3& at) {
    SceneObject* p = SceneObject::create("part", man->gameObject());
    p->transform().setPosition(at);
    part = p->addComponent<Rigidbody>();
    part->useGravity = false;
    part->drag = 0;
    p->addComponent<SphereCollider>()->radius = 0.2f;
    frames(1, kStep);
    return part;
  }

  static glm::vec2 screenMiddle() { return {270, 480}; }
  void press() { Input::queueDown(screenMiddle()); }
  void release() { Input::queueUp(screenMiddle()); }
  glm::vec3 down() const { return body->rotation() * glm::vec3(0, -1, 0); }
  glm::vec3 forward() const { return body->rotation() * glm::vec3(0, 0, 1); }

  AstronautMan* man = nullptr;
  Rigidbody* body = nullptr;
  Rigidbody* part = nullptr;
  ParticleSystem* spray = nullptr;
  AudioSource* sound = nullptr;
};

TEST_F(AstronautManTest, HoldingTenFramesPushesAlongItsOwnDownAxisAndSpraysAtFullSpeed) {
  build();
  man->setManEnabled(true);
  Time::setTimeScale(0.75f);
  const glm::vec3 dir = down();
  press();
  frames(10, kStep);
  EXPECT_TRUE(spray->isPlaying());
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
  release();
  frames(1, kStep);  // the last push is integrated in this frame's step
  // 20 for each 1/60 s held, taken by one 0.02 s step a frame, on a 2 kg body.
  const glm::vec3 v = body->velocity();
  EXPECT_NEAR(glm::length(v), 10 * 20 * (kStep * 60) * Time::fixedDeltaTime() / 2, 1e-3f);
  EXPECT_GT(glm::dot(glm::normalize(v), dir), 0.9999f) << "pushed along its own down axis, not the world's";
  EXPECT_FALSE(spray->isPlaying());
}

// A second held pushes the same at any frame rate, and at 60 fps exactly one
// push of 20 a frame, as the game was tuned: frames 1 ... 59 have reached a
// physics step after one second, at 30 and 120 fps all but the last frame.
TEST_F(AstronautManTest, TheThrustPerSecondDoesNotDependOnTheFrameRate) {
  const float expected60 = 59 * 20 * Time::fixedDeltaTime() / 2;
  for (int fps : {30, 60, 120}) {
    Engine::instance().clear();
    Time::reset();
    Input::reset();
    build();
    man->setManEnabled(true);
    const double from = Time::time();
    press();
    while (Time::time() - from < 1.0 - 1e-6) frames(1, 1.0f / static_cast<float>(fps));
    const float speed = glm::length(body->velocity());  // still held: no cap yet
    EXPECT_NEAR(speed, 12.0f, 0.45f) << fps << " fps: 24 N·s a second on 2 kg";
    if (fps == 60) {
      EXPECT_NEAR(speed, expected60, 1e-3f) << "60 fps unchanged";
    }
  }
}

struct TurnCase {
  float spinAtRelease;
  float expectedSense;
};

class AstronautTurnTest : public AstronautManTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(AstronautTurnTest, TurnsAboutItsForwardAxisInTheSenseItHadOnRelease) {
  build();
  man->setManEnabled(true);
  press();
  frames(3, kStep);
  body->setAngularVelocity({0, 0, GetParam().spinAtRelease});
  release();
  frames(1, kStep);
  const glm::vec3 expected = forward() * GetParam().expectedSense * AstronautMan::TURN_SPEED;
  EXPECT_NEAR(body->angularVelocity().x, expected.x, 1e-4f);
  EXPECT_NEAR(body->angularVelocity().y, expected.y, 1e-4f);
  EXPECT_NEAR(body->angularVelocity().z, expected.z, 1e-4f);
  EXPECT_FLOAT_EQ(man->_direction, GetParam().expectedSense);
  // The turn is set again on every second frame, so it keeps going.
  frames(20, kStep);
  EXPECT_NEAR(body->angularVelocity().z, forward().z * GetParam().expectedSense * 2, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Senses, AstronautTurnTest,
                         ::testing::Values(TurnCase{-0.5f, -1}, TurnCase{0.0f, 1}, TurnCase{0.7f, 1}));

TEST_F(AstronautManTest, PressingStopsTheTurnAtOnce) {
  build();
  man->setManEnabled(true);
  frames(5, kStep);
  ASSERT_GT(glm::length(body->angularVelocity()), 1.9f) << "released, it turns";
  press();
  frames(1, kStep);
  EXPECT_NEAR(glm::length(body->angularVelocity()), 0.0f, 1e-5f);
}

TEST_F(AstronautManTest, ReleaseCapsEveryPartAtThreeKeepingItsDirectionAndSlowsTime) {
  build();
  addPart({5, 0, 0});
  man->setManEnabled(true);
  press();
  frames(1, kStep);
  body->setVelocity({0, 2, 0});
  part->setVelocity({3, -4, 0});  // speed 5
  // The push of the last held frame still lands in the release frame's step.
  const glm::vec3 bodyAfter = glm::vec3(0, 2, 0) + down() * (20 * (kStep * 60) * Time::fixedDeltaTime() / 2);
  release();
  frames(1, kStep);
  EXPECT_NEAR(part->velocity().x, 1.8f, 1e-3f);
  EXPECT_NEAR(part->velocity().y, -2.4f, 1e-3f);
  EXPECT_NEAR(glm::distance(body->velocity(), bodyAfter), 0.0f, 1e-3f) << "a part under the cap keeps its velocity";
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.75f);
  frames(30, kStep);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.75f) << "nothing puts the time scale back";
}

TEST_F(AstronautManTest, ALifeChangeHurtsForOneSecondOfGameTimeAndASecondChangeRestartsIt) {
  build();
  Time::setTimeScale(0.5f);  // the hurt second is game time
  EXPECT_FALSE(man->isHurting());
  man->life = 90;
  frames(1, 0.1f);
  EXPECT_TRUE(man->isHurting());
  frames(10, 0.1f);  // 0.55 s of game time in all
  EXPECT_TRUE(man->isHurting());
  man->life = 80;
  frames(16, 0.1f);  // 0.8 s after the second change
  EXPECT_TRUE(man->isHurting());
  frames(6, 0.1f);  // 1.1 s after it
  EXPECT_FALSE(man->isHurting());
}

// A burn is felt when it starts, not on each step it goes on; a new burn
// after the hurt has passed is felt again; a refill is not a hit.
TEST_F(AstronautManTest, AFiresHitBuzzesOnceWhenItStarts) {
  build();
  const int before = HostCall::vibrationRequests();
  for (int i = 0; i < 10; ++i) {
    man->life -= 1;
    frames(1, kStep);
  }
  EXPECT_EQ(HostCall::vibrationRequests() - before, 1);
  frames(60, kStep);  // the hurt is over
  man->life -= 1;
  frames(1, kStep);
  EXPECT_EQ(HostCall::vibrationRequests() - before, 2);
  frames(60, kStep);
  man->life = 100;
  frames(1, kStep);
  EXPECT_EQ(HostCall::vibrationRequests() - before, 2);
}

TEST_F(AstronautManTest, SwitchedOffItIgnoresThePointer) {
  build();
  man->setManEnabled(true);
  frames(2, kStep);
  man->setManEnabled(false);
  body->setAngularVelocity({0, 0, 0});
  Time::setTimeScale(0.9f);
  press();
  frames(10, kStep);
  EXPECT_FALSE(spray->isPlaying());
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.9f);
  release();
  frames(5, kStep);
  EXPECT_NEAR(glm::length(body->velocity()), 0.0f, 1e-5f) << "no push";
  EXPECT_NEAR(glm::length(body->angularVelocity()), 0.0f, 1e-5f) << "no turn";
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.9f);
}

TEST_F(AstronautManTest, SwitchingOffClosesTheSpray) {
  build();
  man->setManEnabled(true);
  press();
  frames(3, kStep);
  ASSERT_TRUE(spray->isPlaying());
  man->setManEnabled(false);
  EXPECT_FALSE(spray->isPlaying());
}

TEST_F(AstronautManTest, AnExtinguisherWithoutSprayOrSoundIsNamedInTheLogOnce) {
  LogCapture log;
  build(false);
  man->setManEnabled(true);
  press();
  frames(2, kStep);
  release();
  frames(2, kStep);
  EXPECT_EQ(log.count("no child \"smoke\""), 1);
  EXPECT_EQ(log.count("no child \"audio\""), 1);
  EXPECT_GT(glm::length(body->velocity()), 0.1f) << "the push does not need the spray";
}

}  // namespace

namespace {

// The shipped astronaut (its joints, drags and masses) pushed by a press
// held 0.5 s of game time, then left to turn 1 s of game time.
struct PushAndTurn {
  float pushed;  // the root's speed once the last push of the hold is in
  float turned;  // radians the root turned in the second after the release
};
PushAndTurn pushAndTurn(int fps) {
  Engine::instance().clear();
  Time::reset();
  Input::reset();
  Random::initState(3);
  const float dt = 1.0f / static_cast<float>(fps);
  SceneObject* astro = SceneObject::instantiate("nogravityrace/prefabs/astronaut");
  AstronautMan* man = astro ? astro->getComponentInChildren<AstronautMan>() : nullptr;
  if (!man) return {-1, -1};
  man->setManEnabled(true);
  Rigidbody* root = man->rootBody.get();
  Engine::instance().frame(dt);
  Input::queueDown({270, 480});
  double from = Time::time();
  while (Time::time() - from < 0.5 - 1e-6) Engine::instance().frame(dt);
  Input::queueUp({270, 480});
  from = Time::time();
  // A tenth of a second on, every push of the hold has been taken by a step.
  while (Time::time() - from < 0.1 - 1e-6) Engine::instance().frame(dt);
  const float pushed = glm::length(root->velocity());
  from = Time::time();
  float turned = 0;
  glm::vec3 up = root->transform().up();
  while (Time::time() - from < 1.0 - 1e-6) {
    Engine::instance().frame(dt);
    const glm::vec3 now = root->transform().up();
    turned += std::acos(std::clamp(glm::dot(up, now), -1.0f, 1.0f));
    up = now;
  }
  return {pushed, turned};
}

class AstronautFrameRateTest : public SceneFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    useGameContent();
  }
};

// The push of a held press and the turn after the release are the same at
// every frame rate, on the shipped astronaut: the game asks for 5 % of
// 60 fps; they keep within 3 % (the turn counted in frames was 4.5 % slow at 30).
TEST_P(AstronautFrameRateTest, PushesAndTurnsAsAt60Fps) {
  const PushAndTurn at60 = pushAndTurn(60);
  ASSERT_GT(at60.pushed, 0.1f);
  ASSERT_GT(at60.turned, 0.5f);
  const PushAndTurn t = pushAndTurn(GetParam());
  EXPECT_NEAR(t.pushed / at60.pushed, 1.0f, 0.03f) << "push at " << GetParam() << " fps";
  EXPECT_NEAR(t.turned / at60.turned, 1.0f, 0.03f) << "turn at " << GetParam() << " fps";
}

INSTANTIATE_TEST_SUITE_P(FrameRates, AstronautFrameRateTest, ::testing::Values(30, 120));

}  // namespace
