/*
 * Sweeps small spheres along particle paths and checks the hits they append, then sends reports
 * about the objects that were hit. Hits gather in a vector owned by the test, are added to the
 * reporter one at a time, and reach the ParticleLog components when send runs.
 */
#include "PhysicsTestKit.h"
#include "platform/physics/ParticleCollisionReporter.h"

namespace {

class ParticleLog : public Component {
 public:
  std::vector<std::string> hits;
  void onParticleCollision(SceneObject* other) override { hits.push_back(other->name); }
};

using ParticleSweepTest = PhysicsFixture;

TEST_F(ParticleSweepTest, SweepsFindTheFirstColliderOnTheWay) {
  SceneObject* fire = staticBox("fire", {0, 0, 5}, {2, 2, 1}, "fire");
  staticBox("wall", {0, 0, 8}, {2, 2, 1}, "wall");
  std::vector<ParticleHit> hits;
  // The near face of the fire box is at z = 5 - 0.5 = 4.5. This sweep reaches only 4 + 0.1 = 4.1
  // and adds nothing, so the next one makes the sole entry.
  EXPECT_FALSE(Physics::particleSweep({0, 0, 0}, {0, 0, 4}, 0.1f, Physics::kAllLayers, hits, 0));
  EXPECT_TRUE(Physics::particleSweep({0, 0, 0}, {0, 0, 10}, 0.1f, Physics::kAllLayers, hits, 7));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].particle, 7);
  EXPECT_EQ(hits[0].gameObject, fire);
  EXPECT_NEAR(hits[0].point.z, 4.4f, 0.01f) << "where the particle's centre stops";
  EXPECT_NEAR(hits[0].fraction, 0.44f, 0.001f);
  EXPECT_NEAR(hits[0].normal.z, -1.0f, 1e-3f);
  // The mask drops the fire box, and the new hit goes to the back of the same vector.
  EXPECT_TRUE(
      Physics::particleSweep({0, 0, 0}, {0, 0, 10}, 0.0f, Layers::getMask({"wall"}), hits, 8));
  EXPECT_EQ(hits.back().gameObject->name, "wall");
}

// Many particle hits on one object in a frame make one report each way.
TEST_F(ParticleSweepTest, ReporterSendsOneReportPerHitObjectAndFrame) {
  SceneObject* spray = SceneObject::create("spray");
  auto* sprayLog = spray->addComponent<ParticleLog>();
  SceneObject* a = staticBox("fireA", {0, 0, 5}, {2, 2, 1});
  SceneObject* b = staticBox("fireB", {5, 0, 5}, {2, 2, 1});
  auto* aLog = a->addComponent<ParticleLog>();
  ParticleCollisionReporter reporter;
  std::vector<ParticleHit> hits;
  for (int i = 0; i < 5; ++i)
    Physics::particleSweep({0.1f * i, 0, 0}, {0.1f * i, 0, 10}, 0.05f, Physics::kAllLayers, hits,
                           i);
  // Particle 5 meets fireB and particle 6 returns to fireA, so seven hits cover two objects and
  // fireA's do not come in one run.
  Physics::particleSweep({5, 0, 0}, {5, 0, 10}, 0.05f, Physics::kAllLayers, hits, 5);
  Physics::particleSweep({0, 0, 0}, {0, 0, 10}, 0.05f, Physics::kAllLayers, hits, 6);
  ASSERT_EQ(hits.size(), 7u);
  for (auto& h : hits) reporter.add(h);
  EXPECT_EQ(reporter.size(), 2u);
  reporter.send(spray);
  EXPECT_EQ(sprayLog->hits, (std::vector<std::string>{"fireA", "fireB"}));
  EXPECT_EQ(aLog->hits, (std::vector<std::string>{"spray"}));
  EXPECT_EQ(reporter.size(), 0u);
  // Objects gone before the report is sent are skipped.
  reporter.add(hits[0]);
  // hits[5] refers to fireB, destroyed before the send, so the log grows from two entries to
  // three, not four.
  reporter.add(hits[5]);
  SceneObject::destroyImmediate(b);
  reporter.send(spray);
  EXPECT_EQ(sprayLog->hits.size(), 3u);
  EXPECT_EQ(sprayLog->hits.back(), "fireA");
}

TEST_F(ParticleSweepTest, HandlerDestroyingItsObjectStopsTheRestSafely) {
  SceneObject* spray = SceneObject::create("spray");
  struct SelfDestroyer : public Component {
    void onParticleCollision(SceneObject*) override { SceneObject::destroyImmediate(gameObject()); }
  };
  // Attached ahead of the log, it destroys the spray while send is still busy, with both a and b
  // waiting in the reporter.
  spray->addComponent<SelfDestroyer>();
  spray->addComponent<ParticleLog>();
  SceneObject* a = staticBox("a", {0, 0, 5}, {2, 2, 1});
  SceneObject* b = staticBox("b", {5, 0, 5}, {2, 2, 1});
  ParticleCollisionReporter reporter;
  reporter.add(a);
  reporter.add(b);
  // The Ref turns false once its object is gone; a raw pointer would still compare as non-null.
  Ref<SceneObject> ref(spray);
  reporter.send(spray);
  EXPECT_FALSE(ref);
}

}  // namespace
