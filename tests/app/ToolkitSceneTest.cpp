/*
 * Loads the toolkit and menu scenes inside the test process and checks them in two ways. One test
 * goes through combinations of language and screen size, opens the tabs and dialogs in turn and
 * measures the labels after each step. The other uses the controls of the toolkit scene one after
 * another and checks what each changes, so its steps depend on the state left by those before
 * them.
 */
#include <gtest/gtest.h>

#include "BackKeyScene.h"

#include <string>

#include <glm/glm.hpp>

#include "core/LangTestKit.h"
#include "app/BackKey.h"
#include "platform/audio/Audio.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "ui/DrawableImage.h"
#include "ui/ToolkitMain.h"

namespace {

class ToolkitSceneTest : public BackKeyScene {
 protected:
  // Every active text under the canvas fits its box, has its glyphs and,
  // on a portrait screen, is on screen.
  static void expectTextsFit(glm::ivec2 screen) {
    SceneObject* canvas = SceneObject::find("Canvas");
    // A failed ASSERT leaves only this helper; the calling test carries on with its next screen.
    ASSERT_NE(canvas, nullptr);
    Rect box(0, 0, static_cast<float>(screen.x), static_cast<float>(screen.y));
    for (Text* t : canvas->getComponentsInChildren<Text>()) {
      if (t->text.empty()) continue;
      expectLabelFits(t);
      // Rows of a list scroll out of view by design.
      if (screen.x < screen.y && !t->gameObject()->getComponentInParent<ScrollRect>()) {
        // Both opposite corners have to lie inside the screen, which means the whole rectangle
        // does.
        Rect r = RectLayout::screenRect(t->gameObject());
        EXPECT_TRUE(box.contains(r.min()) && box.contains(r.max())) << t->text << " is off screen";
      }
    }
  }
};

TEST_F(ToolkitSceneTest, EveryScreenLoadsCleanlyAndItsLabelsFit) {
  for (const LabelRun& run : labelRuns({glm::ivec2(450, 975), glm::ivec2(1280, 720)})) {
    SCOPED_TRACE(describe(run));
    const glm::ivec2 screen = run.screen;
    // Language and size are set before the load, so the scene is built with them.
    Lang::setLanguage(run.lang);
    Screen::setSize(screen.x, screen.y);
    // One capture per run, covering both scenes, so a message is reported under the language and
    // size that caused it.
    LogCapture log;
    ASSERT_TRUE(Engine::instance().loadScene("toolkit"));
    frames(2);
    for (int tab = 0; tab < 4; ++tab) {
      // Clicks the component directly, without the pointer, so this step does not depend on where
      // the tab lies on the screen.
      SceneObject::find("Canvas/tabs/tab_" + std::to_string(tab))->getComponent<Button>()->click();
      frames(1);
      expectTextsFit(screen);
    }
    tapNamed("Canvas/btn_input");
    expectTextsFit(screen);
    Input::queueBack();
    frames(2);

    ASSERT_TRUE(Engine::instance().loadScene("menu"));
    frames(2);
    tapNamed("Canvas/bottom/btn_records");
    for (int tab = 0; tab < 4; ++tab) {
      SceneObject::find("Canvas/records/tabs/tab_" + std::to_string(tab))->getComponent<Button>()->click();
      frames(1);
      expectTextsFit(screen);
    }
    // The first back leaves the records, so that the next one reaches the menu itself.
    Input::queueBack();
    frames(2);
    Input::queueBack();  // the quit dialog
    frames(2);
    expectTextsFit(screen);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
  }
}

TEST_F(ToolkitSceneTest, TheWidgetsAreWiredToTheirControls) {
  ASSERT_TRUE(Engine::instance().loadScene("toolkit"));
  frames(2);
  SceneObject* tabs = SceneObject::find("Canvas/tabs");
  ASSERT_NE(tabs, nullptr);
  // Reads the object's own flag and ignores its parents, so a hint can count as active inside a
  // hidden view.
  auto active = [&](const char* path) { return tabs->findChild(path)->activeSelf(); };
  EXPECT_TRUE(active("view_0")) << "the first tab is open";
  EXPECT_FALSE(active("view_2"));

  // The hints go at the first touch on the pad and come back on request.
  tapNamed("Canvas/tabs/view_0/pad/ball");
  EXPECT_FALSE(active("view_0/pad/hint_drag"));
  EXPECT_FALSE(active("view_0/pad/hint_hold"));
  tapNamed("Canvas/tabs/view_0/btn_hints");
  EXPECT_TRUE(active("view_0/pad/hint_drag"));
  EXPECT_TRUE(active("view_0/pad/hint_hold"));

  // The list: 40 rows, every fifth a 150-high section heading.
  tapNamed("Canvas/tabs/tab_2");
  EXPECT_FALSE(active("view_0"));
  SceneObject* content = tabs->findChild("view_2/list/content");
  EXPECT_EQ(content->childCount(), 40);
  // Of 40 rows, 40 / 5 = 8 are headings and 32 are plain rows 100 high: 1200 + 3200 = 4400.
  EXPECT_FLOAT_EQ(RectLayout::size(content).y, 8 * 150 + 32 * 100);

  // Pens and colours.
  tapNamed("Canvas/tabs/tab_1");
  auto* paper = tabs->findChild("view_1/paper")->getComponent<DrawableImage>();
  tapNamed("Canvas/tabs/view_1/color_1");
  // Compared with the swatch's own colour, so recolouring the scene does not break the test.
  EXPECT_EQ(paper->Pen_Colour, tabs->findChild("view_1/color_1")->getComponent<Image>()->color);
  tapNamed("Canvas/tabs/view_1/pen_large");
  EXPECT_EQ(paper->Pen_Width, 18);
  tapNamed("Canvas/tabs/view_1/paper");
  // A tap without a drag leaves exactly one point.
  EXPECT_EQ(paper->getPoints().size(), 1u);
  tapNamed("Canvas/tabs/view_1/btn_clear");
  EXPECT_TRUE(paper->getPoints().empty());

  // The dialog buttons show what was answered.
  tapNamed("Canvas/btn_input");
  // typeText names no field, so the dialog has to be open before the text is sent.
  InputField::typeText("hello");
  tapNamed("Canvas/dialog/btn_ok");
  frames(1);
  EXPECT_EQ(SceneObject::find("Canvas/result")->getComponent<Text>()->text, "You typed: hello");
}

}  // namespace
