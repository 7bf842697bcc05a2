/*
 * Answers clear-path questions by negating a physics raycast, so true means the ray hit nothing on
 * the masked layers. The two-position forms turn a pair of points into one ray, and the form
 * without a mask builds one and delegates.
 */
#include <glm/glm.hpp>

#include "core/Utils.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Layers.h"

// ===========================================================================
// Physics queries

bool Utils::isEmptyOnDirection(const glm::vec3& position, const glm::vec3& direction,
                               float distance, uint32_t layerMask) {
  return !Physics::raycast(position, direction, distance, layerMask);
}

bool Utils::canSeeBetweenPositions(const glm::vec3& pos1, const glm::vec3& pos2,
                                   uint32_t layermask) {
  glm::vec3 d = pos2 - pos1;
  float len = glm::length(d);
  // Coincident points count as visible, which also keeps d / len from dividing by zero.
  if (len <= 0.0f) return true;
  return !Physics::raycast(pos1, d / len, len, layermask);
}

bool Utils::canSeeBetweenPositions(const glm::vec3& pos1, const glm::vec3& pos2) {
  // Names the project does not define simply add nothing to the mask.
  static const uint32_t kIgnored =
      Layers::getMask({"enemy", "rocket", "vehicle", "vehicle_debris"});
  return canSeeBetweenPositions(pos1, pos2, Physics::kAllLayers & ~kIgnored);
}
