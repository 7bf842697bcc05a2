#include "core/ScreenShake.h"

#include <algorithm>

#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/render/Camera.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(ScreenShake) { t.field("cam", &ScreenShake::cam); }

void ScreenShake::resetValues() {
  shakeTime = 1;
  fps = 60;
  // Above 1/60, so the first frame of a shake already moves the picture.
  frameTime = 0.03f;
  shakeDelta = 0.005f;
}

void ScreenShake::start() {
  if (!cam) cam = getComponent<Camera>();
  // A shake asked for before the first frame (the component added for it)
  // keeps its strength.
  const float asked = shakeDelta;
  resetValues();
  if (isshakeCamera) shakeDelta = asked;
}

void ScreenShake::shakeCamera(float percent) {
  isshakeCamera = true;
  // A negative strength counts as 0; 2 gives 0.01, up to one percent either way.
  shakeDelta = std::max(percent, 0.0f) * 0.005f;
}

void ScreenShake::lateUpdate() {
  if (!isshakeCamera || shakeTime <= 0) return;
  const float dt = Time::deltaTime();
  shakeTime -= dt;
  Camera* c = cam.get();
  // Tested before any new offset, so the last frame of a shake leaves the picture in its normal
  // place.
  if (shakeTime <= 0) {
    if (c) c->rect = {0.0f, 0.0f, 1.0f, 1.0f};
    isshakeCamera = false;
    resetValues();
    return;
  }
  frameTime += dt;
  // At 60 the limit is about 0.0167 s, so with frames of 0.01 s every second frame moves the
  // picture.
  if (frameTime > 1.0f / fps) {
    frameTime = 0;
    float r1 = Random::value();
    float r2 = Random::value();
    if (c) c->rect = {shakeDelta * (2 * r1 - 1), shakeDelta * (2 * r2 - 1), 1.0f, 1.0f};
  }
}
