#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/Component.h"

// A smooth curve through control points (centripetal Catmull-Rom, in the
// object's local space), measured by arc length: percent 0 is the first
// point, 1 the last, and a percent is that share of the curve's length.
// Keep the object's scale uniform: lengths and projections are taken in
// world space from the local samples.
class SplinePath : public Component {
 public:
  // ---- Settings (content) ----
  std::vector<glm::vec3> points;  // local control points, at least two
  int samplesPerSegment = 24;

  struct Projection {
    glm::vec3 position{0.0f};  // nearest point of the curve (world)
    double percent = 0;
  };

  // World length of the curve.
  double length() const;
  glm::vec3 evaluatePosition(double percent) const;
  // Unit tangent in world space, pointing towards percent 1.
  glm::vec3 evaluateDirection(double percent) const;
  // The point of the curve nearest to `worldPoint`, and its percent.
  Projection project(const glm::vec3& worldPoint) const;
  // Call after changing `points` from code.
  void rebuild();

 private:
  void ensure() const;
  glm::vec3 sampleLocal(double percent, size_t* segment = nullptr) const;

  mutable std::vector<glm::vec3> m_local;  // dense samples, local space
  mutable std::vector<double> m_cum;       // world arc length up to each sample
  mutable bool m_built = false;
  mutable uint64_t m_version = ~0ull;      // transform version the lengths were measured at
};
