#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/base/Ref.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Component.h"

class btGeneric6DofSpring2Constraint;
class PhysicsActor;

// Per-axis freedom of a ConfigurableJoint (content values 0, 1, 2).
enum class ConfigurableJointMotion { Locked = 0, Limited = 1, Free = 2 };

// Ties the body on this object to `connectedBody`, or to the world when it
// has none. Axes are the joint's frame: x along `axis`, y along
// `secondaryAxis` (made square to it); both in this object's space. The
// joint's rest pose is the relative pose of the two at the moment they are
// connected; locked motions keep it. Changing `connectedBody` (or the anchor
// or axes) reconnects; limits and motions apply without reconnecting.
class ConfigurableJoint : public Component {
 public:
  ~ConfigurableJoint() override;

  Ref<Rigidbody> connectedBody;
  glm::vec3 anchor{0.0f};           // this object's space
  glm::vec3 connectedAnchor{0.0f};  // connected body's space, or world
  // Puts connectedAnchor where the anchor is at the moment of connection.
  bool autoConfigureConnectedAnchor = true;
  glm::vec3 axis{1.0f, 0.0f, 0.0f};
  glm::vec3 secondaryAxis{0.0f, 1.0f, 0.0f};
  ConfigurableJointMotion xMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion yMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion zMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularXMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularYMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularZMotion = ConfigurableJointMotion::Free;
  // Limited linear axes move within ±linearLimit (units, world scale) of the rest position.
  float linearLimit = 0.0f;
  // Limited angular axes, in degrees from the rest pose: x within
  // [lowAngularXLimit, highAngularXLimit], y and z within ±angularY/ZLimit.
  float lowAngularXLimit = 0.0f;   // degrees
  float highAngularXLimit = 0.0f;  // degrees
  float angularYLimit = 0.0f;      // degrees
  float angularZLimit = 0.0f;      // degrees
  // Whether the two bodies still collide with each other.
  bool enableCollision = false;

  void setConnectedBody(Rigidbody* rb) { connectedBody = rb; }
  // Locks (or frees) all six motions.
  void setAllMotions(ConfigurableJointMotion m);
  // True while a joint is active in the world.
  bool isConnected() const;

  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsWorld;
  bool m_registered = false;
  bool m_warned = false;
  btGeneric6DofSpring2Constraint* m_constraint = nullptr;
  // What the live constraint was built from.
  PhysicsActor* m_builtA = nullptr;
  PhysicsActor* m_builtB = nullptr;
  uint32_t m_genA = 0, m_genB = 0;
  Rigidbody* m_builtTarget = nullptr;
  bool m_hasFrames = false;
  glm::vec3 m_builtAnchor{0.0f}, m_builtConnectedAnchor{0.0f}, m_builtAxis{0.0f},
      m_builtSecondary{0.0f};
  bool m_builtAuto = true, m_builtCollision = false;
  glm::vec3 m_frameAPos{0.0f}, m_frameBPos{0.0f};
  glm::quat m_frameARot{1, 0, 0, 0}, m_frameBRot{1, 0, 0, 0};
  float m_limitsKey[11] = {};
  bool m_limitsValid = false;
};
