#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/GlobalData.h"
#include "platform/prefs/Prefs.h"

namespace {

// A store file of its own in the temporary folder, removed afterwards.
class BenchStore {
 public:
  BenchStore() : m_dir(std::filesystem::temp_directory_path() / ("quartet_bench_store_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(m_dir);
    Prefs::open((m_dir / "prefs.db").string());
  }
  ~BenchStore() {
    Prefs::close();
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }

 private:
  std::filesystem::path m_dir;
};

// A plain write: one committed statement.
void BM_StoreSetInt(benchmark::State& state) {
  BenchStore store;
  int32_t v = 0;
  for (auto _ : state) Prefs::setInt("coins", ++v);
}
BENCHMARK(BM_StoreSetInt);

// A coin earned: read and write in one immediate transaction.
void BM_StoreAddValue(benchmark::State& state) {
  BenchStore store;
  for (auto _ : state) GlobalData::addValue(GlobalData::KEY_COINS, 1);
}
BENCHMARK(BM_StoreAddValue);

// A read of a scoped progress key (the scope is worked out on each call).
void BM_StoreScopedRead(benchmark::State& state) {
  BenchStore store;
  GlobalData::setScope("balloongun");
  GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, 4);
  for (auto _ : state) benchmark::DoNotOptimize(GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, 0));
  GlobalData::setScope("");
}
BENCHMARK(BM_StoreScopedRead);

}  // namespace
