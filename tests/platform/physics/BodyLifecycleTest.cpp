// Bodies come and go in any order: their slots are reused, the world's lists
// close up behind them, and what stays behaves as if the others never were.
#include "PhysicsTestKit.h"
#include "platform/physics/PhysicsWorld.h"

#include <map>

namespace {

class BodyLifecycleTest : public PhysicsFixture {
 public:
  // Box i stands on its own spot of a row on the ground.
  static glm::vec3 spot(int i) { return {(i % 20) * 1.5f - 14.0f, 0.5f, (i / 20) * 1.5f - 14.0f}; }
  static float surfaceAt(const glm::vec3& p) {
    RaycastHit hit;
    return Physics::raycast({p.x, 10, p.z}, {0, -1, 0}, hit) ? hit.point.y : -100.0f;
  }
  SceneObject* box(int i) {
    SceneObject* o = dynamicBox("box" + std::to_string(i), spot(i));
    live[i] = o;
    return o;
  }
  void destroy(int i) {
    SceneObject::destroyImmediate(live.at(i));
    live.erase(i);
  }
  // Every live box stands on its spot and every other spot is bare ground;
  // the world holds the ground and one actor per box, nothing more.
  void expectConsistent() {
    PhysicsWorld& w = PhysicsWorld::instance();
    EXPECT_EQ(w.bodiesInWorld(), live.size());
    EXPECT_EQ(w.actorCount(), live.size() + 1);
    for (int i = 0; i < 60; ++i) {
      SCOPED_TRACE("spot " + std::to_string(i));
      float expected = live.count(i) ? 1.0f : 0.0f;
      EXPECT_NEAR(surfaceAt(spot(i)), expected, 0.02f);
      if (live.count(i)) {
        EXPECT_NEAR(live[i]->transform().position().y, 0.5f, 0.02f);
      }
    }
  }
  std::map<int, SceneObject*> live;
};

TEST_F(BodyLifecycleTest, BodiesMadeAndDestroyedInAnyOrderLeaveAConsistentWorld) {
  struct Case {
    const char* name;
    std::function<void(BodyLifecycleTest&)> run;
  };
  const std::vector<Case> cases = {
      {"destroyed in the order made",
       [](BodyLifecycleTest& t) {
         for (int i = 0; i < 40; ++i) t.destroy(i);
       }},
      {"destroyed last first",
       [](BodyLifecycleTest& t) {
         for (int i = 39; i >= 0; --i) t.destroy(i);
       }},
      {"every third destroyed, then made again in the gaps",
       [](BodyLifecycleTest& t) {
         for (int i = 0; i < 40; i += 3) t.destroy(i);
         fixedSteps(2);
         for (int i = 0; i < 40; i += 3) t.box(i);
       }},
      {"most destroyed, new ones on new spots, then some old ones",
       [](BodyLifecycleTest& t) {
         for (int i = 0; i < 40; ++i)
           if (i % 7) t.destroy(i);
         for (int i = 40; i < 60; ++i) t.box(i);
         fixedSteps(3);
         for (int i = 0; i < 60; i += 14) t.destroy(i);
       }},
      {"destroyed and made again within one frame, over and over",
       [](BodyLifecycleTest& t) {
         for (int round = 0; round < 5; ++round) {
           for (int i = round; i < 40; i += 5) t.destroy(i);
           for (int i = round; i < 40; i += 5) t.box(i);
           fixedSteps(1);
         }
       }},
      {"disabled bodies and colliders, half enabled again",
       [](BodyLifecycleTest& t) {
         for (int i = 0; i < 40; i += 2) t.live[i]->setActive(false);
         fixedSteps(2);
         for (int i = 0; i < 40; i += 4) t.live[i]->setActive(true);
         for (int i = 2; i < 40; i += 4) t.destroy(i);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine::instance().clear();
    live.clear();
    ground();
    for (int i = 0; i < 40; ++i) box(i);
    seconds(1);
    c.run(*this);
    seconds(1);
    expectConsistent();
  }
}

// A listener that destroys what touched it and drops a new box in its place,
// from inside the report: the new body may take the slot just freed.
TEST_F(BodyLifecycleTest, ABodyDestroyedAndReplacedDuringAReportIsReportedAsANewBody) {
  SceneObject* g = ground();
  auto* log = g->addComponent<PhysicsContactLog>();
  int made = 0;
  log->whenEnter = [&](const Collision& c) {
    if (made >= 3) return;
    SceneObject* hit = c.gameObject;
    glm::vec3 p = hit->transform().position();
    SceneObject::destroyImmediate(hit);
    ++made;
    dynamicBox("again" + std::to_string(made), p + glm::vec3(0, 0.3f, 0));
  };
  dynamicBox("first", {0, 0.8f, 0});
  seconds(2);
  EXPECT_EQ(log->count("enter:first"), 1);
  EXPECT_EQ(log->count("enter:again1"), 1);
  EXPECT_EQ(log->count("enter:again2"), 1);
  EXPECT_EQ(log->count("enter:again3"), 1);
  // The last one stays, asleep on the ground, with no exit for it.
  EXPECT_EQ(log->count("exit:again3"), 0);
  EXPECT_EQ(PhysicsWorld::instance().bodiesInWorld(), 1u);
  EXPECT_NEAR(surfaceAt({0, 0, 0}), 1.0f, 0.02f);
}

// A scene clear takes every body out, and the next scene builds the same
// world afresh.
TEST_F(BodyLifecycleTest, AClearOfFourThousandBodiesEmptiesTheWorldAndTheNextSceneBuilds) {
  PhysicsWorld& w = PhysicsWorld::instance();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    SceneObject* g = ground();
    g->getComponent<BoxCollider>()->size = {120, 1, 120};
    for (int i = 0; i < 4000; ++i)
      dynamicBox("b", {(i % 64) * 1.6f - 51.0f, 0.5f, (i / 64) * 1.6f - 51.0f});
    fixedSteps(2);
    EXPECT_EQ(w.bodiesInWorld(), 4000u);
    EXPECT_EQ(w.actorCount(), 4001u);
    Engine::instance().clear();
    frames(1);
    EXPECT_EQ(w.bodiesInWorld(), 0u);
    EXPECT_EQ(w.actorCount(), 0u);
    EXPECT_FALSE(Physics::raycast({0, 10, 0}, {0, -1, 0}));
  }
}

}  // namespace
