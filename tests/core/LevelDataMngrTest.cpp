/*
 * Checks that levels stored in the binary .NET serialization format decode, encode and print as
 * JSON without losing a bit, and that malformed streams give an error instead of data. Streams
 * come from fixtures written by Mono, from the encoder itself, or from a parsed graph that a test
 * edits and writes out again before decoding. A decode has three outcomes that the tests keep
 * apart: data, an error with null data, and null data with no error. The file-level tests go
 * through the shared resource root, which has to point at the right folder before a level is read
 * or written.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

#include "LevelDataTestKit.h"
#include "core/LevelDataMngr.h"
#include "platform/base/Log.h"
#include "platform/nrbf/NrbfReader.h"
#include "platform/nrbf/NrbfWriter.h"
#include "platform/scene/Resources.h"

namespace {

using LD = LevelDataMngr;

// Floats are compared by bit pattern because == would call NaN unequal to itself and -0.0 equal to
// 0.0, hiding a lost sign.
uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

// The expected file lists floats as bit patterns; "nolist" is a null colour list.
void expectMatches(const LD::LevelData& d, const nlohmann::json& want, const std::string& name) {
  // Both list keys must be present in the expected file, since operator[] on a const json does not
  // add a missing one; a null value stands for a null list and must decode as an empty one. A
  // failed ASSERT leaves this helper only, so the calling test goes on to its next fixture.
  const auto& groups = want["colorDatas"];
  size_t nGroups = groups.is_null() ? 0 : groups.size();
  ASSERT_EQ(d.colorDatas.size(), nGroups) << name;
  for (size_t i = 0; i < nGroups; ++i) {
    const auto& g = groups[i];
    // The string has to be caught first: size() of a json string is 1, so "nolist" would otherwise
    // count as one colour.
    size_t n = g.is_string() ? 0 : g.size();
    ASSERT_EQ(d.colorDatas[i].colors.size(), n) << name << " group " << i;
    for (size_t j = 0; j < n; ++j) {
      const LD::ColorSerializer& c = d.colorDatas[i].colors[j];
      EXPECT_EQ((std::vector<uint32_t>{bits(c.r), bits(c.g), bits(c.b), bits(c.a)}), g[j].get<std::vector<uint32_t>>())
          << name << " group " << i << " colour " << j;
    }
  }
  const auto& sensors = want["sensorDatas"];
  size_t nSensors = sensors.is_null() ? 0 : sensors.size();
  ASSERT_EQ(d.sensorDatas.size(), nSensors) << name;
  for (size_t i = 0; i < nSensors; ++i) {
    const LD::ColorSensorData& s = d.sensorDatas[i];
    // Each expected sensor is an array: the colour index as a plain integer, then x, y and z as
    // bit patterns.
    EXPECT_EQ(s.colorIndex, sensors[i][0].get<int64_t>()) << name << " sensor " << i;
    EXPECT_EQ((std::vector<uint32_t>{bits(s.localPosition.x), bits(s.localPosition.y), bits(s.localPosition.z)}),
              (std::vector<uint32_t>{sensors[i][1].get<uint32_t>(), sensors[i][2].get<uint32_t>(), sensors[i][3].get<uint32_t>()}))
        << name << " sensor " << i;
  }
}

// An absent file leaves nothing to parse, so the parser throws and the test fails instead of
// comparing against an empty document.
nlohmann::json expected(const std::string& name) {
  std::ifstream in(levelFixturePath(name + ".expected.json"));
  return nlohmann::json::parse(in);
}

LD::Decoded decode(const std::vector<uint8_t>& b) { return LD::decode(b.data(), b.size()); }

const char* kGoodFixtures[] = {"empty", "basic", "shared", "nulls", "nullcolors", "capacity", "extreme", "many"};

TEST(LevelDataMngrTest, ReadsWhatMonosFormatterWroteExactly) {
  // Shared instances and a list owned by two groups (shared), null lists and
  // null runs in spare capacity (nulls, nullcolors), _size below capacity with
  // stale entries behind it (capacity), extreme floats and ints (extreme).
  for (const char* name : kGoodFixtures) {
    LD::Decoded d = decode(levelFixture(std::string(name) + ".bin"));
    ASSERT_TRUE(d.ok()) << name << ": " << d.error;
    // ok() alone does not prove there is a level: a null root is also ok, with null data.
    ASSERT_NE(d.data, nullptr) << name;
    expectMatches(*d.data, expected(name), name);
  }
}

TEST(LevelDataMngrTest, RejectsGraphsThatAreNotALevel) {
  struct Case {
    const char* fixture;
    const char* fragment;
  } cases[] = {
      {"colordata_root.bin", "expected the root to be a LevelDataMngr+LevelData of Assembly-CSharp, found a LevelDataMngr+ColorData"},
      {"string_root.bin", "found a string"},
      {"int_array_root.bin", "found an array"},
      {"nullgroup.bin", "expected a LevelDataMngr+ColorData in colorDatas, found null"},
  };
  for (const Case& c : cases) {
    LD::Decoded d = decode(levelFixture(c.fixture));
    EXPECT_EQ(d.data, nullptr) << c.fixture;
    EXPECT_NE(d.error.find(c.fragment), std::string::npos) << c.fixture << ": " << d.error;
    // rfind with start position 0 can match only at the beginning, so this asks that the message
    // open with the byte position.
    EXPECT_EQ(d.error.rfind("byte ", 0), 0u) << d.error;
  }
}

// Values that a careless round trip would change: negative zero, NaN, both infinities, the
// smallest denormal, a group with no colours between two filled ones, and the lowest int32 as an
// index.
LD::LevelData sample() {
  LD::LevelData d;
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  d.colorDatas.push_back({{LD::ColorSerializer(Color(1, 0, 0, 1)), LD::ColorSerializer(Color(-0.0f, nan, inf, -inf))}});
  d.colorDatas.push_back({});
  d.colorDatas.push_back({{LD::ColorSerializer(Color(std::numeric_limits<float>::denorm_min(), 0.1f, 3.4e38f, -1))}});
  d.sensorDatas.push_back(LD::ColorSensorData(2, glm::vec3(1.5f, -2, 1e-30f)));
  d.sensorDatas.push_back(LD::ColorSensorData(std::numeric_limits<int32_t>::min(), glm::vec3(0)));
  return d;
}

TEST(LevelDataMngrTest, WrittenLevelsReadBackBitForBit) {
  LD::LevelData empty;
  for (const LD::LevelData& d : {sample(), empty}) {
    std::vector<uint8_t> bytes = LD::encode(d);
    LD::Decoded back = decode(bytes);
    ASSERT_TRUE(back.ok()) << back.error;
    // The sizes are asserted, not just expected, because the loops below index both levels with
    // the same i and j.
    ASSERT_EQ(back.data->colorDatas.size(), d.colorDatas.size());
    for (size_t i = 0; i < d.colorDatas.size(); ++i) {
      ASSERT_EQ(back.data->colorDatas[i].colors.size(), d.colorDatas[i].colors.size());
      for (size_t j = 0; j < d.colorDatas[i].colors.size(); ++j) {
        const auto& a = d.colorDatas[i].colors[j];
        const auto& b = back.data->colorDatas[i].colors[j];
        EXPECT_EQ((std::vector<uint32_t>{bits(a.r), bits(a.g), bits(a.b), bits(a.a)}),
                  (std::vector<uint32_t>{bits(b.r), bits(b.g), bits(b.b), bits(b.a)}));
      }
    }
    ASSERT_EQ(back.data->sensorDatas.size(), d.sensorDatas.size());
    for (size_t i = 0; i < d.sensorDatas.size(); ++i) {
      EXPECT_EQ(back.data->sensorDatas[i].colorIndex, d.sensorDatas[i].colorIndex);
      EXPECT_EQ(bits(back.data->sensorDatas[i].localPosition.z), bits(d.sensorDatas[i].localPosition.z));
    }
  }
}

TEST(LevelDataMngrTest, WriterUsesMonosClassesMembersAndLibraries) {
  // Same class records, member names and member types as Mono's stream of the
  // same level, so the runtime's own formatter can read our files.
  NrbfGraph mono = NrbfReader::read(levelFixture("basic.bin"));
  LD::Decoded d = decode(levelFixture("basic.bin"));
  ASSERT_TRUE(d.ok());
  NrbfGraph g = NrbfReader::read(LD::encode(*d.data));
  EXPECT_EQ(g.libraries, mono.libraries);
  // Collects one class record per name; emplace keeps the first, so many objects of one class
  // count once. Objects for which classOf gives null are passed over.
  auto classes = [](const NrbfGraph& x) {
    std::map<std::string, NrbfClassInfo> m;
    for (const NrbfObject& o : x.objects())
      if (const NrbfClassInfo* c = x.classOf(o)) m.emplace(c->name, *c);
    return m;
  };
  auto ours = classes(g), theirs = classes(mono);
  // Equal counts, plus every one of Mono's names being found in ours, mean that neither side has a
  // class the other lacks.
  EXPECT_EQ(ours.size(), theirs.size());
  for (auto& [name, c] : theirs) {
    ASSERT_TRUE(ours.count(name)) << name;
    EXPECT_TRUE(ours[name] == c) << name;
  }
  for (const NrbfObject& o : g.objects()) {
    if (o.kind == NrbfObject::Kind::Class && g.classOf(o)->name.ends_with("Serializer")) {
      EXPECT_TRUE(o.inlined) << "value types travel inline";
    }
  }
}

TEST(LevelDataMngrTest, ListsHonourSizeAndRejectABadOne) {
  // Take Mono's "capacity" stream and change the colour list's _size.
  NrbfGraph g = NrbfReader::read(levelFixture("capacity.bin"));
  // Decodes the stream with another _size for the colour list, the second value of its object.
  // Each call edits a fresh copy, so one size does not carry over into the next.
  auto withSize = [&](int32_t size) {
    NrbfGraph copy = g;
    for (size_t i = 0; i < copy.objects().size(); ++i) {
      NrbfObject& o = copy.objectAt(i);
      const NrbfClassInfo* c = copy.classOf(o);
      // The trailing comma and space pick out the list, whose generic class name has the element
      // type followed by its assembly; the bare element class name does not contain them.
      if (c && c->name.find("ColorSerializer, ") != std::string::npos) o.values[1] = NrbfValue::int32(size);
    }
    return decode(NrbfWriter::write(copy));
  };
  LD::Decoded two = withSize(2);
  ASSERT_TRUE(two.ok()) << two.error;
  EXPECT_EQ(two.data->colorDatas[0].colors.size(), 2u);
  LD::Decoded all = withSize(16);  // the whole capacity: the stale entries come back
  ASSERT_TRUE(all.ok()) << all.error;
  EXPECT_EQ(all.data->colorDatas[0].colors.size(), 16u);
  // Entry 9 lies behind the size of 2 used above, so reading it shows that _size alone decides
  // what is returned, not what the array holds.
  EXPECT_EQ(all.data->colorDatas[0].colors[9].r, 9.0f);
  // The nearest values outside the valid range: one past the capacity of 16, and one below zero.
  for (int32_t bad : {17, -1}) {
    LD::Decoded d = withSize(bad);
    EXPECT_EQ(d.data, nullptr);
    EXPECT_NE(d.error.find("expected the _size of colors to be 0 to 16, found " + std::to_string(bad)), std::string::npos) << d.error;
  }
}

TEST(LevelDataMngrTest, SharedListsCannotBlowALevelUp) {
  // 4000 groups that all own one list of 1000 colours: 4 million entries from
  // about 60 kB. Shared lists copy, so the reader stops at one entry per four bytes.
  LD::LevelData one;
  one.colorDatas.push_back({std::vector<LD::ColorSerializer>(1000, LD::ColorSerializer(Color(1)))});
  // These groups start out empty so that the encoded stream stays small; the sharing is made
  // afterwards, by editing references in the graph.
  for (int i = 0; i < 4000; ++i) one.colorDatas.push_back({});
  NrbfGraph g = NrbfReader::read(LD::encode(one));
  int32_t sharedList = 0;
  std::vector<size_t> groups;
  for (size_t i = 0; i < g.objects().size(); ++i) {
    const NrbfClassInfo* c = g.classOf(g.objects()[i]);
    if (c && c->name == "LevelDataMngr+ColorData") {
      // 0 means no list found yet. The first group met is taken to be the one with 1000 colours,
      // and the id of its list is what all groups then receive.
      if (!sharedList) sharedList = g.objects()[i].values[0].ref;
      groups.push_back(i);
    }
  }
  // With the first group included, 4001 groups now refer to the same 1000 colours, or 4,001,000
  // entries if copied out. At one entry per four bytes, about 60 kB allows only some 15,000, so
  // the limit is passed after about 15 groups.
  for (size_t i : groups) g.objectAt(i).values[0] = NrbfValue::reference(sharedList);
  std::vector<uint8_t> bomb = NrbfWriter::write(g);
  LD::Decoded d = decode(bomb);
  EXPECT_EQ(d.data, nullptr);
  EXPECT_NE(d.error.find("shared lists expand it"), std::string::npos) << d.error;
}

TEST(LevelDataMngrTest, FloatsPrintInTheirShortestRoundTripForm) {
  struct Case {
    float f;
    const char* text;
  } cases[] = {
      {1.0f, "1.0"}, {-0.0f, "-0.0"}, {0.0f, "0.0"}, {0.1f, "0.1"}, {16777216.0f, "16777216.0"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"}, {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {std::numeric_limits<float>::quiet_NaN(), "\"NaN\""}, {std::numeric_limits<float>::infinity(), "\"Infinity\""},
      {-std::numeric_limits<float>::infinity(), "\"-Infinity\""},
  };
  for (const Case& c : cases) EXPECT_EQ(LD::floatJson(c.f), c.text);
  // Every printed finite float reads back to the same 32 bits.
  for (uint32_t b = 0; b < 0x7f800000u; b += 0x00012345u) {
    float f = std::bit_cast<float>(b);
    float back = std::strtof(LD::floatJson(f).c_str(), nullptr);
    ASSERT_EQ(bits(back), b) << LD::floatJson(f);
    // Negating flips only the sign bit, which covers the negative half of the range; the first
    // pass, with b at 0, checks -0.0.
    back = std::strtof(LD::floatJson(-f).c_str(), nullptr);
    ASSERT_EQ(bits(back), bits(-f)) << LD::floatJson(-f);
  }
}

TEST(LevelDataMngrTest, JsonLineHasTheDocumentedShape) {
  LD::LevelData d;
  d.colorDatas.push_back({{LD::ColorSerializer(Color(1, 0.5f, 0, 1))}});
  d.colorDatas.push_back({});
  d.sensorDatas.push_back(LD::ColorSensorData(1, glm::vec3(0, -0.0f, 2)));
  // The text is compared whole, so spacing counts too: a space follows the colon of the two outer
  // keys but not those inside a colour or sensor. The empty second group must still print as [],
  // or later groups would shift and sensor indices would point at the wrong one.
  EXPECT_EQ(LD::toJson(d),
            "{\"colorDatas\": [[{\"r\":1.0,\"g\":0.5,\"b\":0.0,\"a\":1.0}], []], "
            "\"sensorDatas\": [{\"colorIndex\":1,\"x\":0.0,\"y\":-0.0,\"z\":2.0}]}");
  EXPECT_EQ(LD::toJson(LD::LevelData{}), "{\"colorDatas\": [], \"sensorDatas\": []}");
}

TEST(LevelDataMngrTest, NullRootIsNoLevelAndNoError) {
  NrbfGraph g;  // root id 0, nothing else
  LD::Decoded d = decode(NrbfWriter::write(g));
  EXPECT_TRUE(d.ok()) << d.error;
  EXPECT_EQ(d.data, nullptr);
}

// Gives each test its own empty resource root on disk, so level numbers can be reused between
// tests.
class LevelFilesTest : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so the template must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/quartet_levels_XXXXXX";
    dir = mkdtemp(tmpl);
    Resources::setRoot(dir.string());
  }
  void TearDown() override {
    // The root outlives the test, so it is set back before the folder it names is removed; later
    // tests would otherwise look in a deleted folder.
    Resources::setRoot(QUARTET_DEFAULT_ASSETS);
    std::filesystem::remove_all(dir);
  }
  void put(const std::string& file, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(dir / "data");
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the test reads them.
    std::ofstream(dir / "data" / file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
};

// A level without a file, or with one of zero bytes, is a valid empty level and not null; null is
// kept for content that cannot be decoded, as the next test shows.
TEST_F(LevelFilesTest, MissingOrEmptyFilesReadAsAnEmptyLevel) {
  auto missing = LD::readLevelData(3);
  ASSERT_NE(missing, nullptr);
  EXPECT_TRUE(missing->colorDatas.empty() && missing->sensorDatas.empty());
  put("level_4.bytes", {});
  auto empty = LD::readLevelData(4);
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->colorDatas.empty() && empty->sensorDatas.empty());
}

TEST_F(LevelFilesTest, ABrokenFileLogsOneLineAndReadsAsNone) {
  std::vector<uint8_t> b = levelFixture("basic.bin");
  // Cutting the stream in half makes it end in the middle of the graph.
  b.resize(b.size() / 2);
  put("level_2.bytes", b);
  LogCapture log;
  EXPECT_EQ(LD::readLevelData(2), nullptr);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.contains("level data \"data/level_2\": byte ")) << log.lines()[0];
}

TEST_F(LevelFilesTest, WriteThenReadByLevelNumber) {
  ASSERT_TRUE(LD::writeLevelData(7, sample()));
  EXPECT_TRUE(std::filesystem::exists(dir / "data" / "level_7.bytes"));
  auto d = LD::readLevelData(7);
  ASSERT_NE(d, nullptr);
  // Compared as JSON because the sample holds NaN, which prints as the text "NaN" and so matches
  // itself; -0.0 also keeps its sign there.
  EXPECT_EQ(LD::toJson(*d), LD::toJson(sample()));
  // Rewriting replaces the file the reader finds, even without the extension.
  put("level_8", LD::encode(sample()));
  ASSERT_TRUE(LD::writeLevelData(8, LD::LevelData{}));
  EXPECT_TRUE(LD::readLevelData(8)->colorDatas.empty());
  // The write must have gone to the existing level_8 and made no second file beside it, which
  // would leave two candidates for one level.
  EXPECT_FALSE(std::filesystem::exists(dir / "data" / "level_8.bytes"));
}

TEST(LevelDataMngrTest, ShippedSampleLevelsRead) {
  // This test does not use the temporary-folder fixture, so it sets the root itself and does not
  // depend on which test ran before.
  Resources::setRoot(QUARTET_DEFAULT_ASSETS);
  LogCapture log;
  for (int level : {1, 2, 3}) {
    auto d = LD::readLevelData(level);
    ASSERT_NE(d, nullptr) << level;
    EXPECT_FALSE(d->colorDatas.empty()) << level;
    EXPECT_FALSE(d->sensorDatas.empty()) << level;
    for (const auto& s : d->sensorDatas) {
      EXPECT_GE(s.colorIndex, 0);
      // A sensor's colorIndex selects one of the level's colour groups, so it must be below their
      // number.
      EXPECT_LT(static_cast<size_t>(s.colorIndex), d->colorDatas.size()) << "level " << level;
    }
  }
  // Checked once after the loop, so a line logged while reading any of the three levels fails the
  // test.
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
