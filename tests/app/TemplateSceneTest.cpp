/*
 * Plays the template scene through its buttons and checks what the player sees against what is
 * stored. The fixture starts each test from wiped game data, and a test then loads the scene, taps
 * a button, runs frames and looks at the results. Results come from three places: the objects on
 * the canvas, the controller's own fields, and the stored level and coins. The last test does the
 * same from outside, running the game as a separate process with a script of taps and reading its
 * report.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

#include "GameRun.h"
#include "SceneFixture.h"
#include "TapKit.h"
#include "app/App.h"
#include "camera/FollowCamera.h"
#include "core/GlobalData.h"
#include "core/XXXMain.h"
#include "platform/audio/Audio.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"
#include "platform/ui/UI.h"

namespace {

// The real "template" scene, driven by taps on its buttons as a player would.
class TemplateSceneTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    Resources::setRoot(QUARTET_DEFAULT_ASSETS);
    GlobalData::deleteAll();
    Audio::useRecording();
    Audio::clearLog();
  }
  void TearDown() override {
    GlobalData::deleteAll();
    // The time scale is global and the settings gear sets it to 0. A test that stops at a failed
    // ASSERT while paused would otherwise leave the next one with a frozen clock.
    Time::setTimeScale(1);
    SceneFixture::TearDown();
  }
  // Press and release on the object's centre; false when it is not on screen.
  static ::testing::AssertionResult tap(const std::string& path) {
    ::testing::AssertionResult queued = queueTapOn(path);
    // Frames run only when the tap could be queued. A failure is handed back with its message, so
    // ASSERT_TRUE(tap(...)) reports the reason.
    if (queued) frames(2);
    return queued;
  }
  // False for an object that does not exist as well as for one hidden by itself or by a parent.
  // Checks that need to tell these apart look the object up themselves.
  static bool shown(const std::string& path) {
    SceneObject* o = SceneObject::find(path);
    return o && o->activeInHierarchy();
  }
  // Looked up afresh on each call, so no pointer is kept across a scene load. The scene must be
  // loaded first, since the result of find is used without a check.
  static XXXMain* main() { return SceneObject::find("Canvas")->getComponent<XXXMain>(); }
  static std::string text(const std::string& path) { return SceneObject::find(path)->getComponent<Text>()->text; }
};

TEST_F(TemplateSceneTest, ContentLoadsCleanlyAndShowsTheStartScreen) {
  // Capturing starts before the load, so messages logged while the scene is being built count as
  // failures too.
  LogCapture log;
  ASSERT_TRUE(Engine::instance().loadScene("template"));
  frames(2);
  for (auto& l : log.lines()) ADD_FAILURE() << "unexpected log line: " << l;
  EXPECT_TRUE(shown("Canvas/normal/btn_play"));
  EXPECT_FALSE(shown("Canvas/success"));
  EXPECT_FALSE(shown("Canvas/failed"));
  EXPECT_FALSE(shown("Canvas/play_ui")) << "the Win / Lose buttons are for play only";
  EXPECT_EQ(text("Canvas/level"), "Level 1");
  EXPECT_EQ(text("Canvas/coins/title"), "0");
  FollowCamera* cam = SceneObject::find("Main Camera")->getComponent<FollowCamera>();
  EXPECT_FLOAT_EQ(cam->distanceAway, 9);
  Json r = App::report(2);
  EXPECT_EQ(r["controller"]["type"], "XXXMain");
  EXPECT_EQ(r["controller"]["_mode"], 0);
}

// The scene runs in its own scope from the moment it is built: the
// controller reads its own level at creation, whatever other games stored.
TEST_F(TemplateSceneTest, ResumesItsOwnStoredLevelAndWinsIntoItsOwnScope) {
  // Three different levels, 3, 8 and 5, under the scene's own key, another game's key and the bare
  // key: the value that turns up in _level tells which key was read.
  Prefs::setInt("template.current_level", 3);
  Prefs::setInt("nogravityrace.current_level", 8);
  Prefs::setInt("current_level", 5);
  ASSERT_TRUE(Engine::instance().loadScene("template"));
  frames(2);
  EXPECT_EQ(GlobalData::scope(), "template");
  EXPECT_EQ(main()->_level, 3);
  // The stored level counts from 0 and the label from 1, so 3 is shown as "Level 4".
  EXPECT_EQ(text("Canvas/level"), "Level 4");
  ASSERT_TRUE(tap("Canvas/normal/btn_play"));
  ASSERT_TRUE(tap("Canvas/play_ui/btn_win"));
  frames(90);
  EXPECT_EQ(Prefs::getInt("template.current_level", 0), 4);
  EXPECT_EQ(Prefs::getInt("nogravityrace.current_level", 0), 8) << "another game's progress is untouched";
  EXPECT_EQ(Prefs::getInt("current_level", 0), 5);
  Engine::instance().clear();
  EXPECT_EQ(GlobalData::scope(), "") << "no scope outlives its scene";
}

TEST_F(TemplateSceneTest, PlayWinNextAdvancesTheLevelAndLoseRetryKeepsIt) {
  ASSERT_TRUE(Engine::instance().loadScene("template"));
  frames(2);
  ASSERT_TRUE(tap("Canvas/normal/btn_play"));
  EXPECT_EQ(main()->_mode, XXXMain::MODE_PLAYING);
  EXPECT_FALSE(shown("Canvas/normal"));
  ASSERT_TRUE(shown("Canvas/play_ui/btn_win"));
  EXPECT_TRUE(shown("Canvas/set_buttons/btn_set/pause")) << "the gear pauses during play";

  ASSERT_TRUE(tap("Canvas/play_ui/btn_win"));
  EXPECT_EQ(main()->_mode, XXXMain::MODE_WON);
  // The default of -1 is a value the game would not store here, so a missing key cannot pass for a
  // real one.
  EXPECT_EQ(GlobalData::intByKey("coins", -1), 5) << "won coins are stored before they land";
  EXPECT_GT(main()->_waitTime, 0) << "the stamp plays before the success screen";
  EXPECT_NE(SceneObject::find("Canvas/seal_text"), nullptr);
  // One frame at a time, because the stamp must be gone on the very frame the success screen
  // appears. A single frames(90) would see only the end state.
  for (int f = 0; f < 90; ++f) {
    frames(1);
    if (shown("Canvas/success")) {
      ASSERT_EQ(SceneObject::find("Canvas/seal_text"), nullptr) << "the stamp would cover the card's title";
    }
  }
  EXPECT_EQ(main()->_mode, XXXMain::MODE_SUCCESS_SCREEN);
  EXPECT_TRUE(shown("Canvas/success/card/btn_next"));
  EXPECT_EQ(GlobalData::intByKey("current_level", -1), 1);
  EXPECT_EQ(GlobalData::intByKey("coins", -1), 5) << "landing coins credit nothing more";
  // The store already holds 5, but the label follows later, so it gets 40 more frames before it is
  // read.
  frames(40);
  EXPECT_EQ(text("Canvas/coins/title"), "5");

  ASSERT_TRUE(tap("Canvas/success/card/btn_next"));
  EXPECT_EQ(main()->_mode, XXXMain::MODE_PLAYING);
  EXPECT_EQ(App::report(0)["controller"]["_level"], 1);
  EXPECT_EQ(text("Canvas/level"), "Level 2");

  // Losing must not touch progress: after the retry both the running level and the stored one are
  // still 1, as the win left them.
  ASSERT_TRUE(tap("Canvas/play_ui/btn_lose"));
  frames(60);
  ASSERT_TRUE(shown("Canvas/failed/card/btn_restart"));
  ASSERT_TRUE(tap("Canvas/failed/card/btn_restart"));
  EXPECT_EQ(main()->_mode, XXXMain::MODE_PLAYING);
  EXPECT_EQ(main()->_level, 1);
  EXPECT_EQ(GlobalData::intByKey("current_level", -1), 1);
}

TEST_F(TemplateSceneTest, SettingsGearPausesPlayAndRestartsTheLevel) {
  ASSERT_TRUE(Engine::instance().loadScene("template"));
  frames(2);
  ASSERT_TRUE(tap("Canvas/normal/btn_play"));
  ASSERT_TRUE(tap("Canvas/set_buttons/btn_set"));
  EXPECT_FLOAT_EQ(Time::timeScale(), 0);
  // Frames go on while game time stands still, so the menu can open only if it does not depend on
  // scaled time.
  frames(20);
  EXPECT_TRUE(shown("Canvas/set_buttons/btn_restart")) << "opened in real time while paused";
  ASSERT_TRUE(tap("Canvas/set_buttons/btn_sound"));
  EXPECT_EQ(GlobalData::intByKey("play_sound", -1), 1);
  ASSERT_TRUE(tap("Canvas/set_buttons/btn_restart"));
  // Restarting from the menu has to undo the pause as well as close the menu, or the new round
  // would stand still.
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
  EXPECT_FALSE(shown("Canvas/set_buttons/btn_restart"));
  EXPECT_EQ(main()->_mode, XXXMain::MODE_PLAYING);
}

// The binary itself, with a pointer script naming the buttons.
TEST(TemplateSceneRunTest, InputScriptPlaysWinsAndReportsTheNextLevel) {
  // The process id in the name keeps test processes running side by side out of each other's
  // files.
  auto dir = std::filesystem::temp_directory_path() / ("quartet_template_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string script = (dir / "win.txt").string();
  // The stream is a temporary, closed at the end of the statement, so the whole script is on disk
  // before the game starts. The number opening each line is the frame of the tap; the 110 frames
  // between the win and "next" leave time for the stamp and the success screen.
  std::ofstream(script) << "10 tap Canvas/normal/btn_play\n"
                           "30 tap Canvas/play_ui/btn_win\n"
                           "140 tap Canvas/success/card/btn_next\n";
  const GameRun run = GameRun::command("--headless --scene template --frames 160 --report --prefs " +
                                       (dir / "prefs.db").string() + " --input " + script);
  // Removed before the first ASSERT, which could leave the test early. The report is already in
  // memory.
  std::filesystem::remove_all(dir);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const Json& r = run.report;
  ASSERT_FALSE(r.is_discarded()) << run.out;
  EXPECT_EQ(r["scene"], "template");
  EXPECT_EQ(r["controller"]["type"], "XXXMain");
  EXPECT_EQ(r["controller"]["_mode"], 2);
  EXPECT_EQ(r["controller"]["_level"], 1);
  EXPECT_EQ(r["controller"]["_waitTime"], 0.0);
  EXPECT_EQ(r["prefs"]["template.current_level"], 1) << "stored under the game's own scope";
  EXPECT_FALSE(r["prefs"].contains("current_level"));
  // Coins sit under a bare key, unlike the level, which carries the scene's prefix.
  EXPECT_EQ(r["prefs"]["coins"], 5);
}

}  // namespace
