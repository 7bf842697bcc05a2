/*
 * Plays real scenes with queued input and named taps to check the back key's dialogs and the
 * menu's records, player name and switches. In a level the back key opens a dialog that stops the
 * clock; "No" hands play back and "Yes" goes to the menu. Scene tests load a scene, run some
 * frames so that it settles, act, run more frames, and then compare objects, stored values and the
 * clock. Clock, time scale, store and loaded scene are global, so the order of steps matters, and
 * several loops lean on what the round before left behind.
 */
#include <gtest/gtest.h>

#include "BackKeyScene.h"
#include "core/GameCases.h"

#include <functional>
#include <string>
#include <vector>

#include "app/BackKey.h"
#include "balloonrace/Runner.h"
#include "balloonrace/BalloonRaceMain.h"
#include "core/LevelFlow.h"
#include "core/MainController.h"
#include "core/Utils.h"
#include "goshopping/ShoppingBus.h"
#include "goshopping/GoShoppingMain.h"
#include "nogravityrace/AstronautMan.h"
#include "nogravityrace/NoGravityRaceMain.h"
#include "balloongun/BalloonGun.h"
#include "core/GlobalData.h"
#include "platform/audio/Audio.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "ui/PlayerNameButton.h"

namespace {

// Real scenes with the back key installed, as a run of the game has it.
class BackKeyTest : public BackKeyScene {
 protected:
  // Queuing alone changes nothing that can be checked; the frame after it delivers the key. Where
  // a press should close something, the tests run one more frame before they look for the closed
  // object.
  static void pressBack() {
    Input::queueBack();
    frames(1);
  }
  static std::string textAt(const std::string& path) {
    SceneObject* o = SceneObject::find(path);
    Text* t = o ? o->getComponent<Text>() : nullptr;
    return t ? t->text : "<none>";
  }
};

// Sets the time scale every frame, as some games do.
class ScaleSetter : public Component {
 public:
  // At 1 this asks for normal speed on each update, so a pause that set the scale to 0 just once
  // would be undone by the next frame.
  float scale = 1;
  void update() override { Time::setTimeScale(scale); }
};

TEST_F(BackKeyTest, LeaveDialogPausesAndNoGoesOnWithTheGamesTimeScale) {
  ASSERT_TRUE(Engine::instance().loadScene("template"));
  frames(5);
  // A value other than the usual 1 shows that "No" restores the scale the game had and does not
  // simply reset it.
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
  // Exact equality of doubles works here: a stopped clock adds nothing in the 30 frames, so no
  // rounding comes in.
  const double t0 = Time::time();
  frames(30);
  EXPECT_EQ(Time::time(), t0) << "paused while the dialog is open";
  // The setter has to go before "No" is tapped, or it would write 1 over the restored 0.75 and
  // spoil the check below.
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
  // Taken after the scene has opened and run, so whatever it writes on opening is not counted as a
  // change. From here until the menu is up the whole store must stay equal, not only the 77 coins.
  const auto before = Prefs::all();
  pressBack();
  frames(2);
  tapNamed("Canvas/dialog/btn_ok");
  frames(1);
  EXPECT_EQ(Engine::instance().sceneName(), "menu");
  // The pause must not leak into the next scene: leaving through "Yes" ends at normal speed,
  // whatever scale the dialog held.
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

  // With a panel open the same key has another meaning: it closes the panel, and the quit question
  // is left for a press with nothing open.
  tapNamed("Canvas/bottom/btn_records");
  ASSERT_NE(SceneObject::find("Canvas/records"), nullptr);
  pressBack();
  frames(1);
  EXPECT_EQ(SceneObject::find("Canvas/records"), nullptr) << "back closes the records screen";
  EXPECT_EQ(SceneObject::find("Canvas/dialog"), nullptr) << "and asks nothing";
}

TEST_F(BackKeyTest, RecordsShowEachGamesStoredValues) {
  // Stored levels count from 0 and are shown plus one: 3 reads "Level 4", 2 reads "Lv.3" and 4
  // reads "Lv.5". Keys left unset here, such as the launch speeds, show as level 1. The coins have
  // one key for all games, so 120 appears in both tabs checked.
  Prefs::setInt("goshopping.current_level", 3);
  Prefs::setInt("goshopping.amount_level", 2);
  Prefs::setInt("balloongun.size_level", 4);
  Prefs::setInt("coins", 120);
  ASSERT_TRUE(Engine::instance().loadScene("menu"));
  frames(2);
  tapNamed("Canvas/bottom/btn_records");
  SceneObject* screen = SceneObject::find("Canvas/records");
  ASSERT_NE(screen, nullptr);
  // Gives a tab's rows as "label: value" in display order. Rows already marked for destruction can
  // still be among the children, so they are skipped to avoid stale or double entries.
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

  // A player's screen: nothing on it leads to the developer's toolkit.
  for (Text* t : screen->getComponentsInChildren<Text>(true))
    EXPECT_EQ(t->text.find("Toolkit"), std::string::npos) << t->gameObject()->name;
  EXPECT_EQ(screen->findChild("btn_toolkit"), nullptr);
}

TEST_F(BackKeyTest, TheNameButtonStoresATrimmedNameOfAtMostSixteenCharacters) {
  ASSERT_TRUE(Engine::instance().loadScene("menu"));
  frames(2);
  EXPECT_EQ(textAt("Canvas/bottom/btn_name/title"), "Your name");
  // The cases run in order on one store and one open menu. The first name loses its outer spaces
  // and is cut to 16 characters, which are 19 bytes because three letters take two bytes. The
  // cancelled and the blank entry must then leave that name in place, so reordering the rows
  // changes what they should show.
  struct Case {
    const char* typed;
    const char* button;
    const char* shown;
  } cases[] = {
      {"  Zo\u00eb \u00c5ngstr\u00f6m-Kowalski  ", "btn_ok", "Zo\u00eb \u00c5ngstr\u00f6m-Kow"},
      {"Someone else", "btn_cancel", "Zo\u00eb \u00c5ngstr\u00f6m-Kow"},
      {"   ", "btn_ok", "Zo\u00eb \u00c5ngstr\u00f6m-Kow"},
      {"Ann", "btn_ok", "Ann"},
      {"Bo", "enter", "Bo"},  // Enter confirms as OK does
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    tapNamed("Canvas/bottom/btn_name");
    SceneObject* d = SceneObject::find("Canvas/dialog");
    ASSERT_NE(d, nullptr);
    auto* field = d->findChild("edit")->getComponent<InputField>();
    ASSERT_TRUE(field->isFocused()) << "ready to type";
    // Clears what the field holds on opening, so the typed text stands alone and is not added to
    // an earlier name.
    field->setText("");
    field->characterLimit = 0;  // what the field lets through is cut again on "OK"
    InputField::typeText(c.typed);
    if (std::string(c.button) == "enter")
      InputField::pressKey(InputField::Key::Enter);
    else
      tapNamed(std::string("Canvas/dialog/") + c.button);
    frames(1);
    EXPECT_EQ(SceneObject::find("Canvas/dialog"), nullptr);
    EXPECT_EQ(textAt("Canvas/bottom/btn_name/title"), c.shown);
    EXPECT_EQ(GlobalData::stringByKey(GlobalData::KEY_PLAYER_NAME, ""), c.shown);
  }
}

TEST(PlayerNameTest, CleanNameTrimsAndCutsByCharacters) {
  // Trimming also applies after the cut: "ab cd" with a limit of 3 becomes "ab " and then "ab".
  // The limit counts characters, so a multi-byte letter is never split.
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
  // Reads a switch from its two pictures, of which exactly one may be active. A missing picture or
  // an equal state gets its own text, so a broken panel cannot pass for "on" or "off".
  auto shows = [](const char* button) {
    // Inactive while the panel is closed, so found from the canvas down.
    SceneObject* canvas = SceneObject::find("Canvas");
    SceneObject* yes = canvas ? canvas->findChild(std::string("set_buttons/") + button + "/yes") : nullptr;
    SceneObject* no = canvas ? canvas->findChild(std::string("set_buttons/") + button + "/no") : nullptr;
    if (!yes || !no) return std::string("<missing>");
    if (yes->activeSelf() == no->activeSelf()) return std::string("<both or neither>");
    return std::string(yes->activeSelf() ? "on" : "off");
  };
  // A failed ASSERT in here leaves only the lambda; the test itself carries on and reports the
  // mismatches that follow.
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
  // A round switches both off in the game and on again in the menu, so the next game starts from
  // "on" without clearing the store.
  for (const char* game : kGames) {
    SCOPED_TRACE(game);
    open(game);
    EXPECT_EQ(shows("btn_sound"), "on");
    EXPECT_EQ(shows("btn_shake"), "on");
    flipBoth(game);
    EXPECT_EQ(shows("btn_sound"), "off");
    EXPECT_EQ(shows("btn_shake"), "off");
    // The stored value is inverted: 1 means off, and the fallback 0 means on, which is why a fresh
    // store shows both switches on.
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

namespace {

// A press and release on the game area, clear of the HUD.
void touchGameArea() {
  // Press and release get a frame each, so the game sees a held touch before it sees the release.
  const glm::vec2 p(270, 520);
  Input::queueDown(p);
  Engine::instance().frame(1.0f / 60.0f);
  Input::queueUp(p);
  Engine::instance().frame(1.0f / 60.0f);
}

// What of a game's play a tap on "No" could disturb.
std::string playState() {
  // Adds a part only for the game whose controller is found in the scene, so one function serves
  // all cases and two results can be compared as plain text.
  std::string s = "mode " + std::to_string(controllerMode());
  if (auto* bus = Utils::getMainScript<GoShoppingMain>() ? SceneObject::find("Canvas") : nullptr; bus) {
    // Arming a volley locks it for 0.5 s. The six frames run before the dialog, at 1/60 s each,
    // bring that to about 0.4, so a value above 0.45 afterwards means that the tap on "No" armed
    // another one.
    if (GoShoppingMain* m = bus->getComponentInChildren<GoShoppingMain>(); m && m->_bus)
      s += ", volley " + std::to_string(m->_bus->_shootCount) + ", locked anew " + (m->_bus->_waitTime > 0.45f ? "yes" : "no");
  }
  if (auto* ng = SceneObject::find("Canvas") ? SceneObject::find("Canvas")->getComponentInChildren<NoGravityRaceMain>() : nullptr)
    if (AstronautMan* man = ng->astronaut.get()) {
      SceneObject* smoke = man->extinguisher ? man->extinguisher->findChild("smoke") : nullptr;
      ParticleSystem* spray = smoke ? smoke->getComponent<ParticleSystem>() : nullptr;
      s += std::string(", spraying ") + (spray && spray->isEmitting() ? "yes" : "no");
    }
  if (auto* br = SceneObject::find("Canvas") ? SceneObject::find("Canvas")->getComponentInChildren<BalloonRaceMain>() : nullptr)
    if (Runner* r = br->_player.get()) s += std::string(", flying ") + (r->_isTouchDown ? "yes" : "no");
  if (auto* bg = SceneObject::find("Canvas") ? SceneObject::find("Canvas")->getComponent<BalloonGun>() : nullptr)
    s += std::string(", aiming ") + (bg->_touchdown ? "yes" : "no");
  return s;
}

// The leave dialog in play and "No": every game goes on exactly as it was,
// at the time scale it had, and the tap on "No" is no move in the game.
TEST_F(BackKeyTest, NoResumesEveryGameExactlyAsItWas) {
  // A null whileOpen means that the player does nothing behind the dialog. An empty stateAfter
  // asks for the state recorded just before the back key.
  struct Case {
    const char* scene;
    std::function<void()> intoPlay;
    std::function<void()> whileOpen;  // what the player does while the dialog is up
    float scaleAfter;                 // the time scale play goes on with
    std::string stateAfter;           // empty: the state before the dialog
  };
  // Games with more to their play than the template's PLAY have cases of
  // their own; every other game of the table gets the template's.
  const std::vector<Case> cases = casesForEveryGame<Case>({
      {"balloongun",
       [] {
         tapNamed("Canvas/main/bottom/btn_play");
         ASSERT_TRUE(reachMode(BalloonGun::MODE_PLAYING));
       },
       nullptr, 1.0f, ""},
      {"goshopping",
       [] {
         ASSERT_TRUE(reachMode(GoShoppingMain::MODE_READY));
         touchGameArea();  // starts play and arms a volley, locked for 0.5 s
         ASSERT_EQ(controllerMode(), GoShoppingMain::MODE_PLAYING);
         frames(6);
       },
       nullptr, 1.0f, ""},
      {"nogravityrace",
       [] {
         tapNamed("Canvas/normal/btn_play");
         ASSERT_EQ(controllerMode(), NoGravityRaceMain::MODE_PLAYING);
         touchGameArea();  // a spray and its release: the astronaut drifts at 0.75
         ASSERT_EQ(Time::timeScale(), AstronautMan::DRIFT_TIME_SCALE);
       },
       nullptr, AstronautMan::DRIFT_TIME_SCALE, ""},
      {"nogravityrace",
       [] {
         tapNamed("Canvas/normal/btn_play");
         Input::queueDown(glm::vec2(270, 520));  // spraying when the back key comes
         frames(2);
         ASSERT_EQ(Time::timeScale(), AstronautMan::SPRAY_TIME_SCALE);
       },
       [] {
         // The touch ends while the game is paused, so this case expects a changed state: the
         // spray has stopped and the scale is the drifting one, not the spraying one in force when
         // the dialog opened.
         Input::queueUp(glm::vec2(270, 520));  // let go behind the dialog
         frames(2);
       },
       AstronautMan::DRIFT_TIME_SCALE, "mode 2, spraying no"},
      {"balloonrace",
       [] {
         tapNamed("Canvas/normal/btn_play");
         ASSERT_EQ(controllerMode(), BalloonRaceMain::MODE_PLAYING);
       },
       nullptr, 1.0f, ""},
  }, {"", [] {
         tapNamed("Canvas/normal/btn_play");
         ASSERT_EQ(controllerMode(), LevelFlow::MODE_PLAYING);
       }, nullptr, 1.0f, ""});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    // Clears progress and switches left by the case before, and does so ahead of loading so that
    // the scene opens on an empty store.
    GlobalData::deleteAll();
    ASSERT_TRUE(Engine::instance().loadScene(c.scene));
    frames(3);
    c.intoPlay();
    // An ASSERT that fails inside intoPlay returns from that lambda alone; without this check the
    // case would go on from a state it never reached.
    if (HasFatalFailure()) return;
    const std::string before = playState();

    pressBack();
    ASSERT_NE(SceneObject::find("Canvas/dialog"), nullptr);
    const double t0 = Time::time();
    frames(10);
    // Runs before the clock is compared, so input given behind the dialog must not move game time
    // either.
    if (c.whileOpen) c.whileOpen();
    EXPECT_EQ(Time::time(), t0) << "paused while the dialog is open";
    tapNamed("Canvas/dialog/btn_cancel");
    EXPECT_EQ(SceneObject::find("Canvas/dialog"), nullptr);
    EXPECT_EQ(Time::timeScale(), c.scaleAfter);
    EXPECT_EQ(playState(), c.stateAfter.empty() ? before : c.stateAfter);
    frames(5);
    EXPECT_GT(Time::time(), t0) << "and play goes on";
    EXPECT_EQ(Engine::instance().sceneName(), c.scene);
  }
}

}  // namespace
