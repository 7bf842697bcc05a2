#include <gtest/gtest.h>

#include "SceneFixture.h"

#include <string>
#include <vector>

#include "app/BackKey.h"
#include "core/GlobalData.h"
#include "platform/audio/Audio.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "ui/PlayerNameButton.h"

namespace {

// Real scenes with the back key installed, as a run of the game has it.
class BackKeyTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    useGameContent();
    Screen::setSize(540, 960);
    Audio::useRecording();
    Engine::instance().addSystem(&back);
  }
  void TearDown() override {
    Engine::instance().removeSystem(&back);
    SceneFixture::TearDown();
  }
  static void tapNamed(const std::string& path) {
    auto p = Input::resolveTarget(path);
    ASSERT_TRUE(p.has_value()) << path << " is not on screen";
    Input::queueDown(*p);
    Input::queueUp(*p);
    frames(3);
  }
  static void pressBack() {
    Input::queueBack();
    frames(1);
  }
  static std::string textAt(const std::string& path) {
    SceneObject* o = SceneObject::find(path);
    Text* t = o ? o->getComponent<Text>() : nullptr;
    return t ? t->text : "<none>";
  }
  BackKey back;
};

// Sets the time scale every frame, as some games do.
class ScaleSetter : public Component {
 public:
  float scale = 1;
  void update() override { Time::setTimeScale(scale); }
};

TEST_F(BackKeyTest, LeaveDialogPausesAndNoGoesOnWithTheGamesTimeScale) {
  ASSERT_TRUE(Engine::instance().loadScene("template"));
  frames(5);
  Time::setTimeScale(0.75f);
  pressBack();
  SceneObject* d = SceneObject::find("Canvas/dialog");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(back.dialog(), d);
  EXPECT_EQ(textAt("Canvas/dialog/title"), "Leave the level?");
  EXPECT_EQ(textAt("Canvas/dialog/btn_ok/title"), "Yes");
  EXPECT_EQ(textAt("Canvas/dialog/btn_cancel/title"), "No");

  // A game that keeps setting its own time scale is held paused.
  SceneObject::create("setter")->addComponent<ScaleSetter>();
  const double t0 = Time::time();
  frames(30);
  EXPECT_EQ(Time::time(), t0) << "paused while the dialog is open";
  SceneObject::destroyImmediate(SceneObject::find("setter"));

  tapNamed("Canvas/dialog/btn_cancel");
  EXPECT_EQ(SceneObject::find("Canvas/dialog"), nullptr);
  EXPECT_EQ(Time::timeScale(), 0.75f) << "the time scale the game had";
  EXPECT_EQ(Engine::instance().sceneName(), "template");
  frames(10);
  EXPECT_GT(Time::time(), t0);

  // Back twice: the second one answers "No".
  pressBack();
  ASSERT_NE(SceneObject::find("Canvas/dialog"), nullptr);
  pressBack();
  frames(1);
  EXPECT_EQ(SceneObject::find("Canvas/dialog"), nullptr);
  EXPECT_EQ(Time::timeScale(), 0.75f);
}

TEST_F(BackKeyTest, YesOpensTheMenuWithTheStoreUnchanged) {
  GlobalData::setInt(GlobalData::KEY_COINS, 77);
  ASSERT_TRUE(Engine::instance().loadScene("template"));
  frames(5);
  const auto before = Prefs::all();
  pressBack();
  frames(2);
  tapNamed("Canvas/dialog/btn_ok");
  frames(1);
  EXPECT_EQ(Engine::instance().sceneName(), "menu");
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_EQ(Prefs::all(), before);
  frames(5);
  EXPECT_EQ(SceneObject::find("Canvas/dialog"), nullptr);
}

TEST_F(BackKeyTest, TheMenuAsksQuitAndTheBackKeyClosesPanelsFirst) {
  ASSERT_TRUE(Engine::instance().loadScene("menu"));
  frames(2);
  pressBack();
  EXPECT_EQ(textAt("Canvas/dialog/title"), "Quit?");
  EXPECT_EQ(Time::timeScale(), 1.0f) << "nothing to pause in the menu";
  tapNamed("Canvas/dialog/btn_cancel");
  EXPECT_EQ(SceneObject::find("Canvas/dialog"), nullptr);
  EXPECT_FALSE(Engine::instance().quitRequested());

  tapNamed("Canvas/bottom/btn_records");
  ASSERT_NE(SceneObject::find("Canvas/records"), nullptr);
  pressBack();
  frames(1);
  EXPECT_EQ(SceneObject::find("Canvas/records"), nullptr) << "back closes the records screen";
  EXPECT_EQ(SceneObject::find("Canvas/dialog"), nullptr) << "and asks nothing";
}

TEST_F(BackKeyTest, RecordsShowEachGamesStoredValues) {
  Prefs::setInt("goshopping.current_level", 3);
  Prefs::setInt("goshopping.amount_level", 2);
  Prefs::setInt("balloongun.size_level", 4);
  Prefs::setInt("coins", 120);
  ASSERT_TRUE(Engine::instance().loadScene("menu"));
  frames(2);
  tapNamed("Canvas/bottom/btn_records");
  SceneObject* screen = SceneObject::find("Canvas/records");
  ASSERT_NE(screen, nullptr);
  auto rows = [&](int view) {
    std::vector<std::string> out;
    SceneObject* content = screen->findChild("tabs/view_" + std::to_string(view) + "/list/content");
    for (SceneObject* r : content->children())
      if (!r->isDestroying())
        out.push_back(r->findChild("label")->getComponent<Text>()->text + ": " +
                      r->findChild("value")->getComponent<Text>()->text);
    return out;
  };
  EXPECT_TRUE(screen->findChild("tabs/view_0")->activeSelf()) << "the first game's tab is open";
  EXPECT_FALSE(screen->findChild("tabs/view_1")->activeSelf());
  EXPECT_EQ(rows(0), (std::vector<std::string>{"Level reached: Level 1", "Launch speed: Lv.1", "Balloon size: Lv.5",
                                               "Coins: 120"}));
  tapNamed("Canvas/records/tabs/tab_1");
  EXPECT_FALSE(screen->findChild("tabs/view_0")->activeSelf());
  EXPECT_EQ(rows(1), (std::vector<std::string>{"Level reached: Level 4", "Launch speed: Lv.1", "Workers: Lv.3",
                                               "Truck capacity: Lv.1", "Coins: 120"}));
  EXPECT_EQ(textAt("Canvas/records/tabs/view_1/heading"), "Garbage truck");

  tapNamed("Canvas/records/btn_toolkit");
  frames(1);
  EXPECT_EQ(Engine::instance().sceneName(), "toolkit");
}

TEST_F(BackKeyTest, TheNameButtonStoresATrimmedNameOfAtMostSixteenCharacters) {
  ASSERT_TRUE(Engine::instance().loadScene("menu"));
  frames(2);
  EXPECT_EQ(textAt("Canvas/bottom/btn_name/title"), "Your name");
  struct Case {
    const char* typed;
    const char* button;
    const char* shown;
  } cases[] = {
      {"  Zo\u00eb \u00c5ngstr\u00f6m-Kowalski  ", "btn_ok", "Zo\u00eb \u00c5ngstr\u00f6m-Kow"},
      {"Someone else", "btn_cancel", "Zo\u00eb \u00c5ngstr\u00f6m-Kow"},
      {"   ", "btn_ok", "Zo\u00eb \u00c5ngstr\u00f6m-Kow"},
      {"Ann", "btn_ok", "Ann"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    tapNamed("Canvas/bottom/btn_name");
    SceneObject* d = SceneObject::find("Canvas/dialog");
    ASSERT_NE(d, nullptr);
    auto* field = d->findChild("edit")->getComponent<InputField>();
    ASSERT_TRUE(field->isFocused()) << "ready to type";
    field->setText("");
    field->characterLimit = 0;  // what the field lets through is cut again on "OK"
    InputField::typeText(c.typed);
    tapNamed(std::string("Canvas/dialog/") + c.button);
    frames(1);
    EXPECT_EQ(SceneObject::find("Canvas/dialog"), nullptr);
    EXPECT_EQ(textAt("Canvas/bottom/btn_name/title"), c.shown);
    EXPECT_EQ(GlobalData::stringByKey(GlobalData::KEY_PLAYER_NAME, ""), c.shown);
  }
}

TEST(PlayerNameTest, CleanNameTrimsAndCutsByCharacters) {
  struct Case {
    const char* in;
    int max;
    const char* out;
  } cases[] = {
      {"Ann", 16, "Ann"},       {"  Ann \t", 16, "Ann"},  {"", 16, ""},
      {"   ", 16, ""},          {"abcdef", 3, "abc"},     {"ab cd", 3, "ab"},
      {"\u961f\u5458abc", 2, "\u961f\u5458"},  // two three-byte characters
      {"\u00e9\u00e9\u00e9", 2, "\u00e9\u00e9"},
  };
  for (const Case& c : cases) EXPECT_EQ(PlayerNameButton::cleanName(c.in, c.max), c.out) << c.in;
}

}  // namespace

namespace {

const char* const kGames[] = {"balloongun", "goshopping", "nogravityrace", "balloonrace"};

// The sound and vibration switches are the store's: whichever panel flips
// one, every other panel shows it when its scene opens.
TEST_F(BackKeyTest, EveryGamesSwitchesAndTheMenusStayInStepThroughTheStore) {
  auto shows = [](const char* button) {
    // Inactive while the panel is closed, so found from the canvas down.
    SceneObject* canvas = SceneObject::find("Canvas");
    SceneObject* yes = canvas ? canvas->findChild(std::string("set_buttons/") + button + "/yes") : nullptr;
    SceneObject* no = canvas ? canvas->findChild(std::string("set_buttons/") + button + "/no") : nullptr;
    if (!yes || !no) return std::string("<missing>");
    if (yes->activeSelf() == no->activeSelf()) return std::string("<both or neither>");
    return std::string(yes->activeSelf() ? "on" : "off");
  };
  auto open = [](const char* scene) {
    ASSERT_TRUE(Engine::instance().loadScene(scene));
    frames(3);
  };
  auto flipBoth = [](const char* scene) {
    SCOPED_TRACE(scene);
    tapNamed("Canvas/set_buttons/btn_set");
    frames(20);  // the pop-out in real time
    tapNamed("Canvas/set_buttons/btn_sound");
    tapNamed("Canvas/set_buttons/btn_shake");
  };
  for (const char* game : kGames) {
    SCOPED_TRACE(game);
    open(game);
    EXPECT_EQ(shows("btn_sound"), "on");
    EXPECT_EQ(shows("btn_shake"), "on");
    flipBoth(game);
    EXPECT_EQ(shows("btn_sound"), "off");
    EXPECT_EQ(shows("btn_shake"), "off");
    EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_PLAY_SOUND, 0), 1);
    EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_PHONE_VIBRATE, 0), 1);

    open("menu");
    EXPECT_EQ(shows("btn_sound"), "off");
    EXPECT_EQ(shows("btn_shake"), "off");
    flipBoth("menu");
    EXPECT_EQ(shows("btn_sound"), "on");
    EXPECT_EQ(shows("btn_shake"), "on");

    open(game);
    EXPECT_EQ(shows("btn_sound"), "on") << "the game shows what the menu set";
    EXPECT_EQ(shows("btn_shake"), "on");
  }
}

}  // namespace
