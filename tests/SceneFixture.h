#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/audio/Audio.h"
#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"

// The base of every fixture that touches the engine: each test starts from the
// state of a fresh process (Engine::resetProcessState) and leaves it so, in
// whatever order the tests run. Content comes from tests/assets unless the
// fixture calls useGameContent(); the shared random generator is seeded 1.
class SceneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::instance().resetProcessState();
    Random::initState(1);
    Resources::setRoot(QUARTET_TEST_ASSETS);
  }
  void TearDown() override { Engine::instance().resetProcessState(); }

  // The game's own content (assets/) instead of the test content.
  static void useGameContent() { Resources::setRoot(Resources::defaultRoot()); }

  // Runs `n` frames of `dt` seconds of real time.
  static void frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) Engine::instance().frame(dt);
  }
  // Runs about `s` seconds of frames at 60 per second.
  static void seconds(float s) { frames(static_cast<int>(s * 60.0f + 0.5f)); }
  // Runs `n` frames of exactly one fixed step each, so every frame is one
  // physics step: fixedUpdate, step and reports happen `n` times.
  static void fixedSteps(int n) { frames(n, Time::kFixedDeltaTime); }

  // The text of the Text at `path` below `root`; "<none>" when there is none.
  static std::string textOf(SceneObject* root, const std::string& path) {
    SceneObject* o = root ? root->findChild(path) : nullptr;
    Text* t = o ? o->getComponent<Text>() : nullptr;
    return t ? t->text : "<none>";
  }
  // How often `clip` was started, by the audio log.
  static int sounds(const std::string& clip) {
    int n = 0;
    for (const AudioLogEntry& e : Audio::log()) n += e.clip == clip;
    return n;
  }
};
