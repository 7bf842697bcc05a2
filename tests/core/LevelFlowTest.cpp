#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "core/GlobalData.h"
#include "core/LevelFlow.h"

namespace {

using LevelFlowTest = SceneFixture;

// Each order is carried out once and lands in its resting state; the HUD is
// refreshed after the change. The stored level is left alone: the win paid it.
TEST_F(LevelFlowTest, OrdersTurnIntoTheirScreensOnce) {
  struct Case {
    int32_t mode, after;
    bool handled, started;
    int storedLevel;
  } cases[] = {
      {LevelFlow::MODE_LEVEL_START, LevelFlow::MODE_PLAYING, true, true, 3},
      {LevelFlow::MODE_WON, LevelFlow::MODE_SUCCESS_SCREEN, true, false, 3},
      {LevelFlow::MODE_LOST, LevelFlow::MODE_FAILED_SCREEN, true, false, 3},
      {LevelFlow::MODE_PLAYING, LevelFlow::MODE_PLAYING, false, false, 3},
      {LevelFlow::MODE_SUCCESS_SCREEN, LevelFlow::MODE_SUCCESS_SCREEN, false, false, 3},
      {LevelFlow::MODE_START, LevelFlow::MODE_START, false, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, 3);
    int32_t mode = c.mode;
    bool started = false;
    int32_t hudSaw = 99;
    bool handled = LevelFlow::step(mode, [&] { started = true; }, [&] { hudSaw = mode; });
    EXPECT_EQ(handled, c.handled);
    EXPECT_EQ(mode, c.after);
    EXPECT_EQ(started, c.started);
    EXPECT_EQ(hudSaw, c.handled ? c.after : 99);
    EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, -1), c.storedLevel);
  }
}

TEST_F(LevelFlowTest, AWaitHoldsEveryModeForItsGameTime) {
  float wait = 0.05f;
  frames(1, 0.02f);
  EXPECT_TRUE(LevelFlow::waiting(wait));
  EXPECT_NEAR(wait, 0.03f, 1e-6f);
  frames(1, 0.04f);
  EXPECT_TRUE(LevelFlow::waiting(wait));  // the frame that ends the wait still waits
  EXPECT_EQ(wait, 0.0f);
  EXPECT_FALSE(LevelFlow::waiting(wait));
}

}  // namespace
