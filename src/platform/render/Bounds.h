/*
 * Boxes are kept as centre and half size; corners and full size are worked out on each call, and
 * growing a box goes through fromMinMax.
 */
#pragma once
#include <algorithm>

#include <glm/glm.hpp>

// Axis-aligned box by centre and half size.
struct Bounds {
  glm::vec3 center{0.0f};
  glm::vec3 extents{0.0f};

  Bounds() = default;
  Bounds(const glm::vec3& c, const glm::vec3& size) : center(c), extents(size * 0.5f) {}
  static Bounds fromMinMax(const glm::vec3& mn, const glm::vec3& mx) { return Bounds((mn + mx) * 0.5f, mx - mn); }

  glm::vec3 size() const { return extents * 2.0f; }
  glm::vec3 min() const { return center - extents; }
  glm::vec3 max() const { return center + extents; }

  // The current box always counts, so a default one keeps the origin: adding (4, 0, 0) gives
  // centre (2, 0, 0) and extents (2, 0, 0).
  void encapsulate(const glm::vec3& p) { *this = fromMinMax(glm::min(min(), p), glm::max(max(), p)); }
  void encapsulate(const Bounds& b) { *this = fromMinMax(glm::min(min(), b.min()), glm::max(max(), b.max())); }
  bool contains(const glm::vec3& p) const {
    glm::vec3 d = glm::abs(p - center);
    return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
  }
  bool intersects(const Bounds& b) const {
    glm::vec3 d = glm::abs(b.center - center);
    glm::vec3 e = extents + b.extents;
    return d.x <= e.x && d.y <= e.y && d.z <= e.z;
  }
  // The box around this box moved by `m` (all eight corners).
  Bounds transformed(const glm::mat4& m) const {
    glm::vec3 c = glm::vec3(m * glm::vec4(center, 1.0f));
    glm::vec3 e(0.0f);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) e[i] += std::abs(m[j][i]) * extents[j];
    // Filled field by field because the two-argument constructor takes a full size and would halve
    // e.
    Bounds b;
    b.center = c;
    b.extents = e;
    return b;
  }
};
