#include <gtest/gtest.h>

#include "BackKeyScene.h"
#include "core/Games.h"

#include <string>
#include <vector>

#include "platform/base/Time.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"

namespace {

class HomeButtonTest : public BackKeyScene, public ::testing::WithParamInterface<std::string> {
 protected:
  static std::string dialogTitle() {
    SceneObject* t = SceneObject::find("Canvas/dialog/title");
    Text* text = t ? t->getComponent<Text>() : nullptr;
    return text ? text->text : "<no dialog>";
  }
};

// Every game's settings panel has a way home, which asks before leaving; "No"
// stays in the level.
TEST_P(HomeButtonTest, TheSettingsPanelsHomeButtonAsksToLeave) {
  const std::string scene = GetParam();
  ASSERT_TRUE(Engine::instance().loadScene(scene));
  frames(30);
  tapNamed("Canvas/set_buttons/btn_set");
  seconds(0.5f);  // the buttons pop out in real time
  tapNamed("Canvas/set_buttons/btn_home");
  EXPECT_EQ(dialogTitle(), "Leave the level?");
  EXPECT_EQ(Time::timeScale(), 0.0f) << "paused while it asks";
  tapNamed("Canvas/dialog/btn_cancel");
  frames(2);
  EXPECT_EQ(SceneObject::find("Canvas/dialog"), nullptr);
  EXPECT_EQ(Engine::instance().sceneName(), scene);

  tapNamed("Canvas/set_buttons/btn_home");
  tapNamed("Canvas/dialog/btn_ok");
  frames(2);
  EXPECT_EQ(Engine::instance().sceneName(), "menu");
}

INSTANTIATE_TEST_SUITE_P(Games, HomeButtonTest, ::testing::ValuesIn([] {
                           std::vector<std::string> games;
                           for (const Games::Game& g : Games::all()) games.push_back(g.scene);
                           return games;
                         }()),
                         [](const auto& row) { return std::string(row.param); });

// A page cannot quit: there the menu's back asks nothing (and a home press in
// the menu has nowhere to go).
TEST_F(BackKeyScene, WithoutQuittingTheMenusBackAsksNothing) {
  Engine::instance().removeSystem(&back);
  BackKey page(false);
  Engine::instance().addSystem(&page);
  ASSERT_TRUE(Engine::instance().loadScene("menu"));
  frames(2);
  Input::queueBack();
  Input::queueHome();
  frames(3);
  EXPECT_EQ(SceneObject::find("Canvas/dialog"), nullptr);
  EXPECT_FALSE(Engine::instance().quitRequested());
  // Elsewhere back still asks to leave.
  ASSERT_TRUE(Engine::instance().loadScene("template"));
  frames(2);
  Input::queueBack();
  frames(2);
  EXPECT_NE(SceneObject::find("Canvas/dialog"), nullptr);
  Engine::instance().removeSystem(&page);
  Engine::instance().addSystem(&back);
}

}  // namespace
