#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <map>

#include "LevelDataTestKit.h"
#include "core/LevelDataMngr.h"
#include "platform/nrbf/NrbfReader.h"
#include "platform/nrbf/NrbfWriter.h"

namespace {

using LD = LevelDataMngr;

std::vector<std::string> fixtures() {
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(levelFixturePath("")))
    if (e.path().extension() == ".bin") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Whatever came out must be self-consistent: the graph writes and reads back
// equal, and a level encodes and decodes to the same values.
void expectCleanResult(const std::vector<uint8_t>& b, const std::string& what) {
  try {
    NrbfGraph g = NrbfReader::read(b);
    ASSERT_EQ(NrbfReader::read(NrbfWriter::write(g)), g) << what;
  } catch (const NrbfError& e) {
    ASSERT_LE(e.offset(), b.size()) << what << ": " << e.what();
  }
  LD::Decoded d = LD::decode(b.data(), b.size());
  if (!d.ok()) {
    ASSERT_EQ(d.data, nullptr) << what;
    ASSERT_EQ(d.error.rfind("byte ", 0), 0u) << what << ": " << d.error;
    return;
  }
  if (!d.data) return;
  std::vector<uint8_t> again = LD::encode(*d.data);
  LD::Decoded e = LD::decode(again.data(), again.size());
  ASSERT_TRUE(e.ok() && e.data) << what << ": " << e.error;
  ASSERT_EQ(LD::toJson(*e.data), LD::toJson(*d.data)) << what;
}

TEST(LevelDataMutationTest, EveryTruncationIsAnErrorAtOrBeforeTheCut) {
  for (const std::string& name : fixtures()) {
    std::vector<uint8_t> full = levelFixture(name);
    for (size_t cut = 1; cut < full.size(); ++cut) {
      std::vector<uint8_t> b(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
      LD::Decoded d = LD::decode(b.data(), b.size());
      ASSERT_FALSE(d.ok()) << name << " cut at " << cut;
      ASSERT_EQ(d.data, nullptr);
      size_t at = std::stoul(d.error.substr(5));
      ASSERT_LE(at, cut) << name << " cut at " << cut << ": " << d.error;
    }
    // No bytes at all is the empty level.
    LD::Decoded none = LD::decode(full.data(), 0);
    ASSERT_TRUE(none.ok() && none.data && none.data->colorDatas.empty());
  }
}

TEST(LevelDataMutationTest, EveryByteFlipGivesACleanErrorOrAConsistentRead) {
  // Every byte of the small fixtures, which hold every record kind Mono
  // writes; every seventh byte of the large one (its colours get a closer
  // look below, and the fuzz target covers the rest).
  for (const std::string& name : fixtures()) {
    std::vector<uint8_t> full = levelFixture(name);
    size_t stride = full.size() > 4096 ? 7 : 1;
    for (size_t i = 0; i < full.size(); i += stride) {
      for (uint8_t mask : {0x01, 0x80, 0xff}) {
        if (stride > 1 && mask != 0xff) continue;
        std::vector<uint8_t> b = full;
        b[i] ^= mask;
        expectCleanResult(b, name + " byte " + std::to_string(i) + " ^ " + std::to_string(mask));
        if (HasFatalFailure()) return;
      }
    }
  }
}

TEST(LevelDataMutationTest, AFlippedColourByteChangesExactlyThatColour) {
  // Find where each live colour's four floats are in Mono's stream, flip a
  // byte there, and the read must differ from the original in that float only.
  std::vector<uint8_t> full = levelFixture("many.bin");
  NrbfGraph g = NrbfReader::read(full);
  LD::Decoded original = LD::decode(full.data(), full.size());
  ASSERT_TRUE(original.ok());
  std::map<size_t, std::pair<size_t, size_t>> at;  // first float byte -> (group, colour)
  const NrbfObject& root = *g.root();
  const NrbfObject& groups = *g.deref(g.deref(*g.member(root, "colorDatas"))->values[0]);
  size_t nGroups = static_cast<size_t>(g.member(*g.deref(*g.member(root, "colorDatas")), "_size")->asInt64());
  for (size_t gi = 0; gi < nGroups; ++gi) {
    const NrbfObject& list = *g.deref(*g.member(*g.deref(groups.values[gi]), "colors"));
    const NrbfObject& items = *g.deref(list.values[0]);
    size_t n = static_cast<size_t>(g.member(list, "_size")->asInt64());
    for (size_t ci = 0; ci < n; ++ci) {
      const NrbfObject& c = *g.deref(items.values[ci]);
      if (full[c.offset] == 1) at[c.offset + 9] = {gi, ci};  // a class by id: 9 bytes, then r g b a
    }
  }
  ASSERT_GT(at.size(), 100u);
  for (auto& [start, where] : at) {
    for (size_t k = 0; k < 16; k += 5) {
      std::vector<uint8_t> b = full;
      b[start + k] ^= 0x5a;
      LD::Decoded d = LD::decode(b.data(), b.size());
      ASSERT_TRUE(d.ok()) << d.error;
      LD::LevelData want = *original.data;
      LD::ColorSerializer& c = want.colorDatas[where.first].colors[where.second];
      float* f = (&c.r) + k / 4;
      *f = std::bit_cast<float>(std::bit_cast<uint32_t>(*f) ^ (0x5au << (8 * (k % 4))));
      ASSERT_EQ(LD::toJson(*d.data), LD::toJson(want)) << "byte " << start + k;
    }
  }
}

}  // namespace
