/*
 * Times the level file format in both directions on one synthetic level of about a megabyte. The
 * level is encoded once and shared, and the full decode, the bare stream parse and the encode each
 * run over it. Setting the full decode against the bare parse shows what the mapping to records
 * adds.
 */
#include <benchmark/benchmark.h>

#include "core/LevelDataMngr.h"
#include "platform/nrbf/NrbfReader.h"
#include "platform/nrbf/NrbfWriter.h"

namespace {

// About 1 MB: 200 colour groups of 200 colours and 4000 sensors, as our
// writer (and the runtime's formatter) lay them out.
const std::vector<uint8_t>& oneMegabyteLevel() {
  // The static lambda runs on the first call only; later calls return the same buffer, so its
  // address and size stay fixed for the whole run.
  static std::vector<uint8_t> bytes = [] {
    LevelDataMngr::LevelData d;
    for (int g = 0; g < 200; ++g) {
      LevelDataMngr::ColorData c;
      for (int i = 0; i < 200; ++i) c.colors.emplace_back(Color(g / 200.0f, i / 200.0f, 0.5f, 1.0f));
      d.colorDatas.push_back(std::move(c));
    }
    // Sensor ids repeat, since s % 200 gives sensors 5 and 205 the same id.
    for (int s = 0; s < 4000; ++s) d.sensorDatas.emplace_back(s % 200, glm::vec3(s * 0.5f, 1.0f, -s * 0.25f));
    return LevelDataMngr::encode(d);
  }();
  return bytes;
}

// Bytes to LevelData: the stream parse plus the mapping to records.
void BM_ReadLevel1MB(benchmark::State& state) {
  const auto& b = oneMegabyteLevel();
  for (auto _ : state) {
    LevelDataMngr::Decoded d = LevelDataMngr::decode(b.data(), b.size());
    benchmark::DoNotOptimize(d.data);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.size()));
  state.counters["file_bytes"] = static_cast<double>(b.size());
}
BENCHMARK(BM_ReadLevel1MB)->Unit(benchmark::kMillisecond);

// The stream parse alone.
void BM_ReadGraph1MB(benchmark::State& state) {
  const auto& b = oneMegabyteLevel();
  for (auto _ : state) {
    NrbfGraph g = NrbfReader::read(b);
    benchmark::DoNotOptimize(g.rootId);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.size()));
}
BENCHMARK(BM_ReadGraph1MB)->Unit(benchmark::kMillisecond);

void BM_WriteLevel1MB(benchmark::State& state) {
  // Decoding once before the loop leaves only the encode in the timing; d.data is dereferenced on
  // each pass, so this decode has to succeed.
  LevelDataMngr::Decoded d = LevelDataMngr::decode(oneMegabyteLevel().data(), oneMegabyteLevel().size());
  for (auto _ : state) {
    std::vector<uint8_t> b = LevelDataMngr::encode(*d.data);
    benchmark::DoNotOptimize(b.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * oneMegabyteLevel().size()));
}
BENCHMARK(BM_WriteLevel1MB)->Unit(benchmark::kMillisecond);

}  // namespace
