#pragma once
#include <glm/glm.hpp>

#include "platform/scene/Component.h"

// What the game services' level flow asks of the scene camera's driver. The
// driver (FollowCamera) lives a layer up, with the shared game components, and
// itself uses core; the flow reaches it through this interface so the layers
// keep one direction. Content references the driver as usual
// ("followCamera": "Main Camera"): the reference finds any component that is a
// CameraRig.
class CameraRig : public Component {
 public:
  // Looks at the target plus `targetOffset` from `distanceAway` behind and
  // `distanceUp` above it (units), eased as the driver eases.
  virtual void setFraming(const glm::vec3& targetOffset, float distanceUp, float distanceAway) = 0;
};
