// The engine's physics against bare Bullet on one shared scene, in the same
// process: N unit boxes on a ground slab, stacked in towers (awake, every
// contact solved each step) or laid side by side (all asleep), for N from
// 250 to 4,000; per_body is the step's cost divided by N. The bare side
// builds the world the engine builds (dynamic AABB tree, sequential impulse
// solver, the same shapes and margins, friction 0.6 a pair, no bounce, the
// same damping and sleeping thresholds) and, like the engine, reads back the
// pose of every awake body after each step. The gap is what the engine's
// components, sync and contact reports cost.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "platform/base/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

namespace {

constexpr float kStep = 0.02f;
constexpr float kFriction = 0.7746f;  // sqrt(0.6): a pair's friction is the product

struct Placement {
  glm::vec3 pos;
  glm::vec3 euler;  // degrees
};

// The shared scene: a ground slab and n unit boxes, either a loose heap of
// g x g columns (g = ceil(sqrt(n / 5)), about 5 high) that settles into
// towers, or one flat layer of r x r (r = ceil(sqrt(n))). At 500 this is a
// 10 x 10 x 5 heap and rows of 23 on a 60 x 60 slab.
struct BoxScene {
  glm::vec3 groundPos{0, -0.5f, 0};
  glm::vec3 groundSize{60, 1, 60};
  std::vector<Placement> boxes;
  int settleFrames = 0;
};

BoxScene sceneOf(bool flat, int n) {
  BoxScene s;
  const int g = static_cast<int>(std::ceil(std::sqrt(n / 5.0)));
  const int r = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  const float extent = flat ? r * 1.5f : g * 1.3f;
  s.groundSize.x = s.groundSize.z = std::max(60.0f, extent + 20.0f);
  for (int i = 0; i < n; ++i) {
    int x = i % g, z = i / g % g, y = i / (g * g);
    glm::vec3 p = flat ? glm::vec3((i % r) * 1.5f - 17.0f * r / 23.0f, 0.6f,
                                   (i / r) * 1.5f - 17.0f * r / 23.0f)
                       : glm::vec3(x * 1.3f - 0.6f * g, 1.0f + y * 1.5f, z * 1.3f - 0.6f * g);
    s.boxes.push_back({p, {0, i * 13.0f, 0}});
  }
  s.settleFrames = flat ? 200 : 400;
  return s;
}

void buildEngine(const BoxScene& s) {
  Engine::instance().clear();
  Time::reset();
  SceneObject* g = SceneObject::create("ground");
  g->transform().setPosition(s.groundPos);
  g->addComponent<BoxCollider>()->size = s.groundSize;
  for (const Placement& b : s.boxes) {
    SceneObject* o = SceneObject::create("box");
    o->transform().setPosition(b.pos);
    o->transform().setEulerAngles(b.euler);
    o->addComponent<Rigidbody>();
    o->addComponent<BoxCollider>();
  }
}

// Engines' drag as Bullet damping: the same loss per fixed step.
float dampingFor(float drag) {
  if (!(drag > 0)) return 0.0f;
  float perStep = 1.0f / (1.0f + drag * kStep);
  return std::clamp(1.0f - std::pow(perStep, 1.0f / kStep), 0.0f, 1.0f);
}

btQuaternion fromEuler(const glm::vec3& deg) {
  glm::vec3 r = glm::radians(deg);
  glm::quat q = glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
                glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  return btQuaternion(q.x, q.y, q.z, q.w);
}

struct BareWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btBoxShape groundShape;
  btBoxShape boxShape{btVector3(0.5f, 0.5f, 0.5f)};
  btCollisionObject ground;
  std::vector<std::unique_ptr<btDefaultMotionState>> motions;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  // What the engine writes back to the transforms.
  std::vector<glm::vec3> positions;
  std::vector<glm::quat> rotations;

  explicit BareWorld(const BoxScene& s) : groundShape(btVector3(s.groundSize.x, s.groundSize.y, s.groundSize.z) * 0.5f) {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.setForceUpdateAllAabbs(false);
    groundShape.setMargin(0.01f);
    boxShape.setMargin(0.01f);
    ground.setCollisionShape(&groundShape);
    ground.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    ground.setFriction(kFriction);
    ground.setRestitution(0.0f);
    ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(s.groundPos.x, s.groundPos.y, s.groundPos.z)));
    world.addCollisionObject(&ground);
    ground.forceActivationState(ISLAND_SLEEPING);
    btVector3 inertia;
    boxShape.calculateLocalInertia(1.0f, inertia);
    for (const Placement& b : s.boxes) {
      auto m = std::make_unique<btDefaultMotionState>(btTransform(fromEuler(b.euler), btVector3(b.pos.x, b.pos.y, b.pos.z)));
      btRigidBody::btRigidBodyConstructionInfo info(1.0f, m.get(), &boxShape, inertia);
      info.m_friction = kFriction;
      info.m_restitution = 0.0f;
      auto body = std::make_unique<btRigidBody>(info);
      body->setSleepingThresholds(0.1f, 0.1f);
      body->setDamping(dampingFor(0.0f), dampingFor(0.05f));
      world.addRigidBody(body.get());
      motions.push_back(std::move(m));
      bodies.push_back(std::move(body));
    }
    positions.resize(bodies.size());
    rotations.resize(bodies.size());
  }
  ~BareWorld() {
    for (auto& b : bodies) world.removeRigidBody(b.get());
    world.removeCollisionObject(&ground);
  }
  void step() {
    world.stepSimulation(kStep, 0, kStep);
    for (size_t i = 0; i < bodies.size(); ++i) {
      const btRigidBody& b = *bodies[i];
      if (!b.isActive()) continue;
      const btTransform& t = b.getWorldTransform();
      positions[i] = glm::vec3(t.getOrigin().x(), t.getOrigin().y(), t.getOrigin().z());
      btQuaternion q = t.getRotation();
      rotations[i] = glm::quat(q.w(), q.x(), q.y(), q.z());
    }
  }
  int awake() const {
    return static_cast<int>(std::count_if(bodies.begin(), bodies.end(), [](auto& b) { return b->isActive(); }));
  }
};

void perBody(benchmark::State& state, int n) {
  // Seconds per body and step.
  state.counters["per_body"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void runEngine(benchmark::State& state, bool flat, int n) {
  BoxScene s = sceneOf(flat, n);
  buildEngine(s);
  for (int f = 0; f < s.settleFrames; ++f) Engine::instance().frame(kStep);
  for (auto _ : state) Engine::instance().frame(kStep);
  int awake = 0;
  for (SceneObject* o : Engine::instance().roots())
    if (auto* rb = o->getComponent<Rigidbody>(); rb && !rb->isSleeping()) ++awake;
  state.counters["awake"] = awake;
  perBody(state, n);
  state.SetItemsProcessed(state.iterations());
  Engine::instance().clear();
}

void runBare(benchmark::State& state, bool flat, int n) {
  BoxScene s = sceneOf(flat, n);
  BareWorld w(s);
  for (int f = 0; f < s.settleFrames; ++f) w.step();
  for (auto _ : state) w.step();
  benchmark::DoNotOptimize(w.positions.data());
  state.counters["awake"] = w.awake();
  perBody(state, n);
  state.SetItemsProcessed(state.iterations());
}

// A scene clear of the settled flat layer: every body and collider leaves
// the world (setup and settling untimed).
void BM_PhysicsClearEngine(benchmark::State& state) {
  BoxScene s = sceneOf(true, state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    buildEngine(s);
    for (int f = 0; f < 20; ++f) Engine::instance().frame(kStep);
    state.ResumeTiming();
    Engine::instance().clear();
  }
  perBody(state, state.range(0));
}
BENCHMARK(BM_PhysicsClearEngine)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(4000);

// The family over N, and the 500 runs under their first names.
void BM_PhysicsStackedEngine(benchmark::State& state) { runEngine(state, false, state.range(0)); }
void BM_PhysicsStackedBare(benchmark::State& state) { runBare(state, false, state.range(0)); }
void BM_PhysicsAsleepEngine(benchmark::State& state) { runEngine(state, true, state.range(0)); }
void BM_PhysicsAsleepBare(benchmark::State& state) { runBare(state, true, state.range(0)); }
void BM_PhysicsStacked500Engine(benchmark::State& state) { runEngine(state, false, 500); }
void BM_PhysicsStacked500Bare(benchmark::State& state) { runBare(state, false, 500); }
void BM_PhysicsAsleep500Engine(benchmark::State& state) { runEngine(state, true, 500); }
void BM_PhysicsAsleep500Bare(benchmark::State& state) { runBare(state, true, 500); }
#define QUARTET_SWEEP(b) BENCHMARK(b)->Unit(benchmark::kMicrosecond)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)
QUARTET_SWEEP(BM_PhysicsStackedEngine);
QUARTET_SWEEP(BM_PhysicsStackedBare);
QUARTET_SWEEP(BM_PhysicsAsleepEngine);
QUARTET_SWEEP(BM_PhysicsAsleepBare);
#undef QUARTET_SWEEP
BENCHMARK(BM_PhysicsStacked500Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStacked500Bare)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsAsleep500Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsAsleep500Bare)->Unit(benchmark::kMicrosecond);

}  // namespace
