#pragma once
#include <glm/glm.hpp>

class Collider;
class Rigidbody;
class SceneObject;

// One particle's contact found by Physics::particleSweep.
struct ParticleHit {
  int particle = -1;  // the caller's index, passed through
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;
  SceneObject* gameObject = nullptr;  // the collider's object
  glm::vec3 point{0.0f};              // where the particle's centre stops
  glm::vec3 normal{0.0f};
  float fraction = 0.0f;  // of the from→to move, 0 … 1
};
