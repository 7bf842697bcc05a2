#include <benchmark/benchmark.h>

#include <string>

#include "app/InputScript.h"
#include "platform/input/Input.h"

namespace {

// Replaying a script of N events, one a frame: each frame finds its own
// events, so the whole replay grows with N, not N².
void BM_ReplayScript(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::string text;
  for (int f = 1; f <= n; ++f) text += std::to_string(f) + (f % 2 ? " down 100 200\n" : " up 100 200\n");
  InputScript script;
  std::string err;
  if (!script.parse(text, err)) state.SkipWithError(err.c_str());
  for (auto _ : state) {
    for (int f = 1; f <= n; ++f) {
      script.feed(f);
      Input::reset();  // drop the queued events; the bench measures the lookup
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ReplayScript)->Arg(1000)->Arg(10000)->Arg(125000)->Unit(benchmark::kMillisecond);

}  // namespace
