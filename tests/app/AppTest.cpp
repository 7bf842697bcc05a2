/*
 * Checks decisions made around a run of the app: which render quality wins, how frame times are
 * summed up and which renderer names count as software. The quality rows pass through the
 * command-line parser and the store, so they need the engine's fixture; the other tests work on
 * plain values and do without it.
 */
#include "app/App.h"

#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "core/GlobalData.h"
#include "platform/base/Log.h"

namespace {

using Quality = RenderSystem::Quality;

class AppTest : public SceneFixture {};

// The command line wins over the store; a store value the game does not know
// falls back to fitting the device, with a log line, and is left as it was.
TEST_F(AppTest, QualityComesFromTheCommandLineThenTheStore) {
  struct Case {
    const char* cli;
    const char* stored;  // null: nothing stored
    Quality expected;
    bool logged;
  } cases[] = {
      {"", nullptr, Quality::Auto, false},    {"low", nullptr, Quality::Low, false},
      {"high", "low", Quality::High, false},  {"", "low", Quality::Low, false},
      {"", "high", Quality::High, false},     {"", "ultra", Quality::Auto, true},
      {"low", "ultra", Quality::Low, false},
  };
  for (const Case& c : cases) {
    // A row starts from a fresh process state, so its result cannot depend on what an earlier row
    // stored.
    Engine::instance().resetProcessState();
    if (c.stored) GlobalData::setString(GlobalData::KEY_QUALITY, c.stored);
    CommandLine cl = CommandLine::parse(c.cli[0] ? std::vector<std::string>{"--quality", c.cli}
                                                 : std::vector<std::string>{});
    ASSERT_TRUE(cl.error.empty()) << cl.error;
    // Opened after parsing, so it holds only what App::quality() itself logs.
    LogCapture log;
    EXPECT_EQ(App::quality(cl), c.expected) << c.cli << " / " << (c.stored ? c.stored : "-");
    EXPECT_EQ(log.contains("quality"), c.logged) << c.cli << " / " << (c.stored ? c.stored : "-");
    if (c.stored) {
      EXPECT_EQ(GlobalData::stringByKey(GlobalData::KEY_QUALITY, ""), c.stored);
    }
  }
}

TEST(AppFrameTimesTest, MedianAndNinetyFifthPercentileByNearestRank) {
  std::vector<float> ms;
  for (int i = 100; i >= 1; --i) ms.push_back(static_cast<float>(i));  // any order
  Json j = App::frameTimes(ms);
  // Nearest rank picks a value that was measured: of 1 to 100 the 50th, not the 50.5 between the
  // middle two.
  EXPECT_EQ(j["median"], 50.0);
  EXPECT_EQ(j["p95"], 95.0);
  EXPECT_EQ(j["frames"], 100);
  Json one = App::frameTimes({7.25f});
  EXPECT_EQ(one["median"], 7.25);
  EXPECT_EQ(one["p95"], 7.25);
  EXPECT_EQ(App::frameTimes({})["frames"], 0);
}

TEST(RenderQualityTest, SoftwareRenderersAreKnownByName) {
  struct Case {
    const char* name;
    bool software;
  } cases[] = {{"llvmpipe (LLVM 15.0.6, 256 bits)", true},
               {"softpipe", true},
               {"Mesa DRI swrast", true},
               {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)", false},
               {"Mali-G78", false},
               {"", false}};
  // The AMD name contains "LLVM" too, so that word alone must not mark a renderer as software.
  for (const Case& c : cases) EXPECT_EQ(RenderSystem::isSoftwareRenderer(c.name), c.software) << c.name;
  EXPECT_EQ(RenderSystem::parseQuality("low"), Quality::Low);
  EXPECT_EQ(RenderSystem::parseQuality("high"), Quality::High);
  // Names match by exact case.
  EXPECT_FALSE(RenderSystem::parseQuality("Low"));
}

}  // namespace
