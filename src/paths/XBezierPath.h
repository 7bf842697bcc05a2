#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "platform/scene/Component.h"

// A Bezier curve whose control points are the children of its object (world
// positions, in child order), read once; the markers are hidden in play.
class XBezierPath : public Component {
 public:
  std::vector<glm::vec3> positions;
  bool _initialized = false;

  void init();
  glm::vec3 calculatePosition(float t) const;

  void awake() override;
};
