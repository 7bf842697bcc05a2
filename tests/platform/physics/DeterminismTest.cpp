/*
 * Runs one crowded scene twice from a cleared engine and requires the final poses to match bit for
 * bit. runHeap builds the scene, steps it at a fixed 1/60 s and returns seven words per body:
 * three for position, four for rotation. Other physics work runs in between, so state left behind
 * by it would show up as a difference.
 */
#include <cstring>

#include "PhysicsTestKit.h"

namespace {

using PhysicsDeterminismTest = PhysicsFixture;

// A busy little scene: a tumbling heap, balls, a jointed pair, a pusher.
std::vector<uint32_t> runHeap(int frames) {
  Engine::instance().clear();
  Time::reset();
  SceneObject* g = SceneObject::create("ground");
  g->transform().setPosition({0, -0.5f, 0});
  g->addComponent<BoxCollider>()->size = {40, 1, 40};
  std::vector<SceneObject*> bodies;
  for (int i = 0; i < 40; ++i) {
    SceneObject* o = SceneObject::create("b" + std::to_string(i));
    // Five columns in x, three rows in z, each body 0.6 above the last. Body 7 stands at x = 2 *
    // 0.7 - 1.4 = 0, y = 5.2, z = 0.6 - 0.6 = 0.
    o->transform().setPosition({(i % 5) * 0.7f - 1.4f, 1.0f + i * 0.6f, (i / 5 % 3) * 0.6f - 0.6f});
    o->transform().setEulerAngles({i * 17.0f, i * 29.0f, i * 7.0f});
    o->addComponent<Rigidbody>()->mass = 1.0f + (i % 3);
    if (i % 4 == 0)
      o->addComponent<SphereCollider>()->radius = 0.3f;
    else
      o->addComponent<BoxCollider>()->size = {0.5f, 0.4f, 0.6f};
    bodies.push_back(o);
  }
  auto* j = bodies[1]->addComponent<ConfigurableJoint>();
  j->setAllMotions(ConfigurableJointMotion::Locked);
  j->connectedBody = bodies[2]->getComponent<Rigidbody>();
  SceneObject* pusher = SceneObject::create("pusher");
  pusher->addComponent<Rigidbody>()->isKinematic = true;
  pusher->addComponent<BoxCollider>()->size = {0.5f, 2, 4};
  std::vector<uint32_t> out;
  for (int f = 0; f < frames; ++f) {
    // Moved by frame number and not by elapsed time, so each run gives it the same path.
    pusher->transform().setPosition({-4 + f * 0.03f, 1, 0});
    Engine::instance().frame(1.0f / 60.0f);
  }
  for (SceneObject* o : bodies) {
    glm::vec3 p = o->transform().position();
    glm::quat q = o->transform().rotation();
    float v[7] = {p.x, p.y, p.z, q.w, q.x, q.y, q.z};
    for (float x : v) {
      // Compared as bits, because as floats 0 and -0 would count as equal.
      uint32_t bits;
      std::memcpy(&bits, &x, 4);
      out.push_back(bits);
    }
  }
  return out;
}

TEST_F(PhysicsDeterminismTest, SameInputsGiveBitIdenticalPositions) {
  std::vector<uint32_t> first = runHeap(240);
  // Something else in between must not leak into the next run.
  ground();
  for (int i = 0; i < 10; ++i) dynamicBox("x", {0, 1.0f + i, 0});
  seconds(1);
  std::vector<uint32_t> second = runHeap(240);
  ASSERT_EQ(first.size(), second.size());
  EXPECT_TRUE(first == second);
  // And the heap did move (not a trivially still scene).
  std::vector<uint32_t> shorter = runHeap(120);
  EXPECT_FALSE(first == shorter);
}

}  // namespace
