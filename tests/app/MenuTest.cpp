#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "TapKit.h"
#include "core/LangTestKit.h"

#include <algorithm>
#include <string>

#include "app/App.h"
#include "core/GlobalData.h"
#include "core/Lang.h"
#include "platform/audio/Audio.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Font.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/Text.h"
#include "platform/ui/UI.h"
#include "platform/ui/UISystem.h"

namespace {

class MenuTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    useGameContent();
  }
  static Text* textAt(const std::string& path) {
    SceneObject* o = SceneObject::find(path);
    return o ? o->getComponent<Text>() : nullptr;
  }
  // Whether the loaded scene is still the stand-in of a mini-game.
  static bool isPlaceholder() {
    Text* t = textAt("Canvas/card/title");
    return t && t->text.find("coming soon") != std::string::npos;
  }
};

struct Game {
  const char* scene;
  const char* label;
};

class MenuGameTest : public MenuTest, public ::testing::WithParamInterface<Game> {};

TEST_P(MenuGameTest, TappingAGameOpensItsSceneAndBackReturns) {
  ASSERT_TRUE(Engine::instance().loadScene("menu"));
  frames(2);
  std::string btn = std::string("Canvas/games/btn_") + GetParam().scene;
  ASSERT_EQ(textAt(btn + "/label")->text, GetParam().label);
  tapNamed(btn);
  EXPECT_EQ(Engine::instance().sceneName(), GetParam().scene);
  if (!isPlaceholder()) return;  // the mini-game itself has arrived
  EXPECT_EQ(textAt("Canvas/card/title")->text, std::string(GetParam().label) + " \u2014 coming soon");

  tapNamed("Canvas/btn_back");
  EXPECT_EQ(Engine::instance().sceneName(), "menu");
  frames(1);
  tapNamed(btn);
  tapNamed("Canvas/btn_menu");
  EXPECT_EQ(Engine::instance().sceneName(), "menu");
}

INSTANTIATE_TEST_SUITE_P(FourGames, MenuGameTest,
                         ::testing::Values(Game{"balloongun", "Balloon Gun"}, Game{"goshopping", "Garbage truck"},
                                           Game{"nogravityrace", "No-gravity race"},
                                           Game{"balloonrace", "Balloon race"}),
                         [](const auto& p) { return std::string(p.param.scene); });

TEST_F(MenuTest, ShowsTheStoredCoinBalanceAndReportsIt) {
  GlobalData::setInt("coins", 1234);
  ASSERT_TRUE(Engine::instance().loadScene("menu"));
  frames(2);
  EXPECT_EQ(textAt("Canvas/top/coins/title")->text, "1234");
  GlobalData::setInt("coins", 1300);  // earned elsewhere
  frames(40);
  EXPECT_EQ(textAt("Canvas/top/coins/title")->text, "1300");
  Json r = App::report(42);
  EXPECT_EQ(r["controller"]["type"], "MenuMain");
  EXPECT_EQ(r["controller"]["coins"], 1300);
}

// Each card shows the level the player plays next in that game, read from
// the game's own scope, and follows the store while the menu is open.
TEST_F(MenuTest, EachCardShowsItsGamesStoredLevel) {
  Prefs::setInt("balloongun.current_level", 3);
  Prefs::setInt("nogravityrace.current_level", 11);
  Prefs::setInt("goshopping.current_level", 0);
  Prefs::setInt("current_level", 6);  // a bare key belongs to no game
  ASSERT_TRUE(Engine::instance().loadScene("menu"));
  frames(2);
  struct Case {
    const char* game;
    const char* shown;
  };
  for (Case c : {Case{"balloongun", "Level 4"}, Case{"goshopping", "Level 1"}, Case{"nogravityrace", "Level 12"},
                 Case{"balloonrace", "Level 1"}}) {
    Text* t = textAt(std::string("Canvas/games/btn_") + c.game + "/level/title");
    ASSERT_NE(t, nullptr) << c.game;
    EXPECT_EQ(t->text, c.shown) << c.game;
  }
  Prefs::setInt("balloonrace.current_level", 1);  // won in another running copy
  frames(40);
  EXPECT_EQ(textAt("Canvas/games/btn_balloonrace/level/title")->text, "Level 2");
  Json r = App::report(42);
  EXPECT_EQ(r["controller"]["levels"]["nogravityrace"], 11);
  EXPECT_EQ(r["prefs"]["nogravityrace.current_level"], 11);
}

TEST_F(MenuTest, SettingsGearShowsTheSoundAndVibrationSwitches) {
  ASSERT_TRUE(Engine::instance().loadScene("menu"));
  frames(2);
  auto shown = [](const char* path) {
    SceneObject* o = SceneObject::find("Canvas")->findChild(path);
    return o && o->activeInHierarchy();
  };
  EXPECT_FALSE(shown("set_buttons/btn_sound")) << "closed at first";
  EXPECT_FALSE(shown("set_buttons/btn_shake"));
  tapNamed("Canvas/set_buttons/btn_set");
  frames(20);
  ASSERT_TRUE(shown("set_buttons/btn_sound"));
  ASSERT_TRUE(shown("set_buttons/btn_shake"));
  EXPECT_TRUE(shown("set_buttons/btn_sound/yes"));
  tapNamed("Canvas/set_buttons/btn_sound");
  EXPECT_EQ(GlobalData::intByKey("play_sound", 0), 1);
  EXPECT_TRUE(shown("set_buttons/btn_sound/no"));
  EXPECT_FALSE(shown("set_buttons/btn_sound/yes"));
  tapNamed("Canvas/set_buttons/btn_shake");
  EXPECT_EQ(GlobalData::intByKey("phone_vibrate", 0), 1);
  EXPECT_TRUE(shown("set_buttons/btn_shake/no"));
  tapNamed("Canvas/set_buttons/btn_sound");
  EXPECT_EQ(GlobalData::intByKey("play_sound", 1), 0);
  tapNamed("Canvas/set_buttons/btn_set");
  frames(20);
  EXPECT_FALSE(shown("set_buttons/btn_sound"));
  EXPECT_EQ(Engine::instance().sceneName(), "menu");
}

// The settings' language button goes through the three languages; every
// label, the built ones too, changes at once, and the choice is stored.
TEST_F(MenuTest, TheLanguageButtonChangesEveryLabelAtOnceAndIsStored) {
  GlobalData::setScope("goshopping");
  GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, 13);
  GlobalData::setScope("");
  ASSERT_TRUE(Engine::instance().loadScene("menu"));
  frames(2);
  tapNamed("Canvas/set_buttons/btn_set");
  frames(20);
  struct Step {
    const char* lang;
    const char* button;
    const char* footer;
    const char* card;
    const char* level;
    const char* name;
  } steps[] = {
      {"zh-Hans", "中文", "点一个游戏开始玩", "垃圾车", "关卡 14", "你的名字"},
      {"es", "ES", "Toca un juego para jugar", "Camión de basura", "Nivel 14", "Tu nombre"},
      {"en", "EN", "Tap a game to play", "Garbage truck", "Level 14", "Your name"},
  };
  EXPECT_EQ(textOf(SceneObject::find("Canvas"), "set_buttons/btn_lang/title"), "EN");
  for (const Step& s : steps) {
    tapNamed("Canvas/set_buttons/btn_lang");
    SceneObject* canvas = SceneObject::find("Canvas");
    EXPECT_EQ(Lang::language(), s.lang);
    EXPECT_EQ(GlobalData::stringByKey(GlobalData::KEY_LANGUAGE, ""), s.lang);
    EXPECT_EQ(textOf(canvas, "set_buttons/btn_lang/title"), s.button);
    EXPECT_EQ(textOf(canvas, "footer"), s.footer);
    EXPECT_EQ(textOf(canvas, "games/btn_goshopping/label"), s.card);
    EXPECT_EQ(textOf(canvas, "games/btn_goshopping/level/title"), s.level);
    EXPECT_EQ(textOf(canvas, "bottom/btn_name/title"), s.name);
  }
  EXPECT_GE(sounds("audio/click"), 4);
}

TEST_F(MenuTest, AButtonPressClicksUnlessSoundIsOff) {
  // Counts only the click: the scene opened may start sounds of its own.
  auto clicks = [] {
    return std::count_if(Audio::log().begin(), Audio::log().end(),
                         [](const AudioLogEntry& e) { return e.clip == "audio/click"; });
  };
  ASSERT_TRUE(Engine::instance().loadScene("menu"));
  frames(2);
  tapNamed("Canvas/games/btn_goshopping");
  EXPECT_EQ(clicks(), 1);

  GlobalData::setInt("play_sound", 1);
  ASSERT_TRUE(Engine::instance().loadScene("menu"));
  frames(2);
  Audio::clearLog();
  tapNamed("Canvas/games/btn_balloonrace");
  EXPECT_EQ(Engine::instance().sceneName(), "balloonrace");
  EXPECT_EQ(clicks(), 0);
}

TEST_F(MenuTest, TappingTheBackgroundDoesNothing) {
  ASSERT_TRUE(Engine::instance().loadScene("menu"));
  frames(2);
  Input::queueDown({20, 20});
  Input::queueUp({20, 20});
  frames(3);
  EXPECT_EQ(Engine::instance().sceneName(), "menu");
  EXPECT_EQ(Engine::instance().pendingScene(), "");
}

class SceneContentTest : public MenuTest, public ::testing::WithParamInterface<const char*> {};

// Every scene loads cleanly and every label fits its box and has its glyphs,
// in every language at the phone sizes, and on a wide desktop window.
TEST_P(SceneContentTest, LoadsWithoutComplaintAndEveryLabelFits) {
  for (const LabelRun& run : labelRuns({glm::ivec2(450, 975), glm::ivec2(1280, 720)})) {
    SCOPED_TRACE(describe(run));
    const glm::ivec2 screen = run.screen;
    Lang::setLanguage(run.lang);
    Screen::setSize(screen.x, screen.y);
    LogCapture log;
    bool loaded = Engine::instance().loadScene(GetParam());
    if (std::string(GetParam()) != "menu" && !isPlaceholder()) GTEST_SKIP() << "the mini-game's own scene";
    ASSERT_TRUE(loaded);
    frames(2);
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    SceneObject* canvas = SceneObject::find("Canvas");
    ASSERT_NE(canvas, nullptr);
    // The banner that stands in for the footer when nothing can be stored.
    if (SceneObject* banner = canvas->findChild("not_saved")) banner->setActive(true);
    Rect screenBox(0, 0, static_cast<float>(screen.x), static_cast<float>(screen.y));
    int texts = 0;
    for (Text* t : canvas->getComponentsInChildren<Text>()) {
      ++texts;
      expectLabelFits(t);
      if (screen.x < screen.y) {
        Rect r = RectLayout::screenRect(t->gameObject());
        EXPECT_TRUE(screenBox.contains(r.min()) && screenBox.contains(r.max())) << t->text << " is off screen";
      }
    }
    EXPECT_GT(texts, 2);
  }
}

class PanelsFitTest : public MenuTest, public ::testing::WithParamInterface<const char*> {};

// The balloon race and the template scene: each of their panels shown in turn,
// every label fits and stays on screen, in every language on both phone shapes.
TEST_P(PanelsFitTest, EveryLabelOfEveryPanelFits) {
  for (const LabelRun& run : labelRuns()) {
    SCOPED_TRACE(describe(run));
    Lang::setLanguage(run.lang);
    Screen::setSize(run.screen.x, run.screen.y);
    LogCapture log;
    ASSERT_TRUE(Engine::instance().loadScene(GetParam()));
    frames(2);
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    SceneObject* canvas = SceneObject::find("Canvas");
    ASSERT_NE(canvas, nullptr);
    const Rect screenBox(0, 0, static_cast<float>(run.screen.x), static_cast<float>(run.screen.y));
    const char* panels[] = {"normal", "success", "failed", "paused", "hud", "play_ui"};
    for (const char* panel : panels) {
      if (!canvas->findChild(panel)) continue;
      for (const char* p : panels)
        if (SceneObject* o = canvas->findChild(p)) o->setActive(std::string(p) == panel);
      UISystem::layoutAll();
      for (Text* t : canvas->getComponentsInChildren<Text>()) {
        expectLabelFits(t, panel);
        Rect r = RectLayout::screenRect(t->gameObject());
        EXPECT_TRUE(screenBox.contains(r.min()) && screenBox.contains(r.max())) << panel << ": \"" << t->text << "\" is off screen";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, PanelsFitTest, ::testing::Values("balloonrace", "template"));

INSTANTIATE_TEST_SUITE_P(Scenes, SceneContentTest,
                         ::testing::Values("menu", "balloongun", "goshopping", "nogravityrace", "balloonrace"));

}  // namespace
