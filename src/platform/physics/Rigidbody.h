#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/physics/Setting.h"
#include "platform/scene/Component.h"

class PhysicsActor;

// How addForce / addTorque values are applied.
enum class ForceMode {
  Force,           // N, over the next step (mass counts)
  Acceleration,    // m/s², over the next step (mass ignored)
  Impulse,         // N·s, at once (mass counts)
  VelocityChange,  // m/s, at once (mass ignored)
};

// Freeze flags for Rigidbody::constraints (world axes).
namespace RigidbodyConstraints {
constexpr int None = 0;
constexpr int FreezePositionX = 2;
constexpr int FreezePositionY = 4;
constexpr int FreezePositionZ = 8;
constexpr int FreezeRotationX = 16;
constexpr int FreezeRotationY = 32;
constexpr int FreezeRotationZ = 64;
constexpr int FreezePosition = 14;
constexpr int FreezeRotation = 112;
constexpr int FreezeAll = 126;
}  // namespace RigidbodyConstraints

enum class CollisionDetectionMode {
  Discrete = 0,
  Continuous = 1,
  ContinuousDynamic = 2,
  ContinuousSpeculative = 3,
};

// A body moved by the physics world. Its colliders are the ones on its object
// and on children without a body of their own. A dynamic body writes its pose
// to the transform after each step; a kinematic one follows its transform
// (moved by game code or movePosition) and pushes dynamic bodies.
// The settings below may be written directly or through the setters; the
// setters apply at once, direct writes before the next step or query.
class Rigidbody : public Component {
 public:
  ~Rigidbody() override;

  Setting<float> mass = 1.0f;  // kg; 0 or less counts as the smallest mass (1e-4)
  Setting<float> drag = 0.0f;  // velocity loss per second, as engines define it
  Setting<float> angularDrag = 0.05f;
  Setting<bool> useGravity = true;
  Setting<bool> isKinematic = false;
  Setting<int> constraints = RigidbodyConstraints::None;
  Setting<CollisionDetectionMode> collisionDetectionMode = CollisionDetectionMode::Discrete;

  void setMass(float m);
  void setDrag(float d);
  void setAngularDrag(float d);
  void setUseGravity(bool on);
  // Kinematic → dynamic starts from rest; the body falls from where it is.
  void setIsKinematic(bool on);
  void setConstraints(int flags);
  void setFreezeRotation(bool on);
  void setCollisionDetectionMode(CollisionDetectionMode m);

  glm::vec3 velocity() const;
  void setVelocity(const glm::vec3& v);
  glm::vec3 angularVelocity() const;  // rad/s, world axes
  void setAngularVelocity(const glm::vec3& w);
  // Velocity of a world point moving with the body.
  glm::vec3 getPointVelocity(const glm::vec3& worldPoint) const;

  void addForce(const glm::vec3& f, ForceMode mode = ForceMode::Force);
  void addRelativeForce(const glm::vec3& f, ForceMode mode = ForceMode::Force);
  void addTorque(const glm::vec3& t, ForceMode mode = ForceMode::Force);
  void addRelativeTorque(const glm::vec3& t, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(const glm::vec3& f, const glm::vec3& worldPoint,
                          ForceMode mode = ForceMode::Force);

  // The body's pose in the world (the transform's while it has no body yet).
  glm::vec3 position() const;
  glm::quat rotation() const;
  // Kinematic: moved there during the next step (pushing what is in the way),
  // and the transform follows. Dynamic: placed there before the next step.
  void movePosition(const glm::vec3& p);
  void moveRotation(const glm::quat& q);

  bool isSleeping() const;
  void sleep();
  void wakeUp();

  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsWorld;
  PhysicsActor* m_actor = nullptr;
  size_t m_listIndex = 0;  // place in the world's body list
  bool m_registered = false;
  // Values kept while there is no body (inactive object, not built yet).
  glm::vec3 m_velocity{0.0f};
  glm::vec3 m_angularVelocity{0.0f};
};
