#pragma once
// Shared set-up for the Balloon Gun tests: a clean engine on the game's real
// content, an empty in-memory preference store and the sound log.
#include <gtest/gtest.h>

#include "SceneFixture.h"

#include <string>
#include <vector>

#include "balloongun/BalloonGun.h"
#include "core/DemoMode.h"
#include "core/GlobalData.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

// A fresh process's state (SceneFixture) with the game's content.
class BalloonGunFixture : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    useGameContent();
  }

  // The game's scene, started (one frame run).
  static BalloonGun* loadScene() {
    if (!Engine::instance().loadScene("balloongun")) return nullptr;
    frames(1);
    return controller();
  }
  static BalloonGun* controller() {
    SceneObject* c = SceneObject::find("Canvas");
    return c ? c->getComponent<BalloonGun>() : nullptr;
  }
  // A bare "Canvas" with the UI sound source, for components tested alone.
  static SceneObject* makeCanvas() {
    SceneObject* c = SceneObject::create("Canvas");
    c->transform().rect();
    c->addComponent<Canvas>();
    AudioSource* a = c->addComponent<AudioSource>();
    a->playOnAwake = false;
    return c;
  }
  // The screen point of a world point through the main camera.
  static glm::vec2 screenOf(const glm::vec3& world) {
    Camera* cam = Camera::main();
    return cam ? glm::vec2(cam->worldToScreenPoint(world)) : glm::vec2(0.0f);
  }
};
