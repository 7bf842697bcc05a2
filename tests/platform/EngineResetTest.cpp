/*
 * Changes engine-wide settings through many classes, calls resetProcessState and checks that
 * defaults are back. Expected values come from two places: random state, gravity and the ground
 * layer's index are recorded after a first reset, the rest are fixed numbers. That first reset
 * matters because earlier tests in the process may have left changes behind.
 */
#include <gtest/gtest.h>

#include "platform/audio/Audio.h"
#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/prefs/Prefs.h"
#include "platform/prefs/TempDir.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Layers.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"

namespace {

int g_hookRuns = 0;
// Initialising this constant registers the hook before main runs, so it is in place for every
// test.
const bool g_hook = [] {
  Engine::addProcessReset([] { ++g_hookRuns; });
  return true;
}();

// What one test leaves behind, the next must not see: after the reset every
// setting reads as in a fresh process.
TEST(EngineResetTest, PutsEveryProcessWideSettingBack) {
  Engine& e = Engine::instance();
  e.resetProcessState();
  const Random::State freshRandom = Random::state();
  const glm::vec3 freshGravity = Physics::gravity();
  // The index is used below to rename the layer and set its collisions, so a failed lookup has to
  // stop the test here.
  const int ground = Layers::nameToLayer("ground");
  ASSERT_GE(ground, 0);

  TempDir dir;
  SceneObject::create("left over");
  Engine::instance().frame(0.1f);
  Time::setTimeScale(0.25f);
  Input::queueDown({10, 10});
  Random::initState(99);
  Screen::setSize(100, 200);
  ASSERT_TRUE(Prefs::open(dir.file("prefs.db")));
  Prefs::setInt("coins", 5);
  Resources::setRoot(dir.path());
  Layers::setLayerName(ground, "renamed");
  Layers::addTag("made up");
  Physics::setGravity({0, 0, 0});
  Physics::ignoreLayerCollision(ground, 0);
  RenderSystem::instance().setDrawEveryFrame(false);
  RenderSystem::instance().setMsaaSamples(0);
  // The reset at the top has already run the hook, so only growth from here counts.
  const int hookRunsBefore = g_hookRuns;

  e.resetProcessState();

  EXPECT_TRUE(e.roots().empty());
  EXPECT_EQ(Time::frameCount(), 0);
  EXPECT_EQ(Time::timeScale(), 1.0f);
  // A press still queued would show only once a frame takes it in. The frame count is checked
  // before this, since running a frame would disturb it.
  Engine::instance().frame(1.0f / 60.0f);
  EXPECT_FALSE(Input::getMouseButton(0));  // the queued press is gone
  e.resetProcessState();
  EXPECT_EQ(Random::state(), freshRandom);
  EXPECT_EQ(Screen::width(), 540);
  EXPECT_EQ(Screen::height(), 960);
  EXPECT_TRUE(Prefs::inMemory());
  EXPECT_FALSE(Prefs::hasKey("coins"));
  EXPECT_EQ(Resources::root(), Resources::defaultRoot());
  EXPECT_EQ(Layers::nameToLayer("ground"), ground);
  EXPECT_EQ(Layers::nameToLayer("renamed"), -1);
  EXPECT_FALSE(Layers::isKnownTag("made up"));
  EXPECT_EQ(Physics::gravity(), freshGravity);
  EXPECT_FALSE(Physics::getIgnoreLayerCollision(ground, 0));
  EXPECT_TRUE(RenderSystem::instance().drawsEveryFrame());
  EXPECT_EQ(RenderSystem::instance().msaaSamples(), 4);
  EXPECT_EQ(Audio::backend(), Audio::Backend::Recording);
  EXPECT_TRUE(Audio::log().empty());
  EXPECT_GT(g_hookRuns, hookRunsBefore);  // the layers above had their turn
}

}  // namespace
