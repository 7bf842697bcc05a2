#include <gtest/gtest.h>

#include <any>

#include "BackKeyScene.h"
#include "core/Games.h"
#include "core/LevelController.h"
#include "platform/base/Time.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

namespace {

// What every level controller gets from its base, on the game's own scene
// as a run has it: every scene of the table of games.
class LevelControllerGamesTest : public BackKeyScene, public testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    BackKeyScene::SetUp();
    ASSERT_TRUE(Engine::instance().loadScene(GetParam()));
    frames(5);
    SceneObject* canvas = SceneObject::find("Canvas");
    ASSERT_NE(canvas, nullptr);
    controller = canvas->getComponentInChildren<LevelController>();
    ASSERT_NE(controller, nullptr) << "the scene's controller is a LevelController";
  }
  LevelController* controller = nullptr;
};

// A game in slow motion pauses and goes on in slow motion, however often the
// gear is pressed; leaving the scene while paused leaves the process at 1.
TEST_P(LevelControllerGamesTest, PauseGivesBackTheScaleItFoundAndADestroyedOneLeavesOne) {
  LevelController* c = controller;
  Time::setTimeScale(0.5f);
  c->setPaused(true);
  EXPECT_TRUE(c->paused());
  EXPECT_EQ(Time::timeScale(), 0.0f);
  c->setPaused(true);  // a second pause must not take 0 for the scale to give back
  c->setPaused(false);
  EXPECT_FALSE(c->paused());
  EXPECT_EQ(Time::timeScale(), 0.5f);

  c->setPaused(true);
  SceneObject::destroyImmediate(c->gameObject());
  EXPECT_EQ(Time::timeScale(), 1.0f);
}

// "Play" reaches the controller through the click message and starts a
// level; what the last try still had scheduled never runs, what the new
// one schedules does.
TEST_P(LevelControllerGamesTest, APlayClickStartsALevelAndDropsTheCallsStillPending) {
  LevelController* c = controller;
  int old = 0, fresh = 0;
  c->runLevelDelay([&] { ++old; }, 0.3f);
  SceneObject* btn = SceneObject::create("btn_play");
  EXPECT_GE(c->gameObject()->sendMessage("onBtnClicked", std::any(btn)), 1);
  EXPECT_EQ(c->_mode, c->modes().levelStart);
  frames(60);
  EXPECT_EQ(old, 0);
  c->runLevelDelay([&] { ++fresh; }, 0.1f);
  frames(30);
  EXPECT_EQ(fresh, 1);
}

INSTANTIATE_TEST_SUITE_P(Scenes, LevelControllerGamesTest,
                         testing::ValuesIn([] {
                           std::vector<const char*> scenes;
                           for (const Games::Game& g : Games::all()) scenes.push_back(g.scene);
                           return scenes;
                         }()));

}  // namespace
