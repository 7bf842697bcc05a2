#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameRun.h"
#include "GoShoppingTestKit.h"
#include "core/Lang.h"
#include "core/RunReport.h"

namespace {

// The real scene played by the demo player through the pointer.
class GoShoppingDemoTest : public GoShoppingFixture {
 protected:
  void SetUp() override {
    GoShoppingFixture::SetUp();
    Random::initState(0);
    DemoMode::setEnabled(true);
    ASSERT_TRUE(Engine::instance().loadScene("goshopping"));
    frames(1);
    main = controller();
    ASSERT_NE(main, nullptr);
  }
  template <class Done>
  void playUntil(Done done, double gameSeconds) {
    int last = main->_mode;
    while (!done() && Time::time() < gameSeconds) {
      frames(1);
      ++count;
      if (main->_mode == GoShoppingMain::MODE_FAILED_SCREEN && last != main->_mode) ++losses;
      last = main->_mode;
    }
  }
  GoShoppingMain* main = nullptr;
  int count = 1;
  int losses = 0;
};

// The level in the report is scoped by game once per-game progress lands.
int reportedLevel(const Json& prefs) {
  if (prefs.contains("goshopping.current_level")) return prefs["goshopping.current_level"].get<int>();
  return prefs.value("current_level", -1);
}

TEST_F(GoShoppingDemoTest, WinsTheFirstStreetAndTheReportShowsTheLevelAndCoins) {
  playUntil([&] { return main->_mode == GoShoppingMain::MODE_SUCCESS_SCREEN; }, 240.0);
  ASSERT_EQ(main->_mode, GoShoppingMain::MODE_SUCCESS_SCREEN) << "after " << Time::time() << " s";
  Json report = RunReport::build(count);
  EXPECT_EQ(report["controller"]["type"], "GoShoppingMain");
  EXPECT_EQ(reportedLevel(report["prefs"]), 1);
  // At least one coin per piece of the 70 % that was unloaded.
  EXPECT_GE(report["prefs"]["coins"].get<int>(), 34);
  EXPECT_EQ(losses, 0);
}

using GoShoppingDemoLong = GoShoppingDemoTest;

TEST_F(GoShoppingDemoLong, WinsStreetsZeroToFourInARow) {
  playUntil([] { return GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, 0) >= 5 &&
                        controller()->_mode == GoShoppingMain::MODE_SUCCESS_SCREEN; },
            5 * 240.0);
  EXPECT_GE(GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, 0), 5) << "after " << Time::time() << " s";
  EXPECT_EQ(losses, 0);
}

// Three loops of the five streets: the demo wins all thirty in a row, and
// the tougher houses of each later loop take it longer.
TEST_F(GoShoppingDemoLong, WinsThirtyStreetsInARowAndEachLoopTakesLonger) {
  std::vector<double> wonAt;  // game time at which each street was completed
  int32_t level = 0;
  playUntil(
      [&] {
        const int32_t now = GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, 0);
        if (now != level) wonAt.push_back(Time::time());
        level = now;
        return level >= 30 || losses > 0;
      },
      30 * 400.0);
  ASSERT_GE(level, 30) << "after " << Time::time() << " s of game time";
  EXPECT_EQ(losses, 0);
  EXPECT_EQ(textOf(main->gameObject(), "top/level_label"), "Level 30") << "the level shown counts on";
  double loop[3] = {0, 0, 0};
  for (size_t i = 0; i < 15; ++i) {
    const double took = wonAt[i] - (i ? wonAt[i - 1] : 0.0);
    loop[i / 5] += took / 5;
  }
  std::printf("game seconds per street, loops 1-3: %.1f %.1f %.1f\n", loop[0], loop[1], loop[2]);
  EXPECT_LT(loop[0], loop[1]);
  EXPECT_LT(loop[1], loop[2]);
  EXPECT_GT(GlobalData::intByKey(GlobalData::KEY_AMOUNT_LEVEL, 0) + GlobalData::intByKey(GlobalData::KEY_SPEED_LEVEL, 0) +
                GlobalData::intByKey(GlobalData::KEY_CAPACITY_LEVEL, 0),
            2)
      << "upgrades bought along the way";
}

TEST_F(GoShoppingDemoTest, AStreetWhereEveryWorkerIsStuckFailsWithTheStuckText) {
  DemoMode::setEnabled(false);
  playUntil([&] { return main->_mode == GoShoppingMain::MODE_READY; }, 30.0);
  // A tap without aiming sends the crew onto the empty road short of the
  // houses: they land, find nothing loose and stand about. Taps again send
  // whoever is still on the truck, until the whole crew is out.
  const double start = Time::time();
  while (main->_mode != GoShoppingMain::MODE_FAILED_SCREEN && Time::time() < start + 60.0) {
    Input::queueDown({270, 400});
    frames(2);
    Input::queueUp({270, 400});
    playUntil([&] { return main->_mode == GoShoppingMain::MODE_FAILED_SCREEN; }, Time::time() + 8.0);
  }
  ASSERT_EQ(main->_mode, GoShoppingMain::MODE_FAILED_SCREEN);
  EXPECT_EQ(textOf(main->gameObject(), "failed/image_label/title"), Lang::text(GoShoppingMain::TEXT_STUCK));
  EXPECT_TRUE(main->gameObject()->findChild("failed")->activeSelf());
  EXPECT_EQ(main->_bus->getGarbageCount(), 0);
  EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, 0), 0);
  for (YellowWorker* w : YellowWorker::workers()) EXPECT_TRUE(w->_stopped);
  // Retry builds the same street again, with both registries refilled from scratch.
  tapNamed("Canvas/failed/btn_restart", 2);
  runToReady(main);
  EXPECT_EQ(main->_level, 0);
  EXPECT_TRUE(YellowWorker::workers().empty());
  EXPECT_EQ(WalkMan::s_count, main->_houseDebrisCount);
}

TEST(GoShoppingDemoCommandLine, TheReportShowsTheLevelAdvanced) {
  GameRun run = GameRun::headless("--scene goshopping --autoplay --frames 9000");
  ASSERT_EQ(run.status, 0) << run.out;
  const auto& j = run.report;
  ASSERT_FALSE(j.is_discarded()) << run.out;
  EXPECT_EQ(j["scene"], "goshopping");
  EXPECT_GE(reportedLevel(j["prefs"]), 1);
  EXPECT_GT(j["prefs"]["coins"].get<int>(), 0);
}

}  // namespace
