#pragma once
#include <glm/glm.hpp>

class Collider;
class Rigidbody;
class SceneObject;

// A query result. Pointers are valid within the call that produced them.
struct RaycastHit {
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the body the collider moves with, or null
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float distance = 0.0f;

  // The collider's object (null without a hit).
  SceneObject* gameObject() const;
};
