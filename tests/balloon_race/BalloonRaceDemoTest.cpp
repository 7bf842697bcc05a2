// End to end: the real scene played through the pointer, by the demo player or by nobody.
#include <gtest/gtest.h>

#include "BalloonRaceSceneKit.h"
#include "core/RunReport.h"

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

TEST_F(BalloonRaceDemoTest, ARunnerThatNeverFliesCrashesAndFailsTheLevel) {
  load();
  tap("Canvas/normal/btn_play");
  until([&] { return main->_mode == BalloonRaceMain::MODE_FAILED_SCREEN; }, 30);
  ASSERT_EQ(main->_mode, BalloonRaceMain::MODE_FAILED_SCREEN);
  EXPECT_EQ(main->_player->state, Runner::STATE_CRASHED);
  Json report = RunReport::build(frameCount);
  EXPECT_EQ(reportedLevel(report), 0);
  // value() supplies 0 when no coins were ever stored, where indexing a missing key would fail.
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
