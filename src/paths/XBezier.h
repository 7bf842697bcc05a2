#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

// Bezier curves of any degree in the Bernstein form, in single precision.
class XBezier {
 public:
  XBezier() = delete;

  // The point at `t` of the curve through the control points `points`;
  // (0, 0, 0) without control points. t outside 0 … 1 extrapolates.
  static glm::vec3 multiPointBezier(const std::vector<glm::vec3>& points, float t);
  // Appends pointsAmount + 1 evenly spaced samples (t = 0 … 1) to `points`;
  // a sample at the origin writes "zero!" to the log.
  static void createBezierPoints(const std::vector<glm::vec3>& anchorpoints, int32_t pointsAmount,
                                 std::vector<glm::vec3>& points);
  // The binomial coefficient `start` over `end`; 1 for end <= 0.
  static float erxiangshi(int32_t start, int32_t end);
};
