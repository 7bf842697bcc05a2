#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "platform/physics/ContactPoint.h"

class Collider;
class Rigidbody;
class SceneObject;

// What onCollisionEnter/Stay/Exit receive. Pointers are valid for the call
// only. `gameObject` is the other collider's own object (not its body's).
//
// How reports are sent, after each physics step, per pair of colliders:
// - to every enabled component of the collider's object and, when it moves
//   with a body on another object, of the body's object too; both sides hear;
// - collisions need a dynamic body on one side; triggers a body (kinematic
//   will do) on one side;
// - pairs whose bodies both sleep stay touching but send no stay reports;
// - a collider that leaves the world (disabled, deactivated, destroyed, or
//   its object destroyed at the end of the frame) ends its pairs with an
//   exit at the next step or at the end of the frame, before the
//   destruction, to both sides while they exist. A side destroyed at once
//   (destroyImmediate) hears nothing more, and its partner is not told.
// - anything destroyed or deactivated by a handler is skipped from then on.
struct Collision {
  Collider* collider = nullptr;        // the other collider
  Rigidbody* rigidbody = nullptr;      // the body the other collider moves with, or null
  SceneObject* gameObject = nullptr;   // the other collider's object
  Collider* thisCollider = nullptr;    // ours, of the pair
  std::vector<ContactPoint> contacts;  // empty in an exit
  // Velocity of the other side minus ours; for an enter, as it was before the step.
  glm::vec3 relativeVelocity{0.0f};
  // Total impulse the step applied to our side to resolve the pair (N·s).
  glm::vec3 impulse{0.0f};

  int contactCount() const { return static_cast<int>(contacts.size()); }
};
