#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "SceneFixture.h"
#include "core/MainController.h"
#include "platform/audio/Audio.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

// The game's own scenes on a phone-shaped screen, with the sounds recorded.
class GameScene : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    useGameContent();
    Screen::setSize(540, 960);
    Audio::useRecording();
  }
};

// The mode the loaded scene's controller reports; -1000 when there is none.
inline int32_t controllerMode() {
  SceneObject* canvas = SceneObject::find("Canvas");
  MainController* c = canvas ? canvas->getComponentInChildren<MainController>() : nullptr;
  if (!c) return -1000;
  Json j;
  c->report(j);
  return j.value("_mode", -1000);
}

// Runs frames until the controller is in `mode` (at most `limit` frames).
inline bool reachMode(int32_t mode, int limit = 1200) {
  for (int i = 0; i < limit && controllerMode() != mode; ++i) Engine::instance().frame(1.0f / 60.0f);
  return controllerMode() == mode;
}
