#pragma once
#include <cstdint>

#include <glm/glm.hpp>

#include "platform/scene/Component.h"

// The stations of a bridge where unloaded pieces are set down: rows of ten
// along local z, 0.5 apart; rows 0.25 apart along local x.
class BridgeCreator : public Component {
 public:
  glm::vec3 positionByIndex(int32_t index) const;
};
