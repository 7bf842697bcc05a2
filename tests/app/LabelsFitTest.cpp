#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "core/Games.h"
#include "core/LangTestKit.h"

#include <string>

#include "platform/base/Log.h"
#include "platform/input/Input.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UISystem.h"

namespace {

class LabelsFitTest : public SceneFixture, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    useGameContent();
  }
};

// Every scene a player can open (the menu and each game of the table) loads
// without a complaint, and every label of its canvas fits its box and has
// its glyphs, in every language on both phone shapes and, in English, on a
// wide phone and a desktop window. Each screen that starts hidden (a panel,
// a banner) is shown alone in turn, so its labels must lie on screen too.
TEST_P(LabelsFitTest, EveryLabelOfEveryScreenFits) {
  for (const LabelRun& run : labelRuns({glm::ivec2(450, 975), glm::ivec2(1280, 720)})) {
    SCOPED_TRACE(describe(run));
    Lang::setLanguage(run.lang);
    Screen::setSize(run.screen.x, run.screen.y);
    LogCapture log;
    ASSERT_TRUE(Engine::instance().loadScene(GetParam()));
    frames(2);
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    SceneObject* canvas = SceneObject::find("Canvas");
    ASSERT_NE(canvas, nullptr);
    EXPECT_GT(expectLabelsFit(canvas, run.screen, "as loaded", true), 2);
    const std::vector<SceneObject*> screens = canvas->children();
    for (SceneObject* panel : screens) {
      if (panel->activeSelf()) continue;
      panel->setActive(true);
      UISystem::layoutAll();
      expectLabelsFit(panel, run.screen, panel->name);
      panel->setActive(false);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, LabelsFitTest, ::testing::ValuesIn(Games::scenes()),
                         [](const auto& p) { return p.param; });

}  // namespace
