#pragma once
#include <gtest/gtest.h>

#include <string>

#include "GameScene.h"
#include "TapKit.h"
#include "app/BackKey.h"
#include "platform/audio/Audio.h"
#include "platform/input/Input.h"
#include "platform/scene/Engine.h"

// The game's own scenes with the back key installed, as a run of the game
// has it; taps go to named objects through the pointer (TapKit.h).
class BackKeyScene : public GameScene {
 protected:
  void SetUp() override {
    GameScene::SetUp();
    Engine::instance().addSystem(&back);
  }
  void TearDown() override {
    Engine::instance().removeSystem(&back);
    GameScene::TearDown();
  }
  BackKey back;
};
