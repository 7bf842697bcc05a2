#pragma once
#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class Camera;

// Shakes the picture for one second of game time by jittering the camera's
// viewport around its normal place, at most `fps` new offsets a second.
class ScreenShake : public Component {
 public:
  Ref<Camera> cam;  // the camera on the same object when not set
  bool isshakeCamera = false;
  float shakeTime = 1;
  float fps = 20;  // the creation step sets 60
  float frameTime = 0.03f;
  float shakeDelta = 0.005f;

  // Starts a shake (or changes the strength of the running one); 1 moves the
  // picture by up to half a percent of the screen.
  void shakeCamera(float percent);

  void start() override;
  void lateUpdate() override;

 private:
  void resetValues();
};
