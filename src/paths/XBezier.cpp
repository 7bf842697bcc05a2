#include "paths/XBezier.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "paths/XLiner.h"
#include "platform/base/Log.h"

float XBezier::erxiangshi(int32_t start, int32_t end) {
  // Each factor is scaled down so the products stay in float range; the
  // scales cancel in the quotient.
  float a = 1, b = 1;
  for (int32_t k = 0; k < end; ++k) {
    a *= static_cast<float>(start - k) * 0.001f;
    b *= static_cast<float>(end - k) * 0.001f;
  }
  return a / b;
}

glm::vec3 XBezier::multiPointBezier(const std::vector<glm::vec3>& points, float t) {
  const int32_t n = static_cast<int32_t>(points.size());
  glm::vec3 sum(0.0f);
  if (n == 0) return sum;
  for (int32_t i = 0; i < n; ++i) {
    // std::pow gives 0^0 = 1, as the Bernstein form needs at the ends.
    float w = erxiangshi(n - 1, i) * std::pow(1.0f - t, static_cast<float>(n - 1 - i)) *
              std::pow(t, static_cast<float>(i));
    sum += points[static_cast<size_t>(i)] * w;
  }
  return sum;
}

void XBezier::createBezierPoints(const std::vector<glm::vec3>& anchorpoints, int32_t pointsAmount,
                                 std::vector<glm::vec3>& points) {
  if (pointsAmount + 1 <= 0) return;
  for (int32_t i = 0; i <= pointsAmount; ++i) {
    // One sample (pointsAmount 0) is the start of the curve.
    float t = pointsAmount == 0 ? 0.0f : static_cast<float>(i) / static_cast<float>(pointsAmount);
    glm::vec3 p = multiPointBezier(anchorpoints, t);
    if (XLiner::samePoint(p, glm::vec3(0.0f))) Log::info("zero!");
    points.push_back(p);
  }
}
