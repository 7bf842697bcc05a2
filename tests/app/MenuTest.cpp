/*
 * Drives the menu scene with taps and stored values, then reads back its labels, the current
 * scene, the sound log and the run report. Each test loads the menu itself, after storing whatever
 * the menu should find at start, and runs a few frames before looking. Many expectations are taken
 * from the Games table, so card order, labels and record pages are compared with the same data the
 * games are listed in. Tests that change the store while the menu is open run more frames before
 * they look again.
 */
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "TapKit.h"
#include "core/LangTestKit.h"

#include <algorithm>
#include <string>

#include "app/App.h"
#include "core/Games.h"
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
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UI.h"
#include "platform/ui/UISystem.h"
#include "ui/RecordsTable.h"

namespace {

// Base of the menu tests: the scene fixture with the game's real content, and no scene loaded yet,
// so a test can fill the store first.
class MenuTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    useGameContent();
  }
  // Null both when nothing has that path and when the object there has no Text.
  static Text* textAt(const std::string& path) {
    SceneObject* o = SceneObject::find(path);
    return o ? o->getComponent<Text>() : nullptr;
  }
  // Whether the loaded scene is still the stand-in of a mini-game.
  static bool isPlaceholder() {
    // Looks for the English words, so it works only while the language is English. A scene with no
    // card title counts as a finished game.
    Text* t = textAt("Canvas/card/title");
    return t && t->text.find("coming soon") != std::string::npos;
  }
};

// The parameters are pointers to entries of the Games table, one test for each game on the menu,
// named after its scene.
class MenuGameTest : public MenuTest, public ::testing::WithParamInterface<const Games::Game*> {};

TEST_P(MenuGameTest, TappingAGameOpensItsSceneAndBackReturns) {
  ASSERT_TRUE(Engine::instance().loadScene("menu"));
  frames(2);
  const Games::Game& g = *GetParam();
  std::string btn = std::string("Canvas/games/btn_") + g.scene;
  ASSERT_NE(textAt(btn + "/label"), nullptr) << "no card for " << g.scene;
  ASSERT_EQ(textAt(btn + "/label")->text, Lang::text(g.label));
  tapNamed(btn);
  EXPECT_EQ(Engine::instance().sceneName(), g.scene);
  // For a finished game the test ends here, having shown that the card opens the right scene; the
  // ways back below are the placeholder's own buttons.
  if (!isPlaceholder()) return;  // the mini-game itself has arrived
  EXPECT_EQ(textAt("Canvas/card/title")->text, Lang::text(g.label) + " \u2014 coming soon");

  tapNamed("Canvas/btn_back");
  EXPECT_EQ(Engine::instance().sceneName(), "menu");
  frames(1);
  // The placeholder has two buttons that lead to the menu, so the game is opened a second time to
  // try the other one.
  tapNamed(btn);
  tapNamed("Canvas/btn_menu");
  EXPECT_EQ(Engine::instance().sceneName(), "menu");
}

INSTANTIATE_TEST_SUITE_P(Games, MenuGameTest, ::testing::ValuesIn(Games::onMenu()),
                         [](const auto& p) { return std::string(p.param->scene); });

// The cards in table order, top to bottom, each in its game's colour, clear
// of the title and the bottom bar; the dots under the title the same; a tab and a page per game on the records
// screen listing the game's own stored values.
TEST_F(MenuTest, CardsDotsAndRecordTabsFollowTheTable) {
  ASSERT_TRUE(Engine::instance().loadScene("menu"));
  frames(2);
  const auto games = Games::onMenu();
  // Edges of the previous card and dot, started far off any screen so that the first of each
  // passes. y grows upwards, so each card's top must lie under the last card's bottom, while each
  // dot must start to the right of the last one.
  float above = 1e9f, left = -1e9f;
  for (size_t i = 0; i < games.size(); ++i) {
    SCOPED_TRACE(games[i]->scene);
    SceneObject* card = SceneObject::find(std::string("Canvas/games/btn_") + games[i]->scene);
    ASSERT_NE(card, nullptr);
    const Rect r = RectLayout::screenRect(card);
    EXPECT_LT(r.max().y, above) << "below the card before it, clear of it";
    above = r.min().y;
    SceneObject* dot = SceneObject::find("Canvas/title_group/dot_" + std::to_string(i));
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->getComponent<Image>()->color, card->getComponent<Image>()->color);
    EXPECT_GT(RectLayout::screenRect(dot).min().x, left);
    left = RectLayout::screenRect(dot).max().x;
  }
  // The loop above finds cards by name and would not notice an extra one; the count does.
  EXPECT_EQ(SceneObject::find("Canvas/games")->children().size(), games.size()) << "one card a game";
  // However many games: the stack stays between the title's dots and the bottom bar.
  const std::string first = std::string("Canvas/games/btn_") + games.front()->scene;
  EXPECT_LT(RectLayout::screenRect(SceneObject::find(first)).max().y,
            RectLayout::screenRect(SceneObject::find("Canvas/title_group/dot_0")).min().y);
  // After the loop this holds the bottom edge of the last card.
  EXPECT_GT(above, RectLayout::screenRect(SceneObject::find("Canvas/bottom")).max().y);

  tapNamed("Canvas/bottom/btn_records");
  // Stored with the records screen already open; the truck's page is checked against it at the
  // end.
  Prefs::setInt("goshopping.capacity_level", 4);
  for (size_t i = 0; i < games.size(); ++i) {
    SCOPED_TRACE(games[i]->scene);
    const std::string n = std::to_string(i);
    tapNamed("Canvas/records/tabs/tab_" + n);
    SceneObject* view = SceneObject::find("Canvas/records/tabs/view_" + n);
    ASSERT_NE(view, nullptr) << "the page shows on its tab";
    EXPECT_EQ(textAt("Canvas/records/tabs/view_" + n + "/heading")->text, Lang::text(games[i]->label));
    const RecordsTable* t = view->getComponent<RecordsTable>();
    // Level comes first and coins last, with the upgrades between them in table order, so upgrade
    // k sits at k + 1. A game with three upgrades has five keys, its upgrades at 1 to 3.
    ASSERT_EQ(t->keys.size(), games[i]->upgrades.size() + 2) << "level, upgrades, coins";
    EXPECT_EQ(t->keys.front(), std::string(games[i]->scene) + ".current_level");
    // Coins carry no scene prefix, unlike the other keys, because the balance is shared by the
    // games.
    EXPECT_EQ(t->keys.back(), "coins");
    for (size_t k = 0; k < games[i]->upgrades.size(); ++k)
      EXPECT_EQ(t->keys[k + 1], std::string(games[i]->scene) + "." + games[i]->upgrades[k].key);
  }
  // The fixed numbers here depend on the table: the truck must be the second game on the menu and
  // its capacity must be at index 3. Reordering either means changing them.
  tapNamed("Canvas/records/tabs/tab_1");
  EXPECT_EQ(SceneObject::find("Canvas/records/tabs/view_1")->getComponent<RecordsTable>()->valueText(3), "Lv.5")
      << "the truck's capacity, stored 4, shown one up";
}

TEST_F(MenuTest, ShowsTheStoredCoinBalanceAndReportsIt) {
  GlobalData::setInt("coins", 1234);
  ASSERT_TRUE(Engine::instance().loadScene("menu"));
  frames(2);
  EXPECT_EQ(textAt("Canvas/top/coins/title")->text, "1234");
  // The scene is not loaded again, so the new balance can only appear if the open menu looks at
  // the store again.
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
  // Levels are stored from 0 and shown from 1, so 3 reads "Level 4" and 11 reads "Level 12".
  // Nothing is stored for balloonrace, which must read "Level 1" just like the stored 0 of
  // goshopping.
  Prefs::setInt("balloongun.current_level", 3);
  Prefs::setInt("nogravityrace.current_level", 11);
  Prefs::setInt("goshopping.current_level", 0);
  // Were this key read by mistake, a card would show "Level 7".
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
  // The report gives the stored number, 11, not the 12 on the card.
  EXPECT_EQ(r["controller"]["levels"]["nogravityrace"], 11);
  EXPECT_EQ(r["prefs"]["nogravityrace.current_level"], 11);
}

TEST_F(MenuTest, SettingsGearShowsTheSoundAndVibrationSwitches) {
  ASSERT_TRUE(Engine::instance().loadScene("menu"));
  frames(2);
  // Counts an object as hidden when any parent is inactive too, and looks it up afresh on each
  // call.
  auto shown = [](const char* path) {
    SceneObject* o = SceneObject::find("Canvas")->findChild(path);
    return o && o->activeInHierarchy();
  };
  EXPECT_FALSE(shown("set_buttons/btn_sound")) << "closed at first";
  EXPECT_FALSE(shown("set_buttons/btn_shake"));
  tapNamed("Canvas/set_buttons/btn_set");
  // Time for the buttons to open; the same wait follows the second gear press, when they close.
  frames(20);
  ASSERT_TRUE(shown("set_buttons/btn_sound"));
  ASSERT_TRUE(shown("set_buttons/btn_shake"));
  EXPECT_TRUE(shown("set_buttons/btn_sound/yes"));
  tapNamed("Canvas/set_buttons/btn_sound");
  // The stored value is reversed: 1 means off and 0 means on. The default passed is the opposite
  // of the value expected, here and below, so a key that was never written fails the check.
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
  // The scope stays set until it is changed, so it is cleared before the menu loads. The 13 stored
  // under the truck's scope is what its card shows as level 14.
  GlobalData::setScope("");
  ASSERT_TRUE(Engine::instance().loadScene("menu"));
  frames(2);
  tapNamed("Canvas/set_buttons/btn_set");
  frames(20);
  // One row for each press. The round starts at English and comes back to it, so the last row also
  // checks the step from the last language to the first.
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
  // One click for the gear and three for the language button.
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
  // Drops the click counted above, which would otherwise be counted again.
  Audio::clearLog();
  tapNamed("Canvas/games/btn_balloonrace");
  // Shows that the press did land, so the zero below means silence and not a missed tap.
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
  // A scene change may be waiting while the old name still stands, so the pending one is checked
  // as well.
  EXPECT_EQ(Engine::instance().pendingScene(), "");
}

}  // namespace
