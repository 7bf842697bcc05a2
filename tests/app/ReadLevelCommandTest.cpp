/*
 * Runs the game with --read-level on level files and checks the exit status, stdout and stderr of
 * each run. Good fixtures are compared value by value with an expected JSON file that holds floats
 * as bit patterns, so no rounding goes unseen. Bad input must end with status 2, and output that
 * cannot be written with status 1. Inputs that are not fixtures are made in a scratch directory
 * shared by the tests.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "GameRun.h"
#include "LevelDataTestKit.h"

namespace {

// The directory is made on the first call and reused for the rest of the process, so tests need
// distinct names. mkdtemp fills in the X's in place, which is why the template is a local array
// and not a literal.
std::string scratch(const std::string& name) {
  static std::string dir = [] {
    char tmpl[] = "/tmp/quartet_readlevel_XXXXXX";
    return std::string(mkdtemp(tmpl));
  }();
  return dir + "/" + name;
}

// Counts newline characters, so text without a final newline comes out one short: "a" gives 0,
// "a\n" gives 1.
size_t lines(const std::string& s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')); }

// JSON has no number for NaN or the infinities, so these are read from strings. A finite value
// must parse as a float: 1.0 passes, 1 fails the test.
float readFloat(const nlohmann::json& v) {
  if (v.is_string()) {
    std::string s = v.get<std::string>();
    if (s == "NaN") return std::nanf("");
    if (s == "Infinity") return INFINITY;
    if (s == "-Infinity") return -INFINITY;
    ADD_FAILURE() << "unexpected float text " << s;
    return 0;
  }
  EXPECT_TRUE(v.is_number_float()) << v.dump() << " should read as a float";
  return static_cast<float>(v.get<double>());
}

// Compares bits because == would take -0.0 for 0.0. For example, 1065353216 (0x3F800000) wants
// exactly 1.0. Any NaN matches any other, since the printed word carries no payload.
void expectSameFloat(const nlohmann::json& printed, uint32_t wantBits) {
  float got = readFloat(printed);
  float want = std::bit_cast<float>(wantBits);
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got)) << printed.dump();
  } else {
    EXPECT_EQ(std::bit_cast<uint32_t>(got), wantBits) << printed.dump();
  }
}

TEST(ReadLevelCommandTest, PrintsMonoFixturesAsOneJsonLineThatReadsBackExactly) {
  for (const char* name : {"basic", "extreme", "shared", "capacity"}) {
    GameRun r = GameRun::command("--read-level " + levelFixturePath(std::string(name) + ".bin"));
    ASSERT_EQ(r.status, 0) << name << ": " << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(lines(r.out), 1u) << r.out;
    nlohmann::json got = nlohmann::json::parse(r.out);
    std::ifstream in(levelFixturePath(std::string(name) + ".expected.json"));
    nlohmann::json want = nlohmann::json::parse(in);
    // Sizes are asserted before indexing because a non-const json array indexed past its end grows
    // with nulls instead of failing.
    ASSERT_EQ(got["colorDatas"].size(), want["colorDatas"].size()) << name;
    for (size_t i = 0; i < want["colorDatas"].size(); ++i) {
      ASSERT_EQ(got["colorDatas"][i].size(), want["colorDatas"][i].size());
      for (size_t j = 0; j < want["colorDatas"][i].size(); ++j) {
        const auto& c = got["colorDatas"][i][j];
        const auto& w = want["colorDatas"][i][j];
        expectSameFloat(c["r"], w[0]);
        expectSameFloat(c["g"], w[1]);
        expectSameFloat(c["b"], w[2]);
        expectSameFloat(c["a"], w[3]);
      }
    }
    ASSERT_EQ(got["sensorDatas"].size(), want["sensorDatas"].size()) << name;
    for (size_t i = 0; i < want["sensorDatas"].size(); ++i) {
      // An expected row is the plain colour index followed by the bits of x, y and z.
      const auto& s = got["sensorDatas"][i];
      const auto& w = want["sensorDatas"][i];
      EXPECT_EQ(s["colorIndex"].get<int64_t>(), w[0].get<int64_t>());
      expectSameFloat(s["x"], w[1]);
      expectSameFloat(s["y"], w[2]);
      expectSameFloat(s["z"], w[3]);
    }
  }
}

TEST(ReadLevelCommandTest, AnEmptyFileIsTheEmptyLevel) {
  std::string f = scratch("empty_level");
  // The temporary stream creates the file and closes it at once, leaving zero bytes.
  std::ofstream{f};
  GameRun r = GameRun::command("--read-level " + f);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "{\"colorDatas\": [], \"sensorDatas\": []}\n");
}

TEST(ReadLevelCommandTest, ProblemsGetOneLineOnStderrStatusTwoAndNothingOnStdout) {
  std::vector<uint8_t> half = levelFixture("many.bin");
  half.resize(half.size() / 2);
  std::string truncated = scratch("truncated");
  std::ofstream(truncated, std::ios::binary).write(reinterpret_cast<const char*>(half.data()), static_cast<std::streamsize>(half.size()));
  const std::string fifo = scratch("level.fifo");
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = scratch("huge_level");
  std::ofstream{huge};
  // 64u << 20 is 67108864, so the file is a single byte over the limit.
  std::filesystem::resize_file(huge, (64u << 20) + 1);  // a hole: no disk taken
  struct Case {
    std::string args, fragment;
  } cases[] = {
      {"--read-level " + truncated, "level file \"" + truncated + "\": byte "},
      // Not regular files: one would block for ever, the other never ends.
      {"--read-level " + fifo, "level.fifo\": not a regular file"},
      {"--read-level /dev/zero", "\"/dev/zero\": not a regular file"},
      {"--read-level " + huge, "huge_level\": larger than 64 MB"},
      {"--read-level " + levelFixturePath("colordata_root.bin"), "expected the root to be a LevelDataMngr+LevelData"},
      {"--read-level " + levelFixturePath("nullgroup.bin"), "found null"},
      {"--read-level /nonexistent/level_1", "cannot read the level file \"/nonexistent/level_1\""},
      {"--read-level /tmp", "cannot read the level file \"/tmp\": Is a directory"},
      {"--read-level", "--read-level needs a level file"},
  };
  for (const Case& c : cases) {
    GameRun r = GameRun::command(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_NE(r.err.find(c.fragment), std::string::npos) << c.args << ": " << r.err;
    // Without a file argument only the fragment is checked, not the number of lines.
    if (c.args != "--read-level") {
      EXPECT_EQ(lines(r.err), 1u) << r.err;
    }
  }
}

// Output that cannot be written is a failure, not a success.
TEST(ReadLevelCommandTest, AnOutputThatCannotBeWrittenFailsTheRun) {
  // /dev/full opens normally but fails writes with "no space left", so the level is read and only
  // the printing fails.
  const GameRun r = GameRun::command("--read-level " + levelFixturePath("many.bin"), RunOptions().stdoutInto("/dev/full"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("could not write the output"), std::string::npos) << r.err;
}

}  // namespace
