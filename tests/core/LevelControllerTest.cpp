#include <gtest/gtest.h>

#include <any>

#include "SceneFixture.h"
#include "core/GlobalData.h"
#include "core/LevelController.h"
#include "platform/base/Time.h"
#include "platform/scene/SceneObject.h"

namespace {

// The base alone, with what it asks of a game counted.
class FlowProbe : public LevelController {
 public:
  using LevelController::LevelController;
  using LevelController::beginSetUp;
  using LevelController::restartLevel;
  using LevelController::stepFlow;
  using LevelController::waiting;
  int started = 0;
  int32_t hudSaw = 99;  // the mode the last HUD refresh saw
  std::vector<std::string> clicks;
  void startLevel() override { ++started; }
  void updateUI() override { hudSaw = _mode; }
  void onBtnClicked(SceneObject* btn) override { clicks.push_back(btn ? btn->name : "<null>"); }
};

using LevelControllerTest = SceneFixture;

// Each order is carried out once and lands in its resting state, in the
// numbers of the game (the shared ones and a game's own, as the Balloon Gun
// has); the HUD sees the change. The stored level is left alone: the win paid it.
TEST_F(LevelControllerTest, OrdersTurnIntoTheirScreensOnceInTheGamesOwnNumbers) {
  const LevelModes own{0, 1, 3, 6, 5, -6, 0};
  struct Case {
    const LevelModes* modes;
    int32_t LevelModes::*mode;
    int32_t LevelModes::*after;
    bool handled, started;
  } cases[] = {
      {&LevelFlowModes::MODES, &LevelModes::levelStart, &LevelModes::playing, true, true},
      {&LevelFlowModes::MODES, &LevelModes::won, &LevelModes::successScreen, true, false},
      {&LevelFlowModes::MODES, &LevelModes::lost, &LevelModes::failedScreen, true, false},
      {&LevelFlowModes::MODES, &LevelModes::playing, &LevelModes::playing, false, false},
      {&LevelFlowModes::MODES, &LevelModes::successScreen, &LevelModes::successScreen, false, false},
      {&LevelFlowModes::MODES, &LevelModes::start, &LevelModes::start, false, false},
      {&own, &LevelModes::levelStart, &LevelModes::playing, true, true},
      {&own, &LevelModes::won, &LevelModes::successScreen, true, false},
      {&own, &LevelModes::lost, &LevelModes::failedScreen, true, false},
      {&own, &LevelModes::playing, &LevelModes::playing, false, false},
  };
  for (const Case& c : cases) {
    const LevelModes& m = *c.modes;
    SCOPED_TRACE(testing::Message() << "mode " << m.*c.mode << (c.modes == &own ? " (own numbers)" : ""));
    GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, 3);
    auto* p = SceneObject::create("canvas")->addComponent<FlowProbe>(m);
    p->_mode = m.*c.mode;
    EXPECT_EQ(p->stepFlow(), c.handled);
    EXPECT_EQ(p->_mode, m.*c.after);
    EXPECT_EQ(p->started, c.started ? 1 : 0);
    EXPECT_EQ(p->hudSaw, c.handled ? m.*c.after : 99);
    EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, -1), 3);
    SceneObject::destroyImmediate(p->gameObject());
  }
}

TEST_F(LevelControllerTest, AWaitHoldsEveryModeForItsGameTime) {
  auto* p = SceneObject::create("canvas")->addComponent<FlowProbe>();
  p->_waitTime = 0.05f;
  frames(1, 0.02f);
  EXPECT_TRUE(p->waiting());
  EXPECT_NEAR(p->_waitTime, 0.03f, 1e-6f);
  frames(1, 0.04f);
  EXPECT_TRUE(p->waiting());  // the frame that ends the wait still waits
  EXPECT_EQ(p->_waitTime, 0.0f);
  EXPECT_FALSE(p->waiting());
}

// The delayed calls of a try never reach the next one: a restart and a
// set-up drop them, a call made after either still runs; a set-up skipped
// by the count reads nothing and keeps the level.
TEST_F(LevelControllerTest, RestartAndSetUpCancelThePendingLevelCalls) {
  struct Case {
    const char* what;
    void (*act)(FlowProbe&);
  } cases[] = {
      {"restart", [](FlowProbe& p) { p.restartLevel(); }},
      {"set-up", [](FlowProbe& p) { EXPECT_TRUE(p.beginSetUp()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* p = SceneObject::create("canvas")->addComponent<FlowProbe>();
    frames(1);
    int early = 0, late = 0;
    p->runLevelDelay([&] { ++early; }, 0.5f);
    p->runLevelDelay([&] { ++early; }, 0.1f);
    frames(3);
    c.act(*p);
    p->runLevelDelay([&] { ++late; }, 0.2f);
    frames(60);
    EXPECT_EQ(early, 0);
    EXPECT_EQ(late, 1);
    SceneObject::destroyImmediate(p->gameObject());
  }

  GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, 4);
  auto* p = SceneObject::create("canvas")->addComponent<FlowProbe>();
  p->_level = 2;
  p->_ignoreInitLevelCount = 1;
  EXPECT_FALSE(p->beginSetUp()) << "the start screen built this level already";
  EXPECT_EQ(p->_level, 2);
  EXPECT_TRUE(p->beginSetUp());
  EXPECT_EQ(p->_level, 4);
}

TEST_F(LevelControllerTest, RestartOrdersALevelStartAndLiftsThePause) {
  const LevelModes own{0, 1, 3, 6, 5, -6, 0};
  auto* p = SceneObject::create("canvas")->addComponent<FlowProbe>(own);
  p->_mode = own.playing;
  p->setPaused(true);
  p->restartLevel();
  EXPECT_EQ(p->_mode, own.levelStart);
  EXPECT_FALSE(p->paused());
  EXPECT_EQ(Time::timeScale(), 1.0f);
}

// "onBtnClicked" with a button reaches the controller's handler; a message
// with anything else is not a click.
TEST_F(LevelControllerTest, ClicksSentToItsObjectReachTheHandler) {
  SceneObject* canvas = SceneObject::create("Canvas");
  auto* p = canvas->addComponent<FlowProbe>();
  SceneObject* btn = SceneObject::create("btn_play", canvas);
  EXPECT_EQ(canvas->sendMessage("onBtnClicked", std::any(btn)), 1);
  canvas->sendMessage("onBtnClicked", std::any(std::string("btn_play")));
  canvas->sendMessage("onOtherMessage", std::any(btn));
  EXPECT_EQ(p->clicks, std::vector<std::string>{"btn_play"});
}

}  // namespace
