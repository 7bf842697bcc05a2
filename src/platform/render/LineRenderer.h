#pragma once
#include <algorithm>
#include <vector>

#include <glm/glm.hpp>

#include "platform/base/Color.h"
#include "platform/render/Renderer.h"

// A camera-facing ribbon through a list of points (strings, ropes, beams).
// Width and colour run from the first point to the last.
class LineRenderer : public Renderer {
 public:
  std::vector<glm::vec3> positions;
  bool useWorldSpace = true;  // else the points are in the object's local space
  bool loop = false;
  float startWidth = 0.05f;
  float endWidth = 0.05f;
  Color startColor{1.0f};
  Color endColor{1.0f};

  int positionCount() const { return static_cast<int>(positions.size()); }
  void setPositionCount(int n) { positions.resize(static_cast<size_t>(std::max(0, n)), glm::vec3(0.0f)); }
  void setPosition(int i, const glm::vec3& p);
  glm::vec3 getPosition(int i) const;
  void setPositions(const std::vector<glm::vec3>& ps) { positions = ps; }
  // The points in world space.
  std::vector<glm::vec3> worldPositions() const;

  Kind kind() const override { return Kind::Line; }
  Bounds bounds() const override;

 protected:
  const std::shared_ptr<Material>& fallbackMaterial() const override;
};
