#pragma once
#include <gtest/gtest.h>

#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"

// A clean engine for each test; content from tests/assets.
class SceneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::instance().clear();
    Time::reset();
    Input::reset();
    Random::initState(1);
    Resources::setRoot(QUARTET_TEST_ASSETS);
  }
  void TearDown() override {
    Engine::instance().clear();
    Time::reset();
    Input::reset();
    Resources::setRoot(QUARTET_DEFAULT_ASSETS);
  }
  static void frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) Engine::instance().frame(dt);
  }
};
