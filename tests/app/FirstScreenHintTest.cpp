#include <gtest/gtest.h>

#include "SceneFixture.h"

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

// A new player's first screen in each mini-game shows the toolkit's hint of
// the game's gesture, on no button, instead of the screen's own hint card;
// the first touch takes it away and a player past level 0 never sees it.
struct Game {
  const char* scene;
  const char* panel;     // the first screen's panel under "Canvas"
  int32_t firstScreen;   // the controller's mode on that screen
  const char* caption;
  bool hasCard;          // the screen has a hint card of its own
};

const Game kGames[] = {
    {"balloongun", "main", 0, "Hold to aim", false},
    {"goshopping", "normal", GoShoppingMain::MODE_READY, "Drag to aim", true},
    {"nogravityrace", "normal", LevelFlow::MODE_START, "Hold to spray", true},
    {"balloonrace", "normal", LevelFlow::MODE_START, "Hold to fly", true},
};

class FirstScreenHintTest : public SceneFixture, public ::testing::WithParamInterface<Game> {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    useGameContent();
    Screen::setSize(540, 960);
    Audio::useRecording();
  }

  static int32_t mode() {
    SceneObject* canvas = SceneObject::find("Canvas");
    MainController* c = canvas ? canvas->getComponentInChildren<MainController>() : nullptr;
    if (!c) return -1000;
    Json j;
    c->report(j);
    return j.value("_mode", -1000);
  }
  // Opens the game and runs until its first screen is up.
  void open() {
    ASSERT_TRUE(Engine::instance().loadScene(GetParam().scene));
    for (int i = 0; i < 1200 && mode() != GetParam().firstScreen; ++i) frames(1);
    ASSERT_EQ(mode(), GetParam().firstScreen);
    frames(2);
  }
  static SceneObject* panelChild(const char* name) {
    SceneObject* canvas = SceneObject::find("Canvas");
    return canvas ? canvas->findChild(std::string(GetParam().panel) + "/" + name) : nullptr;
  }
  static bool shown(SceneObject* o) { return o && o->activeInHierarchy(); }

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
  SceneObject* hint = panelChild(LevelFlow::FIRST_HINT);
  ASSERT_TRUE(shown(hint)) << "level 0 shows the hint";
  SceneObject* title = hint->findChild("title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->getComponent<Text>()->text, g.caption);
  if (g.hasCard) {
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
  if (g.hasCard && mode() == g.firstScreen) {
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
}

INSTANTIATE_TEST_SUITE_P(Games, FirstScreenHintTest, ::testing::ValuesIn(kGames),
                         [](const ::testing::TestParamInfo<Game>& p) { return std::string(p.param.scene); });

}  // namespace
