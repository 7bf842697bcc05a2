/*
 * Steps particle systems frame by frame and checks births, deaths, motion, lifetime curves,
 * collisions and settings read from a scene. make() supplies a predictable emitter, a point source
 * without speed and with a life of one second, which each test then adjusts. frames(n) moves time
 * on, and the expected numbers rest on 60 frames to the second. A system plays as soon as it is
 * added, so many tests call stop(true) first, which also removes living particles, and then emit
 * or play under their own settings.
 */
#include "platform/render/ParticleSystem.h"

#include <filesystem>

#include "RenderTestScene.h"
#include "platform/base/Random.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Layers.h"
#include "platform/prefs/TempDir.h"

namespace {

// Counts the particle-collision reports its object receives, per frame.
class HitCounter : public Component {
 public:
  // The name is stored as a string of its own, so a record stays readable after the other object
  // is gone. The frame number lets a test show that no two reports fell in one frame.
  std::vector<std::pair<int64_t, std::string>> hits;  // (frame, other object)
  void onParticleCollision(SceneObject* other) override { hits.emplace_back(Time::frameCount(), other->name); }
};

class ParticleSystemTest : public RenderTestScene {
 protected:
  ParticleSystem* make(const std::string& name = "fx") {
    SceneObject* o = SceneObject::create(name);
    auto* ps = o->addComponent<ParticleSystem>();
    // Ranges with equal ends leave nothing to chance, so tests can expect exact counts and ages.
    ps->startLifetime = {1, 1};
    ps->startSpeed = {0, 0};
    ps->shape = ParticleSystem::Point;
    return ps;
  }
};

TEST_F(ParticleSystemTest, EmitsAtItsRateAndParticlesLiveTheirLifetime) {
  ParticleSystem* ps = make();
  ps->emissionRate = 20;
  ps->startLifetime = {0.5f, 0.5f};
  EXPECT_TRUE(ps->isPlaying());  // plays on awake
  frames(15);                    // 0.25 s
  // 20 a second for 0.25 s makes 5 births, and none has yet reached the 0.5 s at which it dies.
  EXPECT_EQ(ps->particleCount(), 5);
  frames(45);  // 1 s in all: births and deaths balance at rate x lifetime
  EXPECT_EQ(ps->particleCount(), 10);
  for (const auto& p : ps->particles()) {
    EXPECT_LT(p.age, p.lifetime);
    EXPECT_FLOAT_EQ(p.lifetime, 0.5f);
  }
  ps->stop();
  EXPECT_FALSE(ps->isPlaying());
  // stop() without an argument ends the births only; the system stays alive until its last
  // particle is gone.
  EXPECT_TRUE(ps->isAlive());
  // A life of 0.5 s is 30 frames, so one more takes even the youngest particle past its end.
  frames(31);  // the last ones die out
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isAlive());
}

TEST_F(ParticleSystemTest, MaxParticlesCapsEmissionAndAcceptsALowerLimitLater) {
  ParticleSystem* ps = make();
  ps->emissionRate = 1000;
  // Nothing dies within the 60 frames, and 1000 births would be due in that second, so the limit
  // alone holds the count at 200.
  ps->startLifetime = {5, 5};
  ps->maxParticles = 200;
  frames(60);
  EXPECT_EQ(ps->particleCount(), 200);
  ps->emit(50);
  EXPECT_EQ(ps->particleCount(), 200);
  // A lower limit stops new births; the living ones are not cut short.
  ps->maxParticles = 150;
  frames(1);
  EXPECT_EQ(ps->particleCount(), 200);
  // A negative limit (a fire that went out) counts as none.
  ps->clear();
  ps->maxParticles = -4;
  ps->emit(10);
  frames(5);
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticleSystemTest, BurstsEmitAndOneShotsStopPlayingWhenDone) {
  ParticleSystem* ps = make();
  // The system already began to play when make() added it, so this flag comes too late for that
  // run. stop(true) ends it and empties the system.
  ps->playOnAwake = false;
  ps->stop(true);
  ps->looping = false;
  ps->duration = 1.0f;
  ps->emissionRate = 0;
  // Each entry is a time in seconds from the start of the cycle and a number of particles.
  ps->bursts = {{0, 30}, {0.5f, 5}};
  ps->startLifetime = {0.8f, 0.8f};
  EXPECT_FALSE(ps->isPlaying());
  ps->play();
  EXPECT_EQ(ps->particleCount(), 30);  // the burst at 0 goes at once
  frames(36);                          // 0.6 s: past the second burst
  EXPECT_EQ(ps->particleCount(), 35);
  frames(14);  // past 0.8 s: the first burst has lived its life
  // 50 frames are 0.83 s. The first 30 died at 0.8 s, while the 5 born at 0.5 s live until 1.3 s.
  EXPECT_EQ(ps->particleCount(), 5);
  EXPECT_TRUE(ps->isPlaying());
  // This reaches 1.83 s, past both the duration of 1 s and the last death at 1.3 s. A system that
  // does not loop then stops playing without a call to stop().
  frames(60);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_FALSE(ps->isEmitting());
  // emit() works whether playing or not.
  ps->emit(7);
  EXPECT_EQ(ps->particleCount(), 7);
  ps->stop(true);
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticleSystemTest, LoopingBurstsRepeatEveryCycle) {
  ParticleSystem* ps = make();
  ps->stop(true);
  ps->duration = 0.5f;
  ps->emissionRate = 0;
  ps->bursts = {{0, 4}};
  // Long enough that nobody dies, so the count is the number of births. 70 frames are 1.17 s,
  // short of a fourth cycle at 1.5 s: 3 x 4 = 12.
  ps->startLifetime = {10, 10};
  ps->play();
  frames(70);  // cycles start at 0, 0.5 and 1.0
  EXPECT_EQ(ps->particleCount(), 12);
}

TEST_F(ParticleSystemTest, MovesWithGravityAndKeepsItsSpace) {
  ParticleSystem* ps = make();
  ps->stop(true);
  ps->gravityModifier = 1.0f;
  ps->startLifetime = {10, 10};
  ps->simulationSpace = ParticleSystem::World;
  ps->emit(1);
  frames(30);
  const auto& p = ps->particles().at(0);
  EXPECT_NEAR(p.velocity.y, -9.81f * 0.5f, 1e-3f);
  // The exact fall after 0.5 s is 0.5 x 9.81 x 0.25, about 1.23. Stepwise integration only comes
  // near that, so the check asks for more than 1.
  EXPECT_LT(p.position.y, -1.0f);
  // World-space particles stay where they are when the emitter moves;
  // local-space ones move with it.
  glm::vec3 before = ps->worldPosition(p);
  ps->gravityModifier = 0;
  ps->transform().setPosition({5, 0, 0});
  EXPECT_EQ(ps->worldPosition(ps->particles().at(0)), before);
  // simulationSpace is left at its default here, which is local.
  ParticleSystem* local = make("local");
  local->stop(true);
  local->emit(1);
  local->transform().setPosition({0, 3, 0});
  EXPECT_EQ(local->worldPosition(local->particles().at(0)), glm::vec3(0, 3, 0));
}

TEST_F(ParticleSystemTest, ShapesEmitWhereTheySay) {
  struct Case {
    const char* name;
    ParticleSystem::Shape shape;
  };
  for (const Case& c : {Case{"cone", ParticleSystem::Cone}, Case{"sphere", ParticleSystem::Sphere},
                        Case{"point", ParticleSystem::Point}}) {
    SCOPED_TRACE(c.name);
    // Clears the scene for each shape, so only one system exists at a time; the pointer from the
    // previous pass must not be used after this.
    reset();
    ParticleSystem* ps = make();
    ps->stop(true);
    ps->shape = c.shape;
    // Radius and angle are set for the point shape too, which has to ignore them.
    ps->shapeRadius = 2;
    ps->shapeAngle = 30;
    ps->startSpeed = {1, 1};
    ps->emit(300);
    for (const auto& p : ps->particles()) {
      // Speed is fixed at 1, so the velocity is a unit direction and its z is the cosine of the
      // angle to +z. Within 30 degrees that is at least 0.866.
      ASSERT_NEAR(glm::length(p.velocity), 1.0f, 1e-4f);
      if (c.shape == ParticleSystem::Cone) {
        ASSERT_NEAR(p.position.z, 0.0f, 1e-6f);
        ASSERT_LE(glm::length(p.position), 2.0f + 1e-4f);
        ASSERT_GE(p.velocity.z, std::cos(glm::radians(30.0f)) - 1e-4f);  // within the cone, along +z
      } else if (c.shape == ParticleSystem::Sphere) {
        ASSERT_LE(glm::length(p.position), 2.0f + 1e-4f);
      } else {
        ASSERT_EQ(p.position, glm::vec3(0.0f));
      }
    }
  }
}

TEST_F(ParticleSystemTest, ColourAndSizeFollowTheirLifetimeCurves) {
  ParticleSystem* ps = make();
  ps->stop(true);
  ps->startColor = ColorGradient(Color(1, 0.5f, 1, 1), Color(1, 0.5f, 1, 1));
  // Multiplied with the start colour: white leaves green at 0.5, while alpha falls from 1 to 0 and
  // is 0.5 at half the lifetime.
  ps->colorOverLifetime = ColorGradient(Color(1, 1, 1, 1), Color(1, 1, 1, 0));
  ps->startSize = {2, 2};
  ps->sizeOverLifetime.keys = {{0, 0.5f}, {1, 1.5f}};
  ps->emit(1);
  // At birth the curve gives 0.5, so the start size of 2 shows as 1. Halfway it gives 1.0, and the
  // size is 2.
  EXPECT_NEAR(ps->currentSize(ps->particles()[0]), 1.0f, 1e-5f);
  frames(30);  // half the lifetime
  const auto& p = ps->particles()[0];
  EXPECT_NEAR(ps->currentColor(p).a, 0.5f, 1e-3f);
  EXPECT_NEAR(ps->currentColor(p).g, 0.5f, 1e-5f);
  EXPECT_NEAR(ps->currentSize(p), 2.0f, 1e-3f);
}

TEST_F(ParticleSystemTest, SameSeedSameParticles) {
  // Each run builds a new system in an empty scene, so the seed is the only thing that differs
  // between runs. The velocities compared hold both a random speed and a random direction.
  auto run = [&](int seed) {
    reset();
    ParticleSystem* ps = make();
    ps->stop(true);
    ps->randomSeed = seed;
    ps->startSpeed = {1, 5};
    ps->shape = ParticleSystem::Sphere;
    ps->emit(20);
    std::vector<glm::vec3> v;
    for (const auto& p : ps->particles()) v.push_back(p.velocity);
    return v;
  };
  EXPECT_EQ(run(7), run(7));
  EXPECT_NE(run(7), run(8));
  // And the shared game generator is left alone.
  Random::initState(5);
  // A copy of the state from before the run; a single draw from the shared generator would make
  // the two differ.
  Random::State before = Random::state();
  run(7);
  EXPECT_EQ(Random::state(), before);
}

TEST_F(ParticleSystemTest, HitsReportOncePerFrameAndObjectAndEndTheParticles) {
  SceneObject* fire = SceneObject::create("fire");
  // The box is 1 deep, so its front is at z = 2.5. At 20 units a second the spray gets there in
  // about 0.125 s, well within the 30 frames.
  fire->transform().setPosition({0, 0, 3});
  fire->addComponent<BoxCollider>()->size = {4, 4, 1};
  auto* fireLog = fire->addComponent<HitCounter>();
  SceneObject* wall = SceneObject::create("wall");
  wall->transform().setPosition({0, 0, 6});
  wall->layer = Layers::nameToLayer("obstacle");
  wall->addComponent<BoxCollider>()->size = {20, 20, 1};

  ParticleSystem* spray = make("spray");
  auto* sprayLog = spray->gameObject()->addComponent<HitCounter>();
  spray->shape = ParticleSystem::Cone;
  spray->shapeAngle = 5;
  spray->shapeRadius = 0.1f;
  spray->startSpeed = {20, 20};
  spray->startLifetime = {2, 2};
  // Five births a frame, so several particles can hit in the same frame and the single report per
  // frame is really put to the test.
  spray->emissionRate = 300;
  spray->collision = true;
  spray->collisionRadius = 0.05f;
  frames(30);
  ASSERT_FALSE(sprayLog->hits.empty());
  // One report a frame however many particles hit, each way.
  for (size_t i = 1; i < sprayLog->hits.size(); ++i) EXPECT_LT(sprayLog->hits[i - 1].first, sprayLog->hits[i].first);
  for (auto& h : sprayLog->hits) EXPECT_EQ(h.second, "fire");
  EXPECT_EQ(fireLog->hits.size(), sprayLog->hits.size());
  EXPECT_EQ(fireLog->hits.front().second, "spray");
  // A hit takes the whole lifetime: nothing gets past the fire.
  for (const auto& p : spray->particles()) EXPECT_LT(spray->worldPosition(p).z, 3.0f);
  EXPECT_EQ(spray->lastCollisions().size(), 1u);

  // Layers outside the mask are flown through; the wall (obstacle) still stops them.
  spray->collidesWith = static_cast<int>(Layers::getMask({"obstacle"}));
  sprayLog->hits.clear();
  frames(30);
  ASSERT_FALSE(sprayLog->hits.empty());
  EXPECT_EQ(sprayLog->hits.back().second, "wall");
  for (const auto& p : spray->particles()) EXPECT_LT(spray->worldPosition(p).z, 6.0f);
  // Without collisions nothing is reported.
  spray->collision = false;
  sprayLog->hits.clear();
  frames(10);
  EXPECT_TRUE(sprayLog->hits.empty());
}

TEST_F(ParticleSystemTest, SettingsComeFromContentAndTimeScaleZeroFreezesIt) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("scenes"));
  TempDir::write(dir.file("scenes/fx.json"), R"({"objects": [{"name": "smoke", "components": [{"type": "ParticleSystem",
    "emissionRate": 30, "maxParticles": 12, "startLifetime": [2, 3], "startSize": [0.5, 0.5], "shape": 2,
    "startColor": ["#ffffff", "#e0f7ff"], "colorOverLifetime": ["#ffffffff", "#ffffff00"],
    "sizeOverLifetime": [[0, 1], [1, 3]], "texture": "sprites/smoke", "bursts": [[0, 3]]}]}]})");
  Resources::setRoot(dir.path());
  ASSERT_TRUE(Engine::instance().loadScene("fx"));
  auto* ps = SceneObject::find("smoke")->getComponent<ParticleSystem>();
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(ps->maxParticles, 12);
  // The file gives the shape as a number, so the enum's numeric values are part of the content
  // format.
  EXPECT_EQ(ps->shape, ParticleSystem::Sphere);
  EXPECT_EQ(ps->startColor.keys.size(), 2u);
  // Halfway between the keys (0, 1) and (1, 3) the curve gives 2.
  EXPECT_EQ(ps->sizeOverLifetime.evaluate(0.5f), 2.0f);
  EXPECT_EQ(ps->texture, nullptr);  // missing sprite: drawn as a soft dot
  // The burst at time 0 has gone off during loading, before any frame has run.
  EXPECT_EQ(ps->particleCount(), 3);
  frames(60);
  // One second at 30 a second would add 30, and no particle dies before 2 s, so the limit of 12
  // decides.
  EXPECT_EQ(ps->particleCount(), 12);
  Time::setTimeScale(0);
  auto before = ps->particles()[0].age;
  frames(10);
  EXPECT_EQ(ps->particles()[0].age, before);
  // The time scale is global, so it is put back to keep time running for whatever follows.
  Time::setTimeScale(1);
}

}  // namespace
