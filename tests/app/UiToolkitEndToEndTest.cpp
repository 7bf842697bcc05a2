/*
 * Starts the real game without a window, feeds it a script of timed input and judges the run by
 * its exit status and its report. Helpers put the scripts and the preference stores into one
 * temporary directory, and each test uses file names of its own there. Where a test needs stored
 * data, it writes the store before the run or reads it back afterwards from this process.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "GameRun.h"
#include "platform/audio/Audio.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"

// Whole runs of the game binary driven by pointer scripts: the back key's
// dialogs and the name dialog, as a player meets them.
namespace {

// The directory is made at the first call and shared by later ones, since the static is
// initialised once. mkdtemp writes the final name over the X's, so the template has to be a
// writable array.
std::string tempDir() {
  static std::string d = [] {
    char tmpl[] = "/tmp/quartet_uikit_XXXXXX";
    return std::string(mkdtemp(tmpl));
  }();
  return d;
}

// The temporary stream is closed at the end of its statement, so the game finds the complete
// script.
std::string writeScript(const std::string& name, const std::string& text) {
  std::string f = tempDir() + "/" + name;
  std::ofstream(f) << text;
  return f;
}

GameRun run(const std::string& args) { return GameRun::command("--headless --report " + args); }

// Deletes what an earlier use of the same name left, so the run starts on an empty store. It is no
// error if there was no file.
std::string freshPrefs(const std::string& name) {
  std::string f = tempDir() + "/" + name + ".db";
  std::remove(f.c_str());
  return f;
}

TEST(UiToolkitEndToEndTest, BackThenNoKeepsPlayingWithTheGamePausedMeanwhile) {
  // 60 frames of play, 120 with the dialog open, 60 more: 2 s of game time.
  std::string script = writeScript("no.txt", "60 back\n180 tap Canvas/dialog/btn_cancel\n");
  GameRun r = run("--scene nogravityrace --frames 241 --input " + script + " --prefs " + freshPrefs("no"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.report["scene"], "nogravityrace");
  const double t = r.report["game_time"].get<double>();
  EXPECT_GT(t, 0.9) << "the game went on after \"No\"";
  EXPECT_LT(t, 2.3) << "and stood still while the dialog was open (241 frames are 4 s)";
}

TEST(UiToolkitEndToEndTest, BackThenYesOpensTheMenuWithTheStoreUnchanged) {
  const std::string prefs = freshPrefs("yes");
  ASSERT_TRUE(Prefs::open(prefs));
  Prefs::setInt("coins", 250);
  Prefs::setInt("nogravityrace.current_level", 2);
  Prefs::setString("player_name", "Mia");
  // Closed before the game is started, so that the two processes do not hold the same store open.
  Prefs::close();
  // A run without input on the same store gives the baseline. It includes anything the scene
  // writes by itself at the start, so a difference in the second run can come only from going back
  // to the menu.
  GameRun before = run("--scene nogravityrace --frames 60 --prefs " + prefs);
  ASSERT_EQ(before.status, 0) << before.err;
  std::string script = writeScript("yes.txt", "60 back\n90 tap Canvas/dialog/btn_ok\n");
  GameRun r = run("--scene nogravityrace --frames 100 --input " + script + " --prefs " + prefs);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.report["scene"], "menu");
  EXPECT_EQ(r.report["prefs"], before.report["prefs"]);
  EXPECT_EQ(r.report["prefs"]["coins"], 250);
}

TEST(UiToolkitEndToEndTest, BackInTheMenuAsksQuitAndYesQuits) {
  std::string script = writeScript("quit.txt", "10 back\n40 tap Canvas/dialog/btn_ok\n");
  GameRun r = run("--scene menu --frames 400 --input " + script + " --prefs " + freshPrefs("quit"));
  ASSERT_EQ(r.status, 0) << r.err;
  // The run is allowed 400 frames, so ending by frame 45 shows that the answer at frame 40 ended
  // it and not the frame limit.
  EXPECT_LE(r.report["frames"].get<int>(), 45) << "the game quit at the answer";
}

TEST(UiToolkitEndToEndTest, TheNameSetInTheInputDialogSurvivesARestart) {
  const std::string prefs = freshPrefs("name");
  std::string script = writeScript("name.txt",
                                   "10 tap Canvas/bottom/btn_name\n"
                                   "30 text Mia Wong\n"
                                   "40 tap Canvas/dialog/btn_ok\n");
  GameRun r = run("--scene menu --frames 60 --input " + script + " --prefs " + prefs);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.report["prefs"]["player_name"], "Mia Wong");

  // A new start of the game on that store shows it on the menu.
  Engine::instance().clear();
  // From here the game runs inside the test process, where clock, input, audio and screen size are
  // global. They are set up anew, and the store is opened before the scene loads so that the menu
  // can find the name in it.
  Time::reset();
  Input::reset();
  Audio::useRecording();
  Resources::setRoot(QUARTET_DEFAULT_ASSETS);
  Screen::setSize(540, 960);
  ASSERT_TRUE(Prefs::open(prefs));
  ASSERT_TRUE(Engine::instance().loadScene("menu"));
  for (int i = 0; i < 3; ++i) Engine::instance().frame(1.0f / 60.0f);
  SceneObject* label = SceneObject::find("Canvas/bottom/btn_name/title");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->getComponent<Text>()->text, "Mia Wong");
  // The scene goes first, while the store it was loaded with is still open.
  Engine::instance().clear();
  Prefs::close();
  Audio::reset();
}

TEST(UiToolkitEndToEndTest, TheToolkitJoystickRollsTheBallAndTheDialogsAnswer) {
  // Drag right and up from the middle of the pad and hold for half a second.
  std::string script = writeScript("toolkit.txt",
                                   "10 down 270 400\n"
                                   "11 move 330 440\n"
                                   "40 up 330 440\n"
                                   "50 tap Canvas/btn_message\n"
                                   "80 tap Canvas/dialog/btn_cancel\n");
  // 90 frames leave ten after the last tap, at frame 80, for the answer to reach the result text.
  GameRun r = run("--scene toolkit --frames 90 --input " + script + " --prefs " + freshPrefs("toolkit"));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto& c = r.report["controller"];
  EXPECT_EQ(c["type"], "ToolkitMain");
  // The pointer is dragged by 330 - 270 = 60 to the right and 440 - 400 = 40 up, so the ball has
  // to move in both directions.
  EXPECT_GT(c["ball"][0].get<double>(), 50);
  EXPECT_GT(c["ball"][1].get<double>(), 30);
  EXPECT_EQ(c["result"], "You pressed btn_cancel");
  // The search is case-sensitive and covers the whole error output of the run; npos means the word
  // does not occur.
  EXPECT_EQ(r.err.find("error"), std::string::npos) << r.err;
}

}  // namespace
