#pragma once
#include "platform/scene/Component.h"

// Keeps a flat sign (the worker's emoji) turned to the main camera.
class FaceCamera : public Component {
 public:
  void lateUpdate() override;
};
