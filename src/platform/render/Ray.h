#pragma once
#include <glm/glm.hpp>

// A half line: origin and unit direction (world space unless stated).
struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};

  Ray() = default;
  Ray(const glm::vec3& o, const glm::vec3& d) : origin(o), direction(glm::normalize(d)) {}
  glm::vec3 getPoint(float distance) const { return origin + direction * distance; }
};
