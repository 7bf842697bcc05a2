// End to end: the real scene played through the pointer, by the demo player or by nobody.
#include <gtest/gtest.h>

#include "BalloonRaceSceneKit.h"
#include "GameRun.h"
#include "core/RunReport.h"
#include "platform/audio/Audio.h"
#include "platform/physics/Physics.h"

#include <limits>

#include <map>
#include <vector>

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
  until([&] { return main->_mode == BalloonRaceMain::MODE_SUCCESS_SCREEN; }, 60);
  ASSERT_EQ(main->_mode, BalloonRaceMain::MODE_SUCCESS_SCREEN) << "after " << Time::time() << " s";
  Json report = RunReport::build(frameCount);
  EXPECT_EQ(report["controller"]["type"], "BalloonRaceMain");
  EXPECT_EQ(reportedLevel(report), 1);
  const int earned = report["controller"]["coins_earned"].get<int>();
  EXPECT_GE(earned, BalloonRaceMain::winCoins(0, 1.2f));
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

// A damaged physics setting flings the figures out of all reason: the demo
// player reads their place as a float and goes on playing (the sanitizer
// build fails on a float-to-int overflow here).
TEST_F(BalloonRaceDemoTest, TheDemoPlayerSurvivesAGravityNoNumberCanHold) {
  const glm::vec3 normal = Physics::gravity();
  for (float g : {-3e38f, 3e38f, -std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(g);
    DemoMode::setEnabled(true);
    load();
    Physics::setGravity({0, g, 0});
    until([&] { return main->_mode == BalloonRaceMain::MODE_FAILED_SCREEN; }, 20);
    frames(30);
    EXPECT_NE(main->_mode, BalloonRaceMain::MODE_WON);
  }
  Physics::setGravity(normal);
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

// Long: thirty courses in a row (six loops of the five) at three frame
// rates, with no race lost, and the later loops take longer to play.
class BalloonRaceDemoLong : public BalloonRaceScene, public ::testing::WithParamInterface<int> {};

TEST_P(BalloonRaceDemoLong, TheDemoPlayerWinsThirtyCoursesInARowAndLaterLoopsTakeLonger) {
  dt = 1.0f / static_cast<float>(GetParam());
  DemoMode::setEnabled(true);
  load();
  constexpr int kCourses = 30;
  int losses = 0;
  int last = main->_mode;
  std::vector<double> wonAt{Time::time()};
  until(
      [&] {
        if (main->_mode == BalloonRaceMain::MODE_LOST && last != BalloonRaceMain::MODE_LOST) ++losses;
        last = main->_mode;
        const int level = GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, 0);
        if (level >= static_cast<int>(wonAt.size())) wonAt.push_back(Time::time());
        return level >= kCourses || losses > 0;
      },
      kCourses * 150.0);
  ASSERT_EQ(losses, 0) << "lost course " << GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, 0) + 1;
  ASSERT_EQ(GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, 0), kCourses) << "after " << Time::time() << " s";
  ASSERT_EQ(wonAt.size(), static_cast<size_t>(kCourses + 1));
  auto loopTime = [&](int loop) {
    const int n = BalloonRaceMain::LEVEL_TEMPLATE_COUNT;
    return (wonAt[static_cast<size_t>((loop + 1) * n)] - wonAt[static_cast<size_t>(loop * n)]) / n;
  };
  std::printf("per course: loop 1 %.1f s, loop 2 %.1f s, loop 3 %.1f s, loop 6 %.1f s\n", loopTime(0), loopTime(1), loopTime(2), loopTime(5));
  EXPECT_GT(loopTime(1), loopTime(0) + 2.0);
  EXPECT_GT(loopTime(2), loopTime(1) + 2.0);
  EXPECT_EQ(main->_level, kCourses - 1) << "the level shown counts on";
}

INSTANTIATE_TEST_SUITE_P(FrameRates, BalloonRaceDemoLong, ::testing::Values(30, 60, 120),
                         [](const ::testing::TestParamInfo<int>& p) { return std::to_string(p.param) + "fps"; });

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
    return GameRun::command("--headless --report --scene balloonrace " + args + " --prefs " + store).report;
  }
  std::string dir;
};

int storedLevel(const Json& report) { return report["prefs"].value("balloonrace.current_level", 0); }

// The binary's demo player through one loop of the five courses at each frame
// rate, without losing one.
TEST(BalloonRaceCommandLine, TheDemoPlayerWinsTheFiveCoursesInARowAtEachFrameRate) {
  for (int fps : {30, 60, 120}) {
    SCOPED_TRACE(testing::Message() << fps << " fps");
    const int frames = 210 * fps;  // 210 s of game time
    StoreRun s;
    const Json j = s.run("--autoplay --dt " + std::to_string(1.0 / fps) + " --frames " + std::to_string(frames));
    ASSERT_FALSE(j.is_discarded());
    EXPECT_GE(storedLevel(j), 5);
    EXPECT_EQ(j["controller"]["races_lost"], 0);
  }
}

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
