#include <gtest/gtest.h>

#include "GameScene.h"
#include "TapKit.h"

#include <algorithm>
#include <string>

#include "core/Actions.h"
#include "core/GlobalData.h"
#include "core/LevelFlow.h"
#include "core/MainController.h"
#include "goshopping/GoShoppingMain.h"
#include "platform/audio/Audio.h"
#include "platform/prefs/Prefs.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/Text.h"

namespace {

// A new player's first hint of each mini-game's gesture, on no button: the
// truck's drag works on its ready screen, so its hint shows there instead of
// the screen's own hint card; a hold does nothing beside PLAY, so the hold
// games keep their first screen to the card and show the hold once play has
// begun. The first touch takes a hint away; a player past level 0 sees none.
struct Game {
  const char* scene;
  const char* panel;     // the first screen's panel under "Canvas"
  int32_t firstScreen;   // the controller's mode on that screen
  const char* caption;
  bool hasCard;          // the screen has a hint card of its own
  const char* playHint;  // the hint that comes up in play (under "Canvas"); null: on the first screen
  const char* play;      // the first screen's PLAY button, below the panel
};

const Game kGames[] = {
    {"balloongun", "main", 0, "HOLD to aim, RELEASE to shoot!", false, "hold_tip", "bottom/btn_play"},
    {"goshopping", "normal", GoShoppingMain::MODE_READY, "Drag to aim", true, nullptr, nullptr},
    {"nogravityrace", "normal", LevelFlow::MODE_START, "Hold to spray", true, LevelFlow::FIRST_HINT, "btn_play"},
    {"balloonrace", "normal", LevelFlow::MODE_START, "Hold to fly", true, LevelFlow::FIRST_HINT, "btn_play"},
};

class FirstScreenHintTest : public GameScene, public ::testing::WithParamInterface<Game> {
 protected:
  // Opens the game and runs until its first screen is up.
  void open() {
    ASSERT_TRUE(Engine::instance().loadScene(GetParam().scene));
    ASSERT_TRUE(reachMode(GetParam().firstScreen)) << "mode " << controllerMode();
    frames(2);
  }
  static SceneObject* panelChild(const char* name) {
    SceneObject* canvas = SceneObject::find("Canvas");
    return canvas ? canvas->findChild(std::string(GetParam().panel) + "/" + name) : nullptr;
  }
  static bool shown(SceneObject* o) { return o && o->activeInHierarchy(); }
  static void tapPlay() {
    const std::string path = std::string("Canvas/") + GetParam().panel + "/" + GetParam().play;
    ASSERT_TRUE(queueTapOn(path));
    frames(11);  // the press, the release a frame later, and the start of play
    ASSERT_NE(controllerMode(), GetParam().firstScreen) << "play has begun";
  }

  // What the hint draws on the screen at any moment: its images at the
  // largest of their pulses, and the ink of its caption.
  static Rect ink(SceneObject* hint) {
    RectLayout::syncTree(SceneObject::find("Canvas"));
    Rect all;
    bool any = false;
    auto add = [&](const Rect& r) {
      all = any ? Rect::fromMinMax(glm::min(all.min(), r.min()), glm::max(all.max(), r.max())) : r;
      any = true;
    };
    for (Image* i : hint->getComponentsInChildren<Image>()) {
      Rect r = RectLayout::screenRect(i->gameObject());
      for (SceneObject* o = i->gameObject(); o && o != hint; o = o->parent()) {
        Actions* pulse = o->getComponent<Actions>();
        const float now = o->transform().localScale().x;
        if (!pulse || pulse->type != Actions::ScaleTo || now <= 0) continue;
        const float k = std::max(pulse->scaleFrom.x, pulse->scaleTo.x) / now;
        const glm::vec2 c = RectLayout::screenRect(o).center();
        r = Rect::fromMinMax(c + (r.min() - c) * k, c + (r.max() - c) * k);
      }
      add(r);
    }
    for (Text* t : hint->getComponentsInChildren<Text>()) {
      const Rect box = RectLayout::screenRect(t->gameObject());
      const Rect local = RectLayout::localRect(t->gameObject());
      const float scale = local.width > 0 ? box.width / local.width : 1.0f;
      const glm::vec2 m = glm::vec2(Font::measure(t->text, t->spec(t->effectiveFontSize()))) * scale;
      add(Rect::fromMinMax(box.center() - m * 0.5f, box.center() + m * 0.5f));
    }
    return all;
  }
};

TEST_P(FirstScreenHintTest, ANewPlayerSeesTheGestureUntilTheFirstTouch) {
  const Game& g = GetParam();
  open();
  SceneObject* canvas = SceneObject::find("Canvas");
  if (g.playHint) {
    // Nothing on the first screen asks for a hold.
    for (Text* t : canvas->getComponentsInChildren<Text>()) {
      if (!t->gameObject()->activeInHierarchy()) continue;
      for (const char* ask : {"Hold to", "HOLD to"})
        EXPECT_EQ(t->text.find(ask), std::string::npos) << t->gameObject()->name << ": " << t->text;
    }
    if (g.hasCard) {
      EXPECT_TRUE(shown(panelChild(LevelFlow::SCREEN_HINT))) << "the screen's own card";
    }
    tapPlay();
  }
  SceneObject* hint = g.playHint ? canvas->findChild(g.playHint) : panelChild(LevelFlow::FIRST_HINT);
  ASSERT_TRUE(shown(hint)) << "level 0 shows the hint";
  Text* title = hint->getComponentInChildren<Text>();
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text, g.caption);
  if (g.hasCard && !g.playHint) {
    EXPECT_FALSE(shown(panelChild(LevelFlow::SCREEN_HINT))) << "one hint at a time";
  }

  const Rect hintInk = ink(hint);
  const Rect screen(0, 0, 540, 960);
  EXPECT_TRUE(screen.contains(hintInk.min()) && screen.contains(hintInk.max())) << "on the screen";
  for (Button* b : SceneObject::find("Canvas")->getComponentsInChildren<Button>()) {
    if (!b->gameObject()->activeInHierarchy()) continue;
    EXPECT_FALSE(RectLayout::screenRect(b->gameObject()).overlaps(hintInk)) << "covers " << b->gameObject()->name;
  }

  // The first touch, on the game area off every button.
  const glm::vec2 p(270, 620);
  Input::queueDown(p);
  frames(1);
  Input::queueUp(p);
  frames(2);
  EXPECT_FALSE(shown(hint)) << "gone at the first touch";
  // Where the touch leaves the screen up (not the truck's: it starts play).
  if (g.hasCard && controllerMode() == g.firstScreen) {
    EXPECT_TRUE(shown(panelChild(LevelFlow::SCREEN_HINT))) << "the card is back";
  }
}

TEST_P(FirstScreenHintTest, APlayerPastLevelZeroSeesNone) {
  const Game& g = GetParam();
  Prefs::setInt(std::string(g.scene) + ".current_level", 1);
  open();
  EXPECT_FALSE(shown(panelChild(LevelFlow::FIRST_HINT)));
  if (g.hasCard) {
    EXPECT_TRUE(shown(panelChild(LevelFlow::SCREEN_HINT))) << "the screen's own card instead";
  }
  if (g.playHint && std::string(g.playHint) == LevelFlow::FIRST_HINT) {
    tapPlay();
    EXPECT_FALSE(shown(SceneObject::find("Canvas")->findChild(g.playHint))) << "nor in play";
  }
}

INSTANTIATE_TEST_SUITE_P(Games, FirstScreenHintTest, ::testing::ValuesIn(kGames),
                         [](const ::testing::TestParamInfo<Game>& p) { return std::string(p.param.scene); });

}  // namespace
