// Whole runs of the Balloon Gun: the demo player plays through the pointer
// only and must win levels; the command line reports the result.
#include <gtest/gtest.h>

#include "GameRun.h"

#include <cstdio>
#include <string>

#include "BalloonGunTestKit.h"
#include "core/RunReport.h"
#include "balloongun/BalloonGunDemoPlayer.h"
#include "balloongun/Killer.h"
#include "platform/prefs/TempDir.h"

namespace {

// Plays whole levels with the demo player, in this process and through the command line. SetUp
// turns demo mode on and fixes the random seed before it loads the scene, then playUntil steps
// single frames until the saved level shows a win. The number of frames played goes into the run
// report, whose fields are checked against the controller and the preferences.
class BalloonGunPlayTest : public BalloonGunFixture {
 protected:
  void SetUp() override {
    BalloonGunFixture::SetUp();
    DemoMode::setEnabled(true);
    Random::initState(0);
    gun = loadScene();
    ASSERT_TRUE(gun);
  }
  // Frames until `done` holds or `maxSeconds` of game time have passed; false on time-out.
  template <class F>
  bool playUntil(F done, float maxSeconds) {
    // Counts 60 frames to the second, so a limit of 90 allows 5400 frames.
    for (int i = 0; i < static_cast<int>(maxSeconds * 60); ++i) {
      frames(1);
      ++played;
      if (done()) return true;
    }
    return false;
  }
  BalloonGun* gun = nullptr;
  int played = 1;
};

TEST_F(BalloonGunPlayTest, TheDemoPlayerWinsLevelOneAndTheReportShowsIt) {
  // Levels count from 0, so a saved 1 means that the first level is won.
  ASSERT_TRUE(playUntil([&] { return GlobalData::intByKey("current_level", 0) == 1; }, 90))
      << "mode " << gun->_mode << " stage " << gun->_currStageIndex;
  int coins = GlobalData::intByKey("coins", 0);
  EXPECT_GT(coins, 0);
  EXPECT_EQ(gun->_gameResult, BalloonGun::RESULT_WON);
  auto* demo = gun->getComponent<BalloonGunDemoPlayer>();
  EXPECT_GT(demo->shots, 4) << "it played by shooting";
  Json r = RunReport::build(played);
  EXPECT_EQ(r["scene"], "balloongun");
  // The report shows the stored key, which carries the scene's name in front, while "coins" has no
  // such prefix.
  EXPECT_EQ(r["prefs"]["balloongun.current_level"], 1);
  EXPECT_EQ(r["prefs"]["coins"], coins);
  EXPECT_EQ(r["controller"]["type"], "BalloonGun");
  EXPECT_EQ(r["controller"]["_gameResult"], BalloonGun::RESULT_WON);
}

TEST_F(BalloonGunPlayTest, TheDemoPlayerWinsLevelsOneAndTwoInARow) {
  ASSERT_TRUE(playUntil([&] { return GlobalData::intByKey("current_level", 0) == 2; }, 200))
      << "level " << gun->_levelIndex << " mode " << gun->_mode << " stage " << gun->_currStageIndex;
  // The win is saved before the next level is set up, so the controller is still on index 1 when
  // the saved level turns 2.
  EXPECT_EQ(gun->_levelIndex, 1);
  EXPECT_NE(gun->_gameResult, BalloonGun::RESULT_FAILED);
}

TEST_F(BalloonGunPlayTest, TheDemoPlayerIsOffWithoutAutoplay) {
  DemoMode::setEnabled(false);
  // SetUp loaded the scene with demo mode on, so it is loaded again now that the mode is off, and
  // the new controller is fetched in place of gun.
  ASSERT_TRUE(Engine::instance().loadScene("balloongun"));
  frames(1);
  BalloonGun* g = controller();
  ASSERT_TRUE(g);
  EXPECT_FALSE(g->getComponent<BalloonGunDemoPlayer>()->enabled());
  seconds(5);
  EXPECT_EQ(g->_mode, BalloonGun::MODE_START) << "nobody pressed Play";
}

// The command line, as a person would run it.
TEST(BalloonGunCommandLine, AnAutoplayRunReportsTheLevelWonAndTheCoinsEarned) {
  GameRun run = GameRun::headless("--scene balloongun --autoplay --frames 2600");
  EXPECT_EQ(run.status, 0);
  const Json& r = run.report;
  // Stops here if the report could not be parsed, since the lookups below need its fields.
  ASSERT_FALSE(r.is_discarded()) << run.out;
  EXPECT_EQ(r["prefs"]["balloongun.current_level"], 1);
  EXPECT_GT(r["prefs"]["coins"].get<int>(), 0);
  EXPECT_EQ(r["controller"]["type"], "BalloonGun");
}

}  // namespace
