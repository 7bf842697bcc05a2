/*
 * Drives the level controller frame by frame on a small hand-built canvas and checks its mode,
 * stored level, labels, panels and camera framing. The tests write _mode themselves where a game
 * would report a result: one frame later 3 has become -3 with the success panel, and 4 has become
 * -4 with the failed panel. Button presses set up a new start, which the next frame carries out.
 * GlobalData outlives a single test, so it is cleared both before and after each one.
 */
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "core/CameraRig.h"
#include "core/GlobalData.h"
#include "core/LevelFlow.h"
#include "core/XXXMain.h"
#include "platform/base/Time.h"
#include "platform/render/Camera.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"

namespace {

// Records the framing the level flow asks for (the real driver is a layer up).
class FramingProbe : public CameraRig {
 public:
  // Stores the values instead of moving a camera, so a test can read back exactly what was asked
  // for. The fields begin at -1, which none of the expected framings use, so a call that never
  // came is noticed.
  void setFraming(const glm::vec3& offset, float up, float away) override {
    targetOffset = offset;
    distanceUp = up;
    distanceAway = away;
  }
  glm::vec3 targetOffset{-1.0f};
  float distanceUp = -1;
  float distanceAway = -1;
};

// A controller with its three panels, coin label, level label and camera.
class XXXMainTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    GlobalData::deleteAll();
    SceneObject* camObj = SceneObject::create("Main Camera");
    camObj->tag = "MainCamera";
    camObj->addComponent<Camera>();
    cam = camObj->addComponent<FramingProbe>();
    canvas = SceneObject::create("Canvas");
    for (const char* p : {"normal", "success", "failed"}) SceneObject::create(p, canvas);
    for (const char* b : {"btn_play", "btn_next", "btn_restart", "btn_other"}) buttons[b] = SceneObject::create(b, canvas);
    SceneObject* coins = SceneObject::create("coins", canvas);
    coinsText = SceneObject::create("title", coins)->addComponent<Text>();
    label = SceneObject::create("level", canvas)->addComponent<Text>();
    // Added last, when the panels, buttons and labels it works with exist. Its start-up runs in
    // the first frame and not here, which is why a test can still store a level or coins after
    // SetUp.
    main = canvas->addComponent<XXXMain>();
    main->levelLabel = label;
    main->followCamera = cam;
  }
  void TearDown() override {
    GlobalData::deleteAll();
    SceneFixture::TearDown();
  }
  bool shown(const char* panel) const { return canvas->findChild(panel)->activeSelf(); }
  void press(const char* b) { main->onBtnClicked(buttons[b]); }
  // The fallback of -1 tells a key that was never written from a stored level 0.
  static int storedLevel() { return GlobalData::intByKey("current_level", -1); }

  SceneObject* canvas = nullptr;
  XXXMain* main = nullptr;
  FramingProbe* cam = nullptr;
  Text* label = nullptr;
  Text* coinsText = nullptr;
  std::map<std::string, SceneObject*> buttons;
};

TEST_F(XXXMainTest, StartsOnTheStartScreenAtTheStoredLevelWithTheStartView) {
  GlobalData::setInt("current_level", 7);
  GlobalData::setInt("coins", 42);
  frames(1);
  EXPECT_EQ(storedLevel(), 7) << "a scene start resumes where the player left off";
  EXPECT_EQ(main->_mode, 0);
  EXPECT_EQ(main->_level, 7);
  EXPECT_EQ(main->_ignoreInitLevelCount, 1);
  EXPECT_TRUE(shown("normal"));
  EXPECT_FALSE(shown("success"));
  EXPECT_FALSE(shown("failed"));
  // Levels are stored from 0 and shown from 1, so 7 reads "Level 8".
  EXPECT_EQ(label->text, "Level 8");
  EXPECT_EQ(coinsText->text, "42");
  EXPECT_EQ(cam->targetOffset, glm::vec3(0));
  EXPECT_FLOAT_EQ(cam->distanceUp, 4);
  EXPECT_FLOAT_EQ(cam->distanceAway, 9);
  main->setCameraState(1);
  EXPECT_EQ(cam->targetOffset, glm::vec3(0, 6, 0));
  EXPECT_FLOAT_EQ(cam->distanceUp, 5);
  EXPECT_FLOAT_EQ(cam->distanceAway, 5);
  main->setCameraState(7);
  EXPECT_FLOAT_EQ(cam->distanceUp, 5) << "unknown states change nothing";
}

TEST_F(XXXMainTest, PlayUsesUpTheSkipCountSoOnlyLaterStartsReadTheLevel) {
  frames(1);
  // The controller read level 0 in its first frame; storing 5 now shows whether the next start
  // reads the key again.
  GlobalData::setInt("current_level", 5);  // changed behind the controller's back
  press("btn_other");
  frames(1);
  EXPECT_EQ(main->_mode, 0) << "other names are ignored";
  press("btn_play");
  EXPECT_EQ(main->_mode, 1);
  frames(1);
  EXPECT_EQ(main->_mode, 2);
  EXPECT_EQ(main->_level, 0) << "the start after the start screen does not read the level";
  EXPECT_FALSE(shown("normal"));
  EXPECT_FALSE(shown("success"));
  EXPECT_FALSE(shown("failed"));
  LevelFlow::payWin(0);
  // payWin and a frame in mode 3 together make up a win: the stored level goes from 5 to 6, while
  // _level stays as it was until btn_next starts again.
  main->_mode = 3;
  frames(1);
  EXPECT_EQ(main->_mode, -3);
  EXPECT_TRUE(shown("success"));
  EXPECT_EQ(storedLevel(), 6);
  press("btn_next");
  frames(1);
  EXPECT_EQ(main->_level, 6) << "a later start reads the stored level";
  EXPECT_EQ(label->text, "Level 7");
}

TEST_F(XXXMainTest, WaitPausesTheMachineInScaledTimeAndTheOrderRunsTheFrameAfter) {
  frames(1);
  press("btn_play");
  frames(1);
  main->_waitTime = 1;
  main->_mode = 3;
  Time::setTimeScale(0);
  // With a time scale of 0 even 300 frames take nothing off the wait of 1.
  frames(300);
  EXPECT_EQ(main->_mode, 3) << "a time scale of 0 holds the wait";
  EXPECT_FLOAT_EQ(main->_waitTime, 1);
  Time::setTimeScale(1);
  // Three frames of 0.25 s use up 0.75 of the wait, the fourth brings it to 0, and a fifth is
  // needed before mode 3 is handled.
  frames(3, 0.25f);
  EXPECT_EQ(main->_mode, 3);
  frames(1, 0.25f);
  EXPECT_FLOAT_EQ(main->_waitTime, 0);
  EXPECT_EQ(main->_mode, 3) << "not handled in the frame the wait reaches 0";
  EXPECT_FALSE(shown("success"));
  frames(1, 0.25f);
  EXPECT_EQ(main->_mode, -3);
  EXPECT_TRUE(shown("success"));
}

TEST_F(XXXMainTest, LosingAndRestartingKeepTheStoredLevel) {
  GlobalData::setInt("current_level", 2);
  frames(1);
  press("btn_play");
  frames(1);
  // A restart is accepted in the middle of play as well as from the failed panel, and neither
  // touches the stored level.
  press("btn_restart");  // during play
  frames(1);
  EXPECT_EQ(main->_mode, 2);
  EXPECT_EQ(storedLevel(), 2);
  main->_mode = 4;
  frames(1);
  EXPECT_EQ(main->_mode, -4);
  EXPECT_TRUE(shown("failed"));
  EXPECT_FALSE(shown("success"));
  EXPECT_EQ(storedLevel(), 2);
  press("btn_restart");
  frames(1);
  EXPECT_EQ(main->_mode, 2);
  EXPECT_EQ(main->_level, 2);
  EXPECT_EQ(label->text, "Level 3");
}

TEST_F(XXXMainTest, TwoWinsInARowAdvanceTheStoredLevelTwice) {
  frames(1);
  press("btn_play");
  frames(1);
  // The stored level goes 0, 1, 2. Pressing btn_next between the wins leaves mode -3, so the
  // second win is handled afresh.
  for (int win = 0; win < 2; ++win) {
    LevelFlow::payWin(0);
    main->_mode = 3;
    frames(1);
    press("btn_next");
    frames(1);
  }
  EXPECT_EQ(storedLevel(), 2);
  EXPECT_EQ(main->_level, 2);
  EXPECT_EQ(label->text, "Level 3");
  Json r;
  main->report(r);
  EXPECT_EQ(r["_mode"], 2);
  EXPECT_EQ(r["_level"], 2);
  EXPECT_EQ(r["_waitTime"], 0.0);
}

TEST_F(XXXMainTest, ButtonsReachItThroughTheClickMessage) {
  frames(1);
  // The result of 1 is the number of receivers: the message reached one component on the canvas.
  EXPECT_EQ(canvas->sendMessage("onBtnClicked", std::any(buttons["btn_play"])), 1);
  EXPECT_EQ(main->_mode, 1);
}

}  // namespace
