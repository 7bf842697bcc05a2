#include <benchmark/benchmark.h>

#include <string>

#include "core/Lang.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"

namespace {

// A label built in code each time a screen shows: one lookup, one number.
void BM_LangTextWithPlaceholder(benchmark::State& state) {
  Resources::setRoot(Resources::defaultRoot());
  Lang::setLanguage(state.range(0) == 0 ? "en" : "zh-Hans");
  int64_t level = 0;
  for (auto _ : state) benchmark::DoNotOptimize(Lang::text("common.level", {{"level", ++level}}));
  Lang::reset();
}
BENCHMARK(BM_LangTextWithPlaceholder)->Arg(0)->Arg(1);

// A change of language from the menu: the table read and every keyed label of
// the menu read again.
void BM_LangSwitchInTheMenu(benchmark::State& state) {
  Resources::setRoot(Resources::defaultRoot());
  Engine::instance().loadScene("menu");
  int i = 0;
  for (auto _ : state) Lang::setLanguage(Lang::LANGUAGES[++i % 3]);
  Engine::instance().resetProcessState();
}
BENCHMARK(BM_LangSwitchInTheMenu)->Unit(benchmark::kMicrosecond);

}  // namespace
