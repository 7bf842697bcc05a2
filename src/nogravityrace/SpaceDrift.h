#pragma once
#include <glm/glm.hpp>

#include "platform/scene/Component.h"

// Starts a free body of the course drifting: its first velocity and spin,
// and keeps it in the course's plane (z fixed, turning only about z).
class SpaceDrift : public Component {
 public:
  static constexpr int PLANE_CONSTRAINTS = 56;  // freeze position z, rotation x and y

  glm::vec3 velocity{0.0f};
  glm::vec3 angularVelocity{0.0f};  // rad/s, world axes
  bool keepInPlane = true;

  void start() override;
};
