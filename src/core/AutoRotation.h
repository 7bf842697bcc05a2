#pragma once
#include <glm/glm.hpp>

#include "platform/scene/Component.h"

// Turns its object steadily about an axis, in game time.
class AutoRotation : public Component {
 public:
  glm::vec3 axis{0, 1, 0};
  float speed = 1;  // degrees per second
  bool worldSpace = false;

  void update() override;
};
