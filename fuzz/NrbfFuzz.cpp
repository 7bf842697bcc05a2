// libFuzzer target for the stream reader and the level mapping on top of it.
// Whatever the bytes: a clean NrbfError or a graph; a graph the writer writes
// reads back equal; a level decodes, re-encodes and decodes to the same values.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/LevelDataMngr.h"
#include "platform/nrbf/NrbfReader.h"
#include "platform/nrbf/NrbfWriter.h"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    NrbfGraph g = NrbfReader::read(data, size);
    std::vector<uint8_t> again = NrbfWriter::write(g);
    check(NrbfReader::read(again) == g);
  } catch (const NrbfError&) {
  }
  LevelDataMngr::Decoded d = LevelDataMngr::decode(data, size);
  if (d.ok() && d.data) {
    std::vector<uint8_t> bytes = LevelDataMngr::encode(*d.data);
    LevelDataMngr::Decoded e = LevelDataMngr::decode(bytes.data(), bytes.size());
    check(e.ok() && e.data);
    check(LevelDataMngr::toJson(*e.data) == LevelDataMngr::toJson(*d.data));
  }
  return 0;
}
