/*
 * Checks the Utils helpers against fixed expected results: colour parsing and blending, level
 * curves, shuffles, clock stamps, path handling, and what host calls and stack logging write on
 * the desktop. Several tests loop over a local table of cases, and LogCapture collects the log
 * lines so that warnings can be counted. Shared state is set by the test that needs it: the
 * shuffle tests seed the common generator first, and the document path test swaps XDG_DATA_HOME
 * and then restores it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>

#include "core/Utils.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/prefs/TempDir.h"

namespace {

// The default tolerance of 1e-5 is far below one 8-bit step (1/255, about 0.0039), so a channel
// that is off by a single byte value still fails.
void expectColor(const Color& got, const Color& want, float eps = 1e-5f) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], eps) << "channel " << i;
}

// Dividing by 255, not 256, makes a full byte exactly 1.0; 51 becomes 0.2.
Color bytes(int r, int g, int b, int a = 255) {
  return Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

TEST(UtilsColorTest, HexToColor) {
  struct Case {
    const char* hex;
    Color want;
    bool warns;
  };
  const Color black(0, 0, 0, 1);
  // Alpha is read from eight digits and otherwise stays 1. Strings under six characters give
  // opaque black silently, whereas "0x1234" has six characters but only four digits after the
  // prefix, and is expected to log one line.
  const Case cases[] = {
      {"1f334b", bytes(31, 51, 75), false},
      {"1F334B", bytes(31, 51, 75), false},
      {"ffffff", bytes(255, 255, 255), false},
      {"1f334b80", bytes(31, 51, 75, 128), false},
      {"0x1f334b80", bytes(31, 51, 75, 128), false},
      {"0X1f334b80", bytes(31, 51, 75, 128), false},
      {"0x1f334b", bytes(31, 51, 75), false},
      {"1f334b8", bytes(31, 51, 75), false},  // seven digits: no alpha
      {"12345", black, false},
      {"", black, false},
      {"0x1234", black, true},  // too short once the prefix is gone
      {"zz334b", black, true},
      {"1f334bxx", black, true},
  };
  for (const Case& c : cases) {
    // A fresh capture for each string, so the line count below belongs to that string alone.
    LogCapture log;
    SCOPED_TRACE(c.hex);
    expectColor(Utils::HexToColor(c.hex), c.want);
    EXPECT_EQ(log.lines().size(), c.warns ? 1u : 0u);
  }
}

TEST(UtilsColorTest, ColorToHex) {
  struct Case {
    Color c;
    const char* want;
  };
  const Case cases[] = {
      {Color(1, 0.5f, 0, 1), "FF8000FF"},  // 127.5 rounds to the even 128
      {Color(0, 0, 0, 0), "00000000"},
      {bytes(31, 51, 75, 128), "1F334B80"},
      {Color(2, -1, 0.5f / 255.0f, 1.5f / 255.0f), "FF000002"},  // clamped; 0.5 -> 0, 1.5 -> 2
  };
  for (const Case& c : cases) EXPECT_EQ(Utils::ColorToHex(c.c), c.want);
  // The round trip is lossless because n / 255 * 255 rounds back to n; only the prefix and the
  // lower case are lost.
  EXPECT_EQ(Utils::ColorToHex(Utils::HexToColor("0x1f334b80")), "1F334B80");
}

TEST(UtilsColorTest, LerpColorHsv) {
  // With red the largest channel, hue is (g - b) / (max - min) / 6: here (0 - 153) / 255 / 6 =
  // -0.1, which wraps to 0.9. The second colour gives +0.1 in the same way.
  const Color a = bytes(255, 0, 153, 0);    // hue 0.9
  const Color b = bytes(255, 153, 0, 255);  // hue 0.1
  expectColor(Utils::lerpColorHSV(a, b, 0.0f), a);
  expectColor(Utils::lerpColorHSV(a, b, 1.0f), b);
  // Blend factors outside 0 to 1 are clamped to the nearer end instead of extrapolating.
  expectColor(Utils::lerpColorHSV(a, b, -3.0f), a);
  expectColor(Utils::lerpColorHSV(a, b, 7.0f), b);
  // The hue runs straight from 0.9 to 0.1 through 0.5 (cyan), not round
  // through red; alpha blends on its own.
  expectColor(Utils::lerpColorHSV(a, b, 0.5f), Color(0, 1, 1, 0.5f), 1e-3f);
  // From grey (hue 0) only saturation and value move.
  expectColor(Utils::lerpColorHSV(Color(0.5f, 0.5f, 0.5f, 1), Color(1, 0, 0, 1), 0.5f),
              Color(0.75f, 0.375f, 0.375f, 1), 1e-3f);

  expectColor(Utils::getGradulColor(0.0f), Utils::HexToColor("fff600"), 1e-4f);
  expectColor(Utils::getGradulColor(1.0f), Utils::HexToColor("ff00f6"), 1e-4f);
}

TEST(UtilsLevelTest, GetValueByLevel) {
  // Each level closes a tenth of the gap that is left, so the value is 20 - 10 * 0.9^level: 11 at
  // level 1, 20 - 8.1 = 11.9 at level 2, and practically 20 at level 200.
  EXPECT_EQ(Utils::getValueByLevel(10, 20, 0), 10.0f);
  EXPECT_NEAR(Utils::getValueByLevel(10, 20, 1), 11.0f, 1e-4f);
  EXPECT_NEAR(Utils::getValueByLevel(10, 20, 2), 11.9f, 1e-4f);
  EXPECT_NEAR(Utils::getValueByLevel(10, 20, 200), 20.0f, 1e-4f);
  // The truck's capacity truncates this value; single precision matters.
  struct Case {
    int32_t level, capacity;
  };
  // The curve is 1000 - 900 * 0.9^level. Level 5 gives 468.56, cut to 468. Level 1 is exactly 190
  // on paper, so a result a hair below it would truncate to 189.
  for (Case c : {Case{0, 100}, Case{1, 190}, Case{2, 271}, Case{5, 468}})
    EXPECT_EQ(static_cast<int32_t>(Utils::getValueByLevel(100, 1000, c.level)), c.capacity)
        << c.level;
}

// Takes both lists by value because it sorts them; comparing sorted copies also makes repeated
// elements count.
bool isPermutationOf(std::vector<int> v, std::vector<int> of) {
  std::sort(v.begin(), v.end());
  std::sort(of.begin(), of.end());
  return v == of;
}

TEST(UtilsRandomTest, RandomListAppendsShuffledCopies) {
  Random::initState(5);
  const std::vector<int> input{1, 2, 3};
  std::vector<int> out = Utils::randomList(input, 2);
  ASSERT_EQ(out.size(), 6u);
  // The halves are checked separately: every run of three must hold the whole input, which one
  // shuffle across all six elements would not guarantee.
  EXPECT_TRUE(isPermutationOf({out.begin(), out.begin() + 3}, input));
  EXPECT_TRUE(isPermutationOf({out.begin() + 3, out.end()}, input));
  EXPECT_EQ(input, (std::vector<int>{1, 2, 3}));

  EXPECT_TRUE(Utils::randomList(input, 0).empty());
  EXPECT_TRUE(Utils::randomList(input, -1).empty());
  EXPECT_TRUE(Utils::randomList(std::vector<int>{}, 3).empty());

  // Same seed, same lists: it draws only from the shared generator.
  Random::initState(5);
  // Reseeding must replay the same draws, so a second source of randomness inside randomList would
  // show up here.
  EXPECT_EQ(Utils::randomList(input, 2), out);

  std::vector<std::string> words = Utils::randomList(std::vector<std::string>{"a", "b"}, 1);
  EXPECT_EQ(words.size(), 2u);
}

TEST(UtilsRandomTest, RandomIndexArray) {
  Random::initState(1);
  for (int32_t count : {0, 1, 2, 10}) {
    std::vector<int32_t> got = Utils::RandomIndexArray(count);
    std::vector<int> want;
    for (int i = 0; i < count; ++i) want.push_back(i);
    EXPECT_TRUE(isPermutationOf({got.begin(), got.end()}, want)) << count;
  }
  // A negative count yields an empty list, just like 0.
  EXPECT_TRUE(Utils::RandomIndexArray(-3).empty());
}

TEST(UtilsTimeTest, StampsCountFromTheUnixEpoch) {
  // The fine-grained clock: time() may lag behind it by a tick.
  auto nowMs = [] {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  };
  // The two stamps are taken between two readings of the same clock, so the readings bound them
  // without the test having to know the time.
  int64_t before = nowMs();
  int64_t ms = Utils::getTimeMilliseconds();
  int64_t s = Utils::getTimeSeconds();
  int64_t after = nowMs();
  EXPECT_GE(ms, before);
  EXPECT_LE(ms, after + 1);  // rounded, so up to half a millisecond ahead
  EXPECT_GE(s, before / 1000);
  // The extra second leaves room for a stamp that is rounded up instead of cut off.
  EXPECT_LE(s, after / 1000 + 1);
}

TEST(UtilsFileTest, NamesAndFolders) {
  struct Ext {
    const char* url;
    const char* ext;
  };
  // The extension is whatever follows the last dot, so "a.tar.gz" gives "gz"; no dot, or nothing
  // after it, gives an empty string.
  for (Ext c : {Ext{"sprite.png", "png"}, Ext{"a.tar.gz", "gz"}, Ext{"noext", ""}, Ext{"dot.", ""},
                Ext{"", ""}})
    EXPECT_EQ(Utils::findExtNameFromUrl(c.url), c.ext) << c.url;
  EXPECT_EQ(Utils::findNameFromUrl("http://host/dir/name.png"), "");

  struct Back {
    const char* path;
    const char* want;
  };
  // A forward slash takes precedence: "a/b\\c" is cut at the slash and gives "a", although the
  // backslash comes later. Without a separator the path comes back whole, and "/top" is cut at
  // position 0, leaving nothing.
  for (Back c : {Back{"a/b/c", "a/b"}, Back{"a\\b\\c", "a\\b"}, Back{"a/b\\c", "a"},
                 Back{"abc", "abc"}, Back{"/top", ""}, Back{"", ""}})
    EXPECT_EQ(Utils::backDir(c.path), c.want) << c.path;
}

TEST(UtilsFileTest, DocumentFilePathSitsNextToTheDataFolder) {
  TempDir dir;
  const char* old = std::getenv("XDG_DATA_HOME");
  // The value is copied because setenv may invalidate the pointer from getenv. An empty optional
  // records that the variable was not set, so that it is removed again at the end and not left as
  // an empty string.
  std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  // A negative index selects the folder itself, while 0 is already a real document.
  EXPECT_EQ(Utils::documentFilePath(-1), dir.path() + "/Documents");
  EXPECT_EQ(Utils::documentFilePath(3), dir.path() + "/Documents/doc_3");
  EXPECT_EQ(Utils::documentFilePath(0), dir.path() + "/Documents/doc_0");
  if (saved)
    setenv("XDG_DATA_HOME", saved->c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

TEST(UtilsFileTest, GetFileSize) {
  TempDir dir;
  TempDir::write(dir.file("data"), std::string(1234, 'z'));
  TempDir::write(dir.file("empty"), "");
  EXPECT_EQ(Utils::getFileSize(dir.file("data")), 1234);
  EXPECT_EQ(Utils::getFileSize(dir.file("empty")), 0);
  // A missing file and a directory both report 0, so callers cannot tell them from an empty file.
  EXPECT_EQ(Utils::getFileSize(dir.file("missing")), 0);
  EXPECT_EQ(Utils::getFileSize(dir.path()), 0);
}

TEST(UtilsPlatformTest, ActivityCallIsDroppedOnDesktopAndLooksTheClassUpOnce) {
  LogCapture log;
  Utils::callMainActivityJavaFunction("showAd", {"banner", "3"});
  ASSERT_TRUE(Utils::s_class.has_value());
  // The handle is copied before the second call, which must find the stored one and leave it
  // unchanged.
  const int32_t handle = *Utils::s_class;
  Utils::callMainActivityJavaFunction("hideAd", {});
  EXPECT_EQ(Utils::s_class, handle);
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0], "host call showAd(banner, 3) ignored: no host activity");
  EXPECT_EQ(log.lines()[1], "host call hideAd() ignored: no host activity");
}

}  // namespace

// Not inlined, not a tail call and not file-local, so it shows up in the
// stack under its own name.
__attribute__((noinline)) void utilsTestLogStackFromHere() {
  Utils::printStackLog();
  // Keeps the call above from being the last thing in the function; as a tail call it could give
  // up this frame, and the name would be missing from the stack.
  asm volatile("");
}

namespace {

TEST(UtilsPlatformTest, PrintStackLogWritesTheCurrentStack) {
  LogCapture log;
  utilsTestLogStackFromHere();
  ASSERT_EQ(log.lines().size(), 1u);
  const std::string& text = log.lines()[0];
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(text.rfind("Stack Info:\n#0 ", 0), 0u) << text;
  EXPECT_GE(std::count(text.begin(), text.end(), '\n'), 3) << text;
  // Demangled names, innermost first.
  size_t self = text.find("Utils::printStackLog()");
  size_t caller = text.find("utilsTestLogStackFromHere()");
  EXPECT_NE(self, std::string::npos) << text;
  EXPECT_NE(caller, std::string::npos) << text;
  EXPECT_LT(self, caller);
}

}  // namespace
