#pragma once
#include <gtest/gtest.h>

#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"

// A clean engine on a 540 x 960 virtual screen, headless.
class RenderTestScene : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override {
    reset();
    Resources::setRoot(QUARTET_DEFAULT_ASSETS);
    Resources::clearCache();
  }
  static void reset() {
    Engine::instance().clear();
    Time::reset();
    Input::reset();
    Screen::setSize(540, 960);
  }
  // Runs `n` frames of `dt` seconds.
  static void frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) Engine::instance().frame(dt);
  }
};
