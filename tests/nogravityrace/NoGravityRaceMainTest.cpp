/*
 * Drives the game controller through its rounds: start panel, play, win or loss, the wait before a
 * result panel, then the next level or a restart. Each test loads the scene through open(), which
 * must come after any stored level or coins are set, since the controller takes them up as it
 * opens. Tests then change fires, astronaut life or buttons directly instead of steering with the
 * pointer, and step frames so the controller can react. Results are read back from its mode, the
 * panels and the stored values. A frame is 1/60 s, so 70 frames (about 1.17 s) outlast the
 * one-second waits at normal time scale.
 */
#include <gtest/gtest.h>

#include <string>

#include "SceneFixture.h"
#include "camera/FollowCamera.h"
#include "core/GlobalData.h"
#include "nogravityrace/AstronautMan.h"
#include "nogravityrace/FireElement.h"
#include "nogravityrace/NoGravityRaceMain.h"
#include "platform/base/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/Prefs.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace {

// The controller in a bare scene, with small test levels:
// level_0 four fires far away, level_1 none, level_2 one fire whose flames
// touch the astronaut, level_3 ... level_7 one fire each.
class NoGravityRaceMainTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    Resources::setRoot(std::string(QUARTET_TEST_ASSETS) + "/../nogravityrace/assets");
    Prefs::close();  // a fresh in-memory store
    GlobalData::setScope("nogravityrace");  // levels are stored before the scene runs
  }
  // The store and its scope are global state, so both are put back here; otherwise the next test
  // would read and write under this game's scope.
  void TearDown() override {
    SceneFixture::TearDown();
    Prefs::close();
    GlobalData::setScope("");
  }

  // A negative level leaves the store untouched. The assertions end only this helper, not the
  // calling test, so `main` stays null if loading fails.
  void open(int storedLevel = -1) {
    if (storedLevel >= 0) GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, storedLevel);
    ASSERT_TRUE(Engine::instance().loadScene("nogravityrace"));
    frames(1);
    main = SceneObject::find("Canvas")->getComponent<NoGravityRaceMain>();
    ASSERT_NE(main, nullptr);
  }
  // Null unless the parent holds exactly one child, so an old level that lingers beside the new
  // one fails a test just as a missing level does.
  SceneObject* level() const {
    SceneObject* parent = SceneObject::find("world/level_parent");
    return parent && parent->childCount() == 1 ? parent->child(0) : nullptr;
  }
  // Reads the object's own active flag, not that of its parents. A path that is not found counts
  // as not shown.
  bool shown(const char* path) const {
    SceneObject* o = SceneObject::find("Canvas")->findChild(path);
    return o && o->activeSelf();
  }
  void click(const char* path) {
    SceneObject* b = SceneObject::find("Canvas")->findChild(path);
    ASSERT_NE(b, nullptr) << path;
    b->getComponent<Button>()->click();
  }
  float bar() const { return SceneObject::find("Canvas/progress/fore")->getComponent<Image>()->fillAmount; }
  std::string label() const { return SceneObject::find("Canvas/level_label")->getComponent<Text>()->text; }
  int storedLevel() const { return GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, 0); }
  // Each hit takes one life, so a fire of life 30 needs 30 hits. A fire already at 0 or below gets
  // none.
  void putOut(FireElement* f) {
    while (f->life > 0) f->onCollisionWithSmoke();
  }
  // Leaves the level one frame into play, with the mode checked, so callers can change fires or
  // life and see the effect on their next frame.
  void playing() {
    click("normal/btn_play");
    frames(1);
    ASSERT_EQ(main->_mode, NoGravityRaceMain::MODE_PLAYING);
  }

  NoGravityRaceMain* main = nullptr;
};

TEST_F(NoGravityRaceMainTest, OpensOnTheStoredLevelWithTheStartPanelAFullBarAndTheFarView) {
  GlobalData::setInt(GlobalData::KEY_COINS, 7);
  open(0);
  ASSERT_NE(level(), nullptr);
  EXPECT_EQ(level()->name, "level_0");
  EXPECT_EQ(main->_fireElements.size(), 4u);
  EXPECT_TRUE(shown("normal"));
  EXPECT_FALSE(shown("success"));
  EXPECT_FALSE(shown("failed"));
  EXPECT_FALSE(shown("red_frame"));
  EXPECT_FLOAT_EQ(bar(), 1.0f);
  EXPECT_EQ(label(), "Level 1");
  EXPECT_EQ(SceneObject::find("Canvas/coins/title")->getComponent<Text>()->text, "7");
  FollowCamera* cam = SceneObject::find("Main Camera")->getComponent<FollowCamera>();
  EXPECT_FLOAT_EQ(cam->distanceAway, 20);
  EXPECT_FLOAT_EQ(cam->distanceUp, 4);
  EXPECT_EQ(cam->targetOffset, glm::vec3(0));
  ASSERT_NE(main->astronaut.get(), nullptr);
  EXPECT_TRUE(main->astronaut->_enabled);
  // The camera follows the physics body, which is what the pushes move, not the object that
  // carries the astronaut component.
  EXPECT_EQ(cam->cameraTarget.get(), main->astronaut->rootBody->gameObject());
  EXPECT_EQ(storedLevel(), 0) << "a player continues where they were";
}

TEST_F(NoGravityRaceMainTest, LevelsUseTheirTemplateNumberModuloEight) {
  struct {
    int level;
    const char* path;
  } cases[] = {{0, "nogravityrace/prefabs/level_0"}, {7, "nogravityrace/prefabs/level_7"},
               {8, "nogravityrace/prefabs/level_0"}, {9, "nogravityrace/prefabs/level_1"},
               {23, "nogravityrace/prefabs/level_7"}};
  // Only the template number wraps: 23 % 8 = 7. The label goes on counting, so stored level 9
  // builds level_1 but reads "Level 10".
  for (auto& c : cases) EXPECT_EQ(NoGravityRaceMain::levelTemplatePath(c.level), c.path) << c.level;

  open(9);
  EXPECT_EQ(level()->name, "level_1");
  EXPECT_EQ(label(), "Level 10");
}

TEST_F(NoGravityRaceMainTest, PlayKeepsTheLevelBuiltAtCreation) {
  open(0);
  SceneObject* built = level();
  playing();
  EXPECT_EQ(level(), built);
  EXPECT_FALSE(shown("normal"));
  EXPECT_FALSE(shown("success"));
  EXPECT_FALSE(shown("failed"));
}

TEST_F(NoGravityRaceMainTest, TheBarShowsTheShareStillBurningAndTheLastFireWinsAfterASecond) {
  open(0);
  playing();
  putOut(main->_fireElements[0].get());
  frames(1);
  // Three of four fires still burn: 3 / 4 = 0.75.
  EXPECT_FLOAT_EQ(bar(), 0.75f);
  for (size_t i = 1; i < 4; ++i) putOut(main->_fireElements[i].get());
  frames(1);
  EXPECT_EQ(main->_mode, NoGravityRaceMain::MODE_WON);
  EXPECT_FLOAT_EQ(bar(), 0.0f);
  // Coins and level are stored at the win, so leaving in the wait keeps both
  // and the next visit does not pay this level again.
  EXPECT_EQ(storedLevel(), 1);
  EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_COINS, 0), main->winCoins(0));
  // Half speed shows that the wait counts game time: 110 frames last 1.83 s of real time but only
  // 0.92 s of game time. The next 14 bring it to 124 / 60 * 0.5 = 1.03 s, just past the second.
  Time::setTimeScale(0.5f);
  frames(110);  // 0.92 s of game time
  EXPECT_FALSE(shown("success"));
  frames(14);
  EXPECT_EQ(main->_mode, NoGravityRaceMain::MODE_SUCCESS_SCREEN);
  EXPECT_TRUE(shown("success"));
  EXPECT_EQ(storedLevel(), 1);
  EXPECT_TRUE(main->astronaut->_enabled) << "a win leaves the astronaut answering touches";
}

TEST_F(NoGravityRaceMainTest, NextBuildsTheFollowingLevelAndTheOldOneIsGoneAtOnce) {
  open(0);
  playing();
  for (auto& f : main->_fireElements) putOut(f.get());
  frames(70);
  ASSERT_TRUE(shown("success"));
  click("success/btn_next");
  frames(1);
  ASSERT_NE(level(), nullptr) << "exactly one level under level_parent";
  EXPECT_EQ(level()->name, "level_1");
  EXPECT_EQ(label(), "Level 2");
  EXPECT_FALSE(shown("success"));
}

TEST_F(NoGravityRaceMainTest, ALossShowsTheFailurePanelAndRestartBuildsTheSameLevelAgain) {
  open(3);
  playing();
  AstronautMan* man = main->astronaut.get();
  man->life = 0;
  frames(1);
  EXPECT_EQ(main->_mode, NoGravityRaceMain::MODE_LOST);
  EXPECT_FALSE(man->_enabled);
  frames(70);
  EXPECT_TRUE(shown("failed"));
  EXPECT_EQ(storedLevel(), 3) << "a loss keeps the level";
  // The id is kept rather than the pointer, because the old level is gone after the restart and a
  // new object could take its address.
  const int32_t oldId = level()->instanceId();
  click("failed/btn_restart");
  frames(1);
  EXPECT_EQ(level()->name, "level_3");
  EXPECT_NE(level()->instanceId(), oldId);
  // Restart goes straight into play, with no start panel to click through.
  EXPECT_EQ(main->_mode, NoGravityRaceMain::MODE_PLAYING);
  EXPECT_TRUE(main->astronaut->_enabled);
  EXPECT_FLOAT_EQ(main->astronaut->life, 100);
}

TEST_F(NoGravityRaceMainTest, RestartDuringPlayRebuildsTheLevel) {
  open(4);
  playing();
  putOut(main->_fireElements[0].get());
  const int32_t oldId = level()->instanceId();
  // The handler is called directly because the failure panel is hidden during play.
  main->onBtnClicked(SceneObject::find("Canvas")->findChild("failed/btn_restart"));  // the same name as the play screen's restart
  frames(1);
  EXPECT_NE(level()->instanceId(), oldId);
  EXPECT_EQ(level()->name, "level_4");
  ASSERT_EQ(main->_fireElements.size(), 1u);
  EXPECT_GT(main->_fireElements[0]->life, 0) << "the new level's fire burns";
}

TEST_F(NoGravityRaceMainTest, OtherButtonsChangeNothing) {
  open(0);
  SceneObject* other = SceneObject::create("btn_sound");
  main->onBtnClicked(other);
  main->onBtnClicked(nullptr);
  frames(2);
  EXPECT_EQ(main->_mode, NoGravityRaceMain::MODE_START);
}

TEST_F(NoGravityRaceMainTest, PuttingOutTheLastFireAsTheLifeRunsOutCountsAsAWin) {
  open(3);
  playing();
  // Both end conditions are set before the same frame, so the result shows which one the
  // controller lets decide the mode.
  main->astronaut->life = 0;
  putOut(main->_fireElements[0].get());
  frames(1);
  EXPECT_EQ(main->_mode, NoGravityRaceMain::MODE_WON);
  EXPECT_FALSE(main->astronaut->_enabled) << "switched off by the loss check all the same";
  frames(70);
  EXPECT_TRUE(shown("success"));
  EXPECT_EQ(storedLevel(), 4);
}

TEST_F(NoGravityRaceMainTest, ALevelWithoutFiresIsWonOnItsFirstPlayingFrame) {
  open(1);
  EXPECT_TRUE(main->_fireElements.empty());
  playing();
  // The frame inside playing() still ends in MODE_PLAYING; the empty fire list is counted as a win
  // only on this next one.
  frames(1);
  EXPECT_EQ(main->_mode, NoGravityRaceMain::MODE_WON);
}

TEST_F(NoGravityRaceMainTest, TheRedFrameShowsWhileTheAstronautIsHurt) {
  open(0);
  playing();
  main->astronaut->life = 95;
  frames(2);
  EXPECT_TRUE(shown("red_frame"));
  frames(70);
  EXPECT_FALSE(shown("red_frame"));
}

// Careless play: staying in the flames burns the life away in 100 / 40 = 2.5 s.
TEST_F(NoGravityRaceMainTest, StayingInTheFlamesLosesTheLevel) {
  open(2);
  playing();
  AstronautMan* man = main->astronaut.get();
  frames(60);  // one second of game time
  // At 40 life a second about 60 is left. The margin of 2 is three frames of burning (40 / 60 =
  // 0.67 each), which covers the frames already spent in the flames by open() and playing().
  EXPECT_NEAR(man->life, 100 - man->burnRate, 2.0f);
  EXPECT_TRUE(shown("red_frame"));
  // 160 frames make 2.67 s, past the 2.5 s the life lasts but too soon after the loss for the
  // panel, which needs the 70 frames below.
  frames(100);
  EXPECT_EQ(main->_mode, NoGravityRaceMain::MODE_LOST);
  EXPECT_FLOAT_EQ(man->life, 0) << "the life stops at 0";
  frames(70);
  EXPECT_TRUE(shown("failed"));
}

TEST_F(NoGravityRaceMainTest, AFireThatIsOutBurnsNobody) {
  open(2);
  playing();
  AstronautMan* man = main->astronaut.get();
  FireElement* fire = main->_fireElements[0].get();
  fire->life = 1;  // the next hit puts it out
  fire->onCollisionWithSmoke();
  const float life = man->life;  // it has been in the flames since the level was built
  // Proves the flames did reach the astronaut, so the unchanged life further down comes from the
  // fire being out and not from a miss.
  EXPECT_LT(life, 100);
  man->touchFire(fire);
  frames(60);
  EXPECT_FLOAT_EQ(man->life, life);
  EXPECT_EQ(main->_mode, NoGravityRaceMain::MODE_WON);
}

// The astronaut leaves time at 0.75 after a release; that slow motion stays
// within the level, but the next scene runs at normal speed.
TEST_F(NoGravityRaceMainTest, LeavingTheSceneHandsBackNormalTime) {
  open(0);
  playing();
  // Set by hand in place of a press and release. The five frames show that the controller leaves
  // the slow motion alone during the level.
  Time::setTimeScale(AstronautMan::DRIFT_TIME_SCALE);
  frames(5);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.75f);
  ASSERT_TRUE(Engine::instance().loadScene("nogravityrace"));
  // Checked before any frame of the new scene runs, so the reset has to happen during the load
  // itself.
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

}  // namespace
