/*
 * Times object creation, destruction and the per-frame update walk of the scene engine. Two small
 * components are registered by name, so that the template written to a temporary folder can refer
 * to one of them. The benchmarks share the single engine instance and clear it before they build
 * their objects. The program's entry point is here too.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/base/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

namespace {

// A minimal update: each call adds 10 * 0.016 = 0.16 to the angle whatever the frame's time step,
// so the frame cost is mostly the engine's dispatch.
class BenchSpinner : public Component {
 public:
  float speed = 10;
  void update() override { angle += speed * 0.016f; }
  float angle = 0;
};
REGISTER_COMPONENT(BenchSpinner) { t.field("speed", &BenchSpinner::speed); }

// Overrides nothing; it gives the template a component to create by its registered name.
class BenchIdle : public Component {};
REGISTER_COMPONENT(BenchIdle) {}

// Writes the template on the first call and returns the cached folder after that. The temporary
// stream closes at the end of its statement, so the file is complete before the path is handed
// out.
std::string benchAssets() {
  static std::string dir = [] {
    std::string d = std::filesystem::temp_directory_path() / "quartet_bench_assets";
    std::filesystem::create_directories(d + "/prefabs");
    std::ofstream(d + "/prefabs/crate.json") << R"({"name": "crate", "position": [1, 2, 3],
      "components": [{"type": "BenchIdle"}],
      "children": [{"name": "lid", "position": [0, 0.5, 0]}]})";
    return d;
  }();
  return dir;
}

// Making and destroying 10,000 objects from a template (each with a child).
void BM_InstantiateDestroy10k(benchmark::State& state) {
  Resources::setRoot(benchAssets());
  Engine& e = Engine::instance();
  e.clear();
  std::vector<SceneObject*> made;
  made.reserve(10000);
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) made.push_back(SceneObject::instantiate("prefabs/crate"));
    for (SceneObject* o : made) SceneObject::destroy(o);
    // The frame is inside the timed loop, so any destruction work the engine leaves to a frame is
    // counted as well.
    e.frame(1.0f / 60.0f);
    // Drops the pointers to destroyed objects but keeps the reserved capacity, so later passes do
    // not reallocate.
    made.clear();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_InstantiateDestroy10k)->Unit(benchmark::kMillisecond);

// One frame over 5,000 objects, each with one updating component.
void BM_Frame5000Objects(benchmark::State& state) {
  Engine& e = Engine::instance();
  e.clear();
  for (int i = 0; i < 5000; ++i) SceneObject::create("o")->addComponent<BenchSpinner>();
  e.frame(1.0f / 60.0f);
  for (auto _ : state) e.frame(1.0f / 60.0f);
  e.clear();
}
BENCHMARK(BM_Frame5000Objects)->Unit(benchmark::kMicrosecond);

}  // namespace

// Defines main for the whole program, so it may appear in only one of the linked files.
BENCHMARK_MAIN();
