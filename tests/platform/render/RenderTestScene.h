#pragma once
#include <gtest/gtest.h>

#include "SceneFixture.h"

#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"

// A clean engine on a 540 x 960 virtual screen, headless.
class RenderTestScene : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    useGameContent();
  }
  // A fresh scene and clock within one test (the content stays).
  static void reset() {
    Engine::instance().clear();
    Time::reset();
    Input::reset();
    Screen::setSize(540, 960);
  }
};
