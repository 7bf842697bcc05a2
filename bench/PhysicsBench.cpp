#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/base/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

namespace {

// A ground slab and 500 unit boxes: dropped in a loose 10 × 10 × 5 stack,
// or laid out in one layer (`flat`).
std::vector<SceneObject*> buildBoxes(bool flat = false) {
  Engine::instance().clear();
  Time::reset();
  SceneObject* g = SceneObject::create("ground");
  g->transform().setPosition({0, -0.5f, 0});
  g->addComponent<BoxCollider>()->size = {60, 1, 60};
  std::vector<SceneObject*> boxes;
  for (int i = 0; i < 500; ++i) {
    SceneObject* o = SceneObject::create("box");
    int x = i % 10, z = i / 10 % 10, y = i / 100;
    if (flat)
      o->transform().setPosition({(i % 23) * 1.5f - 17.0f, 0.6f, (i / 23) * 1.5f - 17.0f});
    else
      o->transform().setPosition({x * 1.3f - 6.0f, 1.0f + y * 1.5f, z * 1.3f - 6.0f});
    o->transform().setEulerAngles({0, i * 13.0f, 0});
    o->addComponent<Rigidbody>();
    o->addComponent<BoxCollider>();
    boxes.push_back(o);
  }
  return boxes;
}

// The falling and settling phase: 3 s of frames at one physics step each.
void BM_Physics500BoxesSettling(benchmark::State& state) {
  const int kFrames = 150;
  for (auto _ : state) {
    state.PauseTiming();
    buildBoxes();
    state.ResumeTiming();
    for (int f = 0; f < kFrames; ++f) Engine::instance().frame(0.02f);
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.SetLabel("items/s = frames per second");
  Engine::instance().clear();
}
BENCHMARK(BM_Physics500BoxesSettling)->Unit(benchmark::kMillisecond);

// The settled heap: 100 towers of 5 twisted boxes. Bullet keeps such towers
// awake (they tremble at a few cm/s), so this is every contact every frame.
void BM_Physics500BoxesStacked(benchmark::State& state) {
  buildBoxes();
  for (int f = 0; f < 400; ++f) Engine::instance().frame(0.02f);
  for (auto _ : state) Engine::instance().frame(0.02f);
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("items/s = frames per second");
  Engine::instance().clear();
}
BENCHMARK(BM_Physics500BoxesStacked)->Unit(benchmark::kMicrosecond);

// 500 boxes lying side by side, all asleep: the cost of keeping the world in
// step with the transforms.
void BM_Physics500BoxesAsleep(benchmark::State& state) {
  buildBoxes(true);
  for (int f = 0; f < 200; ++f) Engine::instance().frame(0.02f);
  for (auto _ : state) Engine::instance().frame(0.02f);
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("items/s = frames per second");
  Engine::instance().clear();
}
BENCHMARK(BM_Physics500BoxesAsleep)->Unit(benchmark::kMicrosecond);

// Ray casts down through the heap, as pointer picking does.
void BM_Raycast500Boxes(benchmark::State& state) {
  buildBoxes();
  for (int f = 0; f < 200; ++f) Engine::instance().frame(0.02f);
  int n = 0;
  for (auto _ : state) {
    float x = (n % 37) * 0.33f - 6.0f, z = (n % 41) * 0.31f - 6.0f;
    RaycastHit hit;
    benchmark::DoNotOptimize(Physics::raycast({x, 20, z}, {0, -1, 0}, hit));
    ++n;
  }
  state.SetItemsProcessed(state.iterations());
  Engine::instance().clear();
}
BENCHMARK(BM_Raycast500Boxes);

// One particle system's frame: 1000 short sweeps falling onto the heap.
void BM_ParticleSweeps1000(benchmark::State& state) {
  buildBoxes();
  for (int f = 0; f < 200; ++f) Engine::instance().frame(0.02f);
  std::vector<ParticleHit> hits;
  for (auto _ : state) {
    hits.clear();
    for (int i = 0; i < 1000; ++i) {
      glm::vec3 p((i % 25) * 0.5f - 6.0f, 5.1f + (i % 7) * 0.2f, (i / 25) * 0.3f - 6.0f);
      Physics::particleSweep(p, p + glm::vec3(0.05f, -0.3f, 0.05f), 0.05f, Physics::kAllLayers,
                             hits, i);
    }
    benchmark::DoNotOptimize(hits.data());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  Engine::instance().clear();
}
BENCHMARK(BM_ParticleSweeps1000)->Unit(benchmark::kMicrosecond);

}  // namespace
