/*
 * Turns a running index into a grid offset: index 23 is row 2, slot 3, giving (0.5, 0, 1.5).
 */
#include "goshopping/BridgeCreator.h"

#include "platform/scene/ComponentRegistry.h"

REGISTER_COMPONENT(BridgeCreator) {}

glm::vec3 BridgeCreator::positionByIndex(int32_t index) const {
  return glm::vec3(static_cast<float>(index / 10) * 0.25f, 0, static_cast<float>(index % 10) * 0.5f);
}
