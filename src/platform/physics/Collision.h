#pragma once
#include <vector>

#include <glm/glm.hpp>

class Collider;
class Rigidbody;
class SceneObject;

// One point of a contact, seen from the collider that receives the report.
struct ContactPoint {
  glm::vec3 point{0.0f};
  // Points away from the other collider, towards this one.
  glm::vec3 normal{0.0f};
  // Negative while the shapes overlap.
  float separation = 0.0f;
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// What onCollisionEnter/Stay/Exit receive. Pointers are valid for the call
// only. `gameObject` is the other collider's own object (not its body's).
struct Collision {
  Collider* collider = nullptr;       // the other collider
  Rigidbody* rigidbody = nullptr;     // the body the other collider moves with, or null
  SceneObject* gameObject = nullptr;  // the other collider's object
  Collider* thisCollider = nullptr;   // ours, of the pair
  std::vector<ContactPoint> contacts;  // empty in an exit
  // Velocity of the other side minus ours; for an enter, as it was before the step.
  glm::vec3 relativeVelocity{0.0f};
  // Total impulse the step applied to our side to resolve the pair (N·s).
  glm::vec3 impulse{0.0f};

  int contactCount() const { return static_cast<int>(contacts.size()); }
};
