// End to end: the real scene played through the pointer, by the demo player or by nobody.
#include <gtest/gtest.h>

#include "BalloonRaceSceneKit.h"
#include "core/RunReport.h"
#include "platform/audio/Audio.h"

#include <map>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using BalloonRaceDemoTest = BalloonRaceScene;

TEST_F(BalloonRaceDemoTest, TheDemoPlayerFinishesTheFirstRaceAndIsPaid) {
  DemoMode::setEnabled(true);
  load();
  // until() returns both on success and on timeout, so the mode is asserted again afterwards.
  until([&] { return main->_mode == BalloonRaceMain::MODE_SUCCESS_SCREEN; }, 60);
  ASSERT_EQ(main->_mode, BalloonRaceMain::MODE_SUCCESS_SCREEN) << "after " << Time::time() << " s";
  Json report = RunReport::build(frameCount);
  EXPECT_EQ(report["controller"]["type"], "BalloonRaceMain");
  EXPECT_EQ(reportedLevel(report), 1);
  const int earned = report["controller"]["coins_earned"].get<int>();
  // The least expected is 40 * 1.2 = 48 coins; landing on a higher stage part pays more, hence "at
  // least".
  EXPECT_GE(earned, BalloonRaceMain::winCoins(0, 1.2f));
  // The store starts empty, so the total equals what this race earned.
  EXPECT_EQ(report["prefs"]["coins"].get<int>(), earned);
}

// Every moment of a race is heard: a whole course played by the demo player.
TEST_F(BalloonRaceDemoTest, TheRaceIsHeardFromGrabbingABalloonToBeingPassed) {
  Audio::useRecording();
  DemoMode::setEnabled(true);
  load();
  until([&] { return main->_mode == BalloonRaceMain::MODE_PLAYING; }, 10);
  Audio::clearLog();
  until([&] { return main->_mode != BalloonRaceMain::MODE_PLAYING; }, 60);
  ASSERT_EQ(main->_mode, BalloonRaceMain::MODE_WON);
  std::map<std::string, int> heard;
  for (const auto& e : Audio::log()) ++heard[e.clip];
  for (const char* clip : {Runner::SOUND_GRAB, Runner::SOUND_LEAP, Runner::SOUND_RELEASE, BalloonRaceMain::SOUND_PASS})
    EXPECT_GE(heard[clip], 1) << clip;
  EXPECT_EQ(heard[Runner::SOUND_CRASH], 0);
  EXPECT_LE(heard[Runner::SOUND_GRAB], 10) << "at most the ten balloons of the player's lane: none of the competitors'";
}

TEST_F(BalloonRaceDemoTest, ARunnerThatNeverFliesCrashesAndFailsTheLevel) {
  Audio::useRecording();
  load();
  tap("Canvas/normal/btn_play");
  until([&] { return main->_mode == BalloonRaceMain::MODE_FAILED_SCREEN; }, 30);
  ASSERT_EQ(main->_mode, BalloonRaceMain::MODE_FAILED_SCREEN);
  EXPECT_EQ(main->_player->state, Runner::STATE_CRASHED);
  int crashes = 0;
  for (const auto& e : Audio::log()) crashes += e.clip == Runner::SOUND_CRASH;
  EXPECT_EQ(crashes, 1);
  Json report = RunReport::build(frameCount);
  EXPECT_EQ(reportedLevel(report), 0);
  EXPECT_EQ(report["prefs"].value("coins", 0), 0);
}

// Long: the five courses one after another.
using BalloonRaceDemoLong = BalloonRaceDemoTest;

TEST_F(BalloonRaceDemoLong, TheDemoPlayerFinishesLevelsZeroToFourInARow) {
  DemoMode::setEnabled(true);
  load();
  int losses = 0;
  int last = main->_mode;
  until(
      [&] {
        // Counts entries into the lost mode, not the frames spent in it: `last` holds the mode of
        // the previous call, so a loss shown for 100 frames adds one.
        if (main->_mode == BalloonRaceMain::MODE_LOST && last != BalloonRaceMain::MODE_LOST) ++losses;
        last = main->_mode;
        // Finishing level 4 stores 5, which ends the wait. The limit allows 90 s for each course,
        // 450 s together, retries included.
        return GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, 0) >= 5;
      },
      5 * 90.0);
  EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, 0), 5) << "after " << Time::time() << " s";
  EXPECT_EQ(losses, 0);
}

}  // namespace

namespace {

// The real binary on a store that outlives the run, as a player's phone keeps it.
struct StoreRun {
  std::string store;
  StoreRun() {
    char tmpl[] = "/tmp/quartet_race_XXXXXX";
    dir = mkdtemp(tmpl);
    store = dir + "/prefs.db";
  }
  ~StoreRun() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  Json run(const std::string& args) const {
    const std::string cmd =
        std::string(QUARTET_BINARY) + " --headless --report --scene balloonrace " + args + " --prefs " + store + " 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      std::array<char, 4096> buf{};
      while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
      pclose(p);
    }
    const size_t nl = out.size() < 2 ? std::string::npos : out.find_last_of('\n', out.size() - 2);
    return Json::parse(out.substr(nl == std::string::npos ? 0 : nl + 1), nullptr, false);
  }
  std::string dir;
};

int storedLevel(const Json& report) { return report["prefs"].value("balloonrace.current_level", 0); }

// Killed on the very frame after the finish, and started again: the next run
// races the next course and the coins of the first were paid once.
TEST(BalloonRaceCommandLine, ARunEndedRightAfterAWinGoesOnWithTheNextCourse) {
  // The first frame that has paid the win (the run is deterministic).
  int lo = 1, hi = 4000;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    StoreRun probe;
    const Json j = probe.run("--autoplay --frames " + std::to_string(mid));
    ASSERT_FALSE(j.is_discarded());
    if (j["prefs"].value("coins", 0) > 0) hi = mid; else lo = mid + 1;
  }
  StoreRun s;
  const Json first = s.run("--autoplay --frames " + std::to_string(lo));
  ASSERT_EQ(first["controller"]["_mode"], BalloonRaceMain::MODE_WON) << first.dump();
  const int paid = first["controller"]["coins_earned"].get<int>();
  EXPECT_EQ(storedLevel(first), 1);
  EXPECT_EQ(first["prefs"]["coins"].get<int>(), paid);

  const Json idle = s.run("--frames 200");  // the start screen of the next course, nothing played
  EXPECT_EQ(idle["controller"]["_level"], 1);
  EXPECT_EQ(storedLevel(idle), 1);
  EXPECT_EQ(idle["prefs"]["coins"].get<int>(), paid);

  const Json second = s.run("--autoplay --frames 3000");
  EXPECT_GE(storedLevel(second), 2);
  EXPECT_GT(second["prefs"]["coins"].get<int>(), paid);
}

}  // namespace
