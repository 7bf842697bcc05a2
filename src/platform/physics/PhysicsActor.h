#pragma once
// Internal to the physics folder: one Bullet collision object and the
// colliders it stands for.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <optional>
#include <vector>

class Collider;
class PhysicsActor;
class Rigidbody;

// What an actor knows besides its Bullet objects; reset as a whole when its
// slot is given back, so a reused slot starts as a new actor would.
struct PhysicsActorState {
  enum class Kind { Body, Static, Trigger };

  PhysicsActorState() = default;
  PhysicsActorState(Kind k, int seq) : kind(k), order(seq) {}

  Kind kind = Kind::Static;
  int order = -1;  // creation sequence; fixes every iteration order (-1: a free slot)
  size_t listIndex = 0;  // place in the world's actor list
  // Body: its rigid body. Trigger: the body it rides on, if any.
  Rigidbody* rb = nullptr;
  // Body: solid colliders in compound order. Static, Trigger: exactly one.
  std::vector<Collider*> colliders;
  std::unique_ptr<btCompoundShape> compound;
  // The rigid body or plain collision object, in the actor's own storage.
  btCollisionObject* object = nullptr;
  // Trigger actors riding this body (Body only).
  std::vector<PhysicsActor*> riders;
  bool inWorld = false;
  bool shapeDirty = true;
  bool kinematic = false;
  // Bumps each time the body is re-added to the Bullet world (joints rebuild).
  uint32_t generation = 0;
  // The owner's world pose as last seen, so moves by code are noticed.
  bool poseKnown = false;
  uint64_t seenVersion = ~0ull;  // the owner transform's version() when last looked at
  glm::vec3 lastPos{0.0f};
  glm::quat lastRot{1, 0, 0, 0};
  // The body pose last written to the transform.
  btTransform lastWritten = btTransform::getIdentity();
  // movePosition / moveRotation waiting for the next step.
  bool hasMovePos = false, hasMoveRot = false, moved = false;
  bool listedMoved = false;  // in the world's list of moved actors
  bool listedPose = false;   // in the world's list of actors whose pose to look at
  // Kinematic bodies and triggers riding a body never sleep; counted while in the world.
  bool neverSleeps = false;
  glm::vec3 movePos{0.0f};
  glm::quat moveRot{1, 0, 0, 0};
  // Union of the colliders' layer bits and of the layers they collide with.
  uint32_t layerBits = 0;
  uint32_t collideMask = 0;
  btVector3 preStepVelocity{0, 0, 0};
  // Stamped from the world's counter whenever something may change the
  // actor's contact manifolds without Bullet waking it: a rebuilt shape, a
  // move by code, leaving or entering the world.
  uint64_t epoch = 0;
  // Contact reports: the report step the actor was last looked at, whether
  // it slept then and its epoch then. An actor asleep at two report steps in
  // a row with the same epoch has manifolds Bullet did not touch in between
  // (quietStep: the step that found it so).
  int64_t seenStep = -1, quietStep = -1;
  bool seenAsleep = false;
  uint64_t seenEpoch = 0;
  // Counts rebuilds of the shape and moves of a compound's children.
  uint32_t shapeChanges = 0;
  // Narrow phase: the pose and shape it last saw, the step that saw them
  // and the last step that found them changed (see PhysicsWorld::keepsLastTest).
  btTransform nearPose = btTransform::getIdentity();
  uint32_t nearShape = ~0u;
  int64_t nearSeen = -1, nearChanged = -1;
  // Settings of the Rigidbody as applied to Bullet.
  struct Applied {
    float mass = -1, drag = -1, angularDrag = -1;
    bool useGravity = false, isKinematic = false;
    int constraints = -1, cdm = -1;
    bool operator==(const Applied&) const = default;
  } applied;
};

// One Bullet collision object and the colliders it stands for. Actors live
// in the world's slab (ActorPool), their Bullet objects inside them, so the
// per-body walks of Bullet and of the world run through adjacent memory.
class PhysicsActor : public PhysicsActorState {
 public:
  // Kinematic bodies report their target here, so Bullet derives their
  // velocity from the move. Bullet tells each awake dynamic body's pose
  // after a step: the body is listed in `awake`, and its pose read from the
  // body itself.
  class Motion : public btMotionState {
   public:
    btTransform target = btTransform::getIdentity();
    PhysicsActor* owner = nullptr;
    std::vector<PhysicsActor*>* awake = nullptr;
    void getWorldTransform(btTransform& t) const override { t = target; }
    void setWorldTransform(const btTransform&) override {
      if (awake) awake->push_back(owner);
    }
  };

  PhysicsActor() = default;
  PhysicsActor(const PhysicsActor&) = delete;
  PhysicsActor& operator=(const PhysicsActor&) = delete;
  ~PhysicsActor();

  btRigidBody* body() const {
    return kind == Kind::Body ? static_cast<btRigidBody*>(object) : nullptr;
  }
  bool isDynamic() const { return kind == Kind::Body && !kinematic; }
  bool isLive() const { return order >= 0; }

  btRigidBody& makeBody(const btRigidBody::btRigidBodyConstructionInfo& info);
  btCollisionObject& makeObject();
  // Drops the Bullet object, then the rest (the object points at the shapes).
  void release();
  void dropObject();

  Motion motion;

 private:
  // Room for either object (a rigid body is a collision object), aligned as
  // Bullet's own allocator would align it.
  alignas(16) unsigned char m_store[sizeof(btRigidBody)];
};

// Contiguous storage for actors: chunks of slots that never move, so a
// pointer to a slot stays valid (and readable as free) until the pool is
// cleared with the scene.
class ActorPool {
 public:
  PhysicsActor* take(PhysicsActorState::Kind kind, int order);
  void give(PhysicsActor* a);
  void clear();

 private:
  static constexpr size_t kChunk = 256;
  std::vector<std::unique_ptr<PhysicsActor[]>> m_chunks;
  size_t m_used = 0;  // slots handed out of the last chunk
  std::vector<PhysicsActor*> m_free;
};
