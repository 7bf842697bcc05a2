#pragma once
// The Bullet world behind PhysicsWorld and the helpers its parts share. Only
// PhysicsWorld*.cpp include this: the rest of the engine sees PhysicsWorld.h.
// The parts: PhysicsWorld.cpp (life, registration, settings),
// PhysicsWorldSync.cpp (keeping Bullet in step with the components, the step),
// PhysicsWorldJoints.cpp, PhysicsWorldReports.cpp (contact and trigger
// reports), PhysicsWorldQueries.cpp (rays, sweeps, overlaps).
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ContactPoint.h"
#include "platform/physics/PhysicsActor.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/SceneObject.h"

namespace physics_detail {

// Within this gap a manifold point counts as touching (the usual contact offset).
inline constexpr float kContactOffset = 0.01f;
// Zero or negative masses would make a static Bullet body.
inline constexpr float kMinMass = 1e-4f;

inline btVector3 bt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 gl(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
inline btQuaternion bt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::quat gl(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform bt(const glm::vec3& p, const glm::quat& q) { return btTransform(bt(q), bt(p)); }
inline bool same(const btTransform& a, const btTransform& b) {
  return a.getOrigin() == b.getOrigin() && a.getBasis() == b.getBasis();
}

inline PhysicsActor* actorOf(const btCollisionObject* o) {
  return o ? static_cast<PhysicsActor*>(o->getUserPointer()) : nullptr;
}

// Engines give drag as a per-second loss v *= 1 / (1 + drag·dt) per step;
// Bullet damps by (1 − d)^dt. Same loss per fixed step.
inline float dampingFor(float drag) {
  if (!(drag > 0)) return 0.0f;
  const float dt = Time::kFixedDeltaTime;
  float perStep = 1.0f / (1.0f + drag * dt);
  return std::clamp(1.0f - std::pow(perStep, 1.0f / dt), 0.0f, 1.0f);
}

// Layers and body kinds decide which pairs Bullet looks at.
class Dispatcher : public btCollisionDispatcher {
 public:
  Dispatcher(btCollisionConfiguration* c, PhysicsWorld* w) : btCollisionDispatcher(c), m_world(w) {}
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
    if (!a->isActive() && !b->isActive()) return false;
    if (!a->checkCollideWith(b) || !b->checkCollideWith(a)) return false;
    if (a == m_allowed0 && b == m_allowed1) return true;
    return m_world->pairAllowed(actorOf(a), actorOf(b), true);
  }
  // The near callback has just found this pair allowed; the default near
  // callback asks again at once, with nothing changed in between.
  void allowedNow(const btCollisionObject* a, const btCollisionObject* b) {
    m_allowed0 = a;
    m_allowed1 = b;
  }
  // A manifold made, dropped or emptied (the broadphase drops pairs a few
  // at a time after a move, even between sleepers) changes what its actors touch.
  btPersistentManifold* getNewManifold(const btCollisionObject* b0,
                                       const btCollisionObject* b1) override {
    m_world->manifoldChanged(actorOf(b0), actorOf(b1));
    return btCollisionDispatcher::getNewManifold(b0, b1);
  }
  void releaseManifold(btPersistentManifold* m) override {
    m_world->manifoldChanged(actorOf(m->getBody0()), actorOf(m->getBody1()));
    btCollisionDispatcher::releaseManifold(m);
  }
  void clearManifold(btPersistentManifold* m) override {
    m_world->manifoldChanged(actorOf(m->getBody0()), actorOf(m->getBody1()));
    btCollisionDispatcher::clearManifold(m);
  }

 private:
  PhysicsWorld* m_world;
  const btCollisionObject* m_allowed0 = nullptr;
  const btCollisionObject* m_allowed1 = nullptr;
};

class PairFilter : public btOverlapFilterCallback {
 public:
  explicit PairFilter(PhysicsWorld* w) : m_world(w) {}
  // Only what cannot change without re-adding the objects; layers may
  // change at any time and are checked per step.
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const int maxPairs = m_world->limits().pairs;
    if (cache && cache->getNumOverlappingPairs() >= maxPairs) {
      if (!m_warned)
        Log::warning("physics: more than " + std::to_string(maxPairs) +
                     " overlapping pairs (bodies heaped at one place?); further pairs are not made");
      m_warned = true;
      return false;
    }
    return m_world->pairAllowed(actorOf(static_cast<btCollisionObject*>(p0->m_clientObject)),
                                actorOf(static_cast<btCollisionObject*>(p1->m_clientObject)),
                                false);
  }
  btOverlappingPairCache* cache = nullptr;

 private:
  PhysicsWorld* m_world;
  mutable bool m_warned = false;  // once per world: a heap makes many pairs a step
};

inline bool isDestroyingUp(const SceneObject* o) {
  for (; o; o = o->parent())
    if (o->isDestroying()) return true;
  return false;
}

inline int depthOf(const SceneObject* o) {
  int d = 0;
  for (o = o->parent(); o; o = o->parent()) ++d;
  return d;
}

// Drops the manifold of a pair whose layers stopped colliding (PhysicsWorld.cpp).
void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info);

}  // namespace physics_detail

// Bullet's default pools (4,096 contact manifolds and as many pair
// algorithms) are 4.4 MB written at construction in every scene; our levels
// touch far fewer pairs at once, and past the pools Bullet allocates singly.
namespace physics_detail {
inline btDefaultCollisionConstructionInfo collisionPools() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 1024;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
  return info;
}
}  // namespace physics_detail

struct PhysicsWorld::Bullet {
  explicit Bullet(PhysicsWorld* w) : config(physics_detail::collisionPools()), dispatcher(&config, w), filter(w) {
    world.getPairCache()->setOverlapFilterCallback(&filter);
    filter.cache = world.getPairCache();
    dispatcher.setNearCallback(&physics_detail::nearCallback);
    // Static bodies do not move unless we say so; the rest are updated.
    world.setForceUpdateAllAabbs(false);
  }
  btDefaultCollisionConfiguration config;
  physics_detail::Dispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  physics_detail::PairFilter filter;
  btEmptyShape empty;
  btSphereShape unitInertia{0.5f};
};

struct PhysicsWorld::Report {
  enum Type { Enter, Stay, Exit } type = Enter;
  bool trigger = false;
  Ref<Collider> a, b;
  Ref<Rigidbody> bodyA, bodyB;
  std::vector<ContactPoint> points;  // seen from a
  // False when no component on either side may take this report's
  // collision callback: its points and impulse are not gathered.
  bool wantPoints = false;
  glm::vec3 impulseOnA{0.0f};
  glm::vec3 velA{0.0f}, velB{0.0f};
};
