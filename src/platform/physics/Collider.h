#pragma once
#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>

#include "platform/physics/Setting.h"
#include "platform/scene/Component.h"

class Rigidbody;
class PhysicsActor;
class btCollisionShape;

// Base of the physics shapes. A collider moves with the rigid body on its own
// object or the nearest parent (colliders of one body form one compound
// shape); without one it is static. Sizes are scaled by the object's lossy
// scale. Settings may be changed at any time: the world notices before the
// next step or query.
class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  // A trigger reports overlaps (onTrigger…) and stops nothing.
  Setting<bool> isTrigger = false;
  // Surface friction of a static collider (one without a body), read when it
  // enters the world; a pair's friction is the product of both sides', so two
  // defaults give 0.6 and 0 makes a slippery surface. Bodies keep the default.
  float friction = 0.7746f;

  // The body this collider moves with, or null for a static collider.
  Rigidbody* attachedRigidbody() const;
  // True while the collider takes part in the simulation and queries.
  bool isInWorld() const;
  // World-space box around the shape as the world last placed it; false
  // when it is not in the world.
  bool bounds(glm::vec3& min, glm::vec3& max) const;

  void onEnable() override;
  void onDisable() override;

  // Up to eight numbers that fix the shape before scaling; the world
  // rebuilds the shape when they change.
  struct ShapeKey {
    std::array<float, 8> v{};
    uint64_t extra = 0;
    bool operator==(const ShapeKey&) const = default;
  };

 protected:
  friend class PhysicsWorld;
  // A shape for these settings at `scale` (absolute lossy scale), centred
  // on its own origin; the world places it at shapeCenter(). `onBody` is
  // true when it will move with a rigid body.
  virtual std::unique_ptr<btCollisionShape> createShape(const glm::vec3& scale,
                                                        bool onBody) const = 0;
  virtual ShapeKey shapeKey() const = 0;
  virtual glm::vec3 shapeCenter() const = 0;
  // True when the shape key depends on more than Setting fields (plain lists
  // that may be edited in place), so it is polled before every step and query.
  virtual bool shapeKeyPolled() const { return false; }

 private:
  PhysicsActor* m_actor = nullptr;
  size_t m_listIndex = 0;  // place in the world's collider list
  int m_child = -1;  // index in the actor's compound, -1 when it is the actor's shape
  bool m_registered = false;
  bool m_placedTrigger = false;
  int m_placedLayer = 0;  // the object's layer as folded into the actor's bits
  Rigidbody* m_placedBody = nullptr;
  std::unique_ptr<btCollisionShape> m_shape;
  ShapeKey m_builtKey;
  glm::vec3 m_builtScale{0.0f};
  bool m_builtOnBody = false;
  // Pose of the shape inside its body's frame (compound children).
  glm::vec3 m_relPos{0.0f};
  glm::quat m_relRot{1, 0, 0, 0};
  // Transform version when the relative pose was last checked.
  uint64_t m_poseSeen = ~0ull;
};
