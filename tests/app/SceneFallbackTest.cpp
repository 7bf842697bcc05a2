// A game the menu opens whose scene does not load brings the menu back.
#include <gtest/gtest.h>

#include <string>

#include "SceneFixture.h"
#include "app/SceneFallback.h"
#include "platform/base/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"

namespace {

class SceneFallbackTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    useGameContent();
    Engine::instance().addSystem(&fallback);
  }
  void TearDown() override {
    Engine::instance().removeSystem(&fallback);
    SceneFixture::TearDown();
  }
  static bool shows(const std::string& text) {
    for (SceneObject* r : Engine::instance().roots())
      for (Text* t : r->getComponentsInChildren<Text>())
        if (t->text == text && t->gameObject()->activeInHierarchy()) return true;
    return false;
  }
  SceneFallback fallback;
};

TEST_F(SceneFallbackTest, AGameThatDoesNotLoadBringsBackTheMenuSayingSo) {
  ASSERT_TRUE(Engine::instance().loadScene("menu"));
  frames(1);
  LogCapture log;
  Engine::instance().requestScene("nosuchgame");
  frames(3);
  EXPECT_EQ(Engine::instance().sceneName(), "menu");
  EXPECT_TRUE(shows("This game could not be opened."));
  EXPECT_TRUE(log.contains("scene \"nosuchgame\" did not load; back to the menu"));
  EXPECT_TRUE(fallback.failedScene().empty());
  // A scene that loads is left alone.
  Engine::instance().requestScene("demo");
  frames(3);
  EXPECT_EQ(Engine::instance().sceneName(), "demo");
}

}  // namespace
