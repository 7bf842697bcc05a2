/*
 * Builds and destroys Bullet objects inside each actor's own storage, and hands out actor slots
 * from chunks of 256. A slot goes through take, then makeBody or makeObject, then give, which
 * releases it and puts it on the free list that the next take looks at first.
 */
#include "platform/physics/PhysicsActor.h"

PhysicsActor::~PhysicsActor() { release(); }

static_assert(sizeof(btRigidBody) >= sizeof(btCollisionObject));

void PhysicsActor::dropObject() {
  // Virtual: the rigid body's destructor for a body.
  if (object) object->~btCollisionObject();
  object = nullptr;
}

btRigidBody& PhysicsActor::makeBody(const btRigidBody::btRigidBodyConstructionInfo& info) {
  dropObject();
  auto* b = ::new (static_cast<void*>(m_store)) btRigidBody(info);
  object = b;
  return *b;
}

btCollisionObject& PhysicsActor::makeObject() {
  dropObject();
  auto* o = ::new (static_cast<void*>(m_store)) btCollisionObject();
  object = o;
  return *o;
}

void PhysicsActor::release() {
  dropObject();
  // The cast assigns the base part alone, since the actor itself cannot be copied. It sets order
  // back to -1, so isLive() is false for the slot.
  static_cast<PhysicsActorState&>(*this) = PhysicsActorState();
  motion.target = btTransform::getIdentity();
  motion.owner = nullptr;
  motion.awake = nullptr;
}

PhysicsActor* ActorPool::take(PhysicsActorState::Kind kind, int order) {
  PhysicsActor* a;
  if (!m_free.empty()) {
    a = m_free.back();
    m_free.pop_back();
  } else {
    if (m_chunks.empty() || m_used == kChunk) {
      m_chunks.push_back(std::make_unique<PhysicsActor[]>(kChunk));
      m_used = 0;
    }
    a = &m_chunks.back()[m_used++];
  }
  a->kind = kind;
  a->order = order;
  a->motion.owner = a;
  return a;
}

void ActorPool::give(PhysicsActor* a) {
  a->release();
  m_free.push_back(a);
}

void ActorPool::clear() {
  m_free.clear();
  m_chunks.clear();
  m_used = 0;
}
