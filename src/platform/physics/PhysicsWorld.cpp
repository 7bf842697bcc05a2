#include "platform/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/PhysicsActor.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Layers.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"

namespace {

// Within this gap a manifold point counts as touching (the usual contact offset).
constexpr float kContactOffset = 0.01f;
// Zero or negative masses would make a static Bullet body.
constexpr float kMinMass = 1e-4f;

btVector3 bt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
glm::vec3 gl(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
btQuaternion bt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
glm::quat gl(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }
btTransform bt(const glm::vec3& p, const glm::quat& q) { return btTransform(bt(q), bt(p)); }
bool same(const btTransform& a, const btTransform& b) {
  return a.getOrigin() == b.getOrigin() && a.getBasis() == b.getBasis();
}

PhysicsActor* actorOf(const btCollisionObject* o) {
  return o ? static_cast<PhysicsActor*>(o->getUserPointer()) : nullptr;
}

// Engines give drag as a per-second loss v *= 1 / (1 + drag·dt) per step;
// Bullet damps by (1 − d)^dt. Same loss per fixed step.
float dampingFor(float drag) {
  if (!(drag > 0)) return 0.0f;
  const float dt = Time::kFixedDeltaTime;
  float perStep = 1.0f / (1.0f + drag * dt);
  return std::clamp(1.0f - std::pow(perStep, 1.0f / dt), 0.0f, 1.0f);
}

bool childShapesMayTouch(const btCollisionShape* s0, const btCollisionShape* s1) {
  PhysicsWorld* w = PhysicsWorld::existing();
  auto* a = static_cast<const Collider*>(s0->getUserPointer());
  auto* b = static_cast<const Collider*>(s1->getUserPointer());
  return !w || !a || !b || w->collidersMayTouch(a, b);
}

// Layers and body kinds decide which pairs Bullet looks at.
class Dispatcher : public btCollisionDispatcher {
 public:
  Dispatcher(btCollisionConfiguration* c, PhysicsWorld* w) : btCollisionDispatcher(c), m_world(w) {}
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
    if (!a->isActive() && !b->isActive()) return false;
    if (!a->checkCollideWith(b) || !b->checkCollideWith(a)) return false;
    return m_world->pairAllowed(actorOf(a), actorOf(b), true);
  }

 private:
  PhysicsWorld* m_world;
};

// A pair whose layers stopped colliding loses its manifold at once: Bullet
// would otherwise keep solving the stale contact points.
void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
  if (pair.m_algorithm) {
    auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    PhysicsWorld* w = PhysicsWorld::existing();
    if (w && !w->pairAllowed(actorOf(a), actorOf(b), true)) {
      pair.m_algorithm->~btCollisionAlgorithm();
      d.freeCollisionAlgorithm(pair.m_algorithm);
      pair.m_algorithm = nullptr;
      return;
    }
  }
  btCollisionDispatcher::defaultNearCallback(pair, d, info);
}

class PairFilter : public btOverlapFilterCallback {
 public:
  explicit PairFilter(PhysicsWorld* w) : m_world(w) {}
  // Only what cannot change without re-adding the objects; layers may
  // change at any time and are checked per step.
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    return m_world->pairAllowed(actorOf(static_cast<btCollisionObject*>(p0->m_clientObject)),
                                actorOf(static_cast<btCollisionObject*>(p1->m_clientObject)),
                                false);
  }

 private:
  PhysicsWorld* m_world;
};

// Records whether a closest-points test found an overlap.
class OverlapResult : public btManifoldResult {
 public:
  OverlapResult(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b)
      : btManifoldResult(a, b) {}
  void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override {
    if (depth <= 0) hit = true;
  }
  bool hit = false;
};

struct CandidateRay : public btBroadphaseRayCallback {
  std::vector<PhysicsActor*>* out = nullptr;
  bool process(const btBroadphaseProxy* p) override {
    if (PhysicsActor* a = actorOf(static_cast<const btCollisionObject*>(p->m_clientObject)))
      out->push_back(a);
    return true;
  }
};

struct CandidateBox : public btBroadphaseAabbCallback {
  std::vector<PhysicsActor*>* out = nullptr;
  bool process(const btBroadphaseProxy* p) override {
    if (PhysicsActor* a = actorOf(static_cast<const btCollisionObject*>(p->m_clientObject)))
      out->push_back(a);
    return true;
  }
};

// The ray's parameter range inside a box, clipped to [0, len].
bool slab(const btVector3& o, const btVector3& d, float len, const btVector3& mn,
          const btVector3& mx, float& t0, float& t1) {
  t0 = 0;
  t1 = len;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < 1e-12f) {
      if (o[i] < mn[i] || o[i] > mx[i]) return false;
      continue;
    }
    float a = (mn[i] - o[i]) / d[i];
    float b = (mx[i] - o[i]) / d[i];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  return true;
}

// The part of a ray (or a sweep of `radius`) that can touch a shape, from the
// shape's padded box; clipping to it keeps long rays precise.
bool clipToShape(const btCollisionShape& shape, const btTransform& T, const btVector3& o,
                 const btVector3& d, float len, float radius, float& ta, float& tb) {
  btVector3 mn, mx;
  shape.getAabb(T, mn, mx);
  btVector3 pad(radius + 0.01f, radius + 0.01f, radius + 0.01f);
  float t0, t1;
  if (!slab(o, d, len, mn - pad, mx + pad, t0, t1)) return false;
  ta = t0 > 0.02f ? t0 - 0.01f : 0.0f;
  tb = std::min(len, t1 + 0.01f);
  return tb > ta;
}

bool isDestroyingUp(const SceneObject* o) {
  for (; o; o = o->parent())
    if (o->isDestroying()) return true;
  return false;
}

int depthOf(const SceneObject* o) {
  int d = 0;
  for (o = o->parent(); o; o = o->parent()) ++d;
  return d;
}

}  // namespace

struct PhysicsWorld::Bullet {
  explicit Bullet(PhysicsWorld* w) : dispatcher(&config, w), filter(w) {
    world.getPairCache()->setOverlapFilterCallback(&filter);
    dispatcher.setNearCallback(&nearCallback);
    // Static bodies do not move unless we say so; the rest are updated.
    world.setForceUpdateAllAabbs(false);
  }
  btDefaultCollisionConfiguration config;
  Dispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  PairFilter filter;
  btEmptyShape empty;
  btSphereShape unitInertia{0.5f};
};

struct PhysicsWorld::Report {
  enum Type { Enter, Stay, Exit } type = Enter;
  bool trigger = false;
  Ref<Collider> a, b;
  Ref<Rigidbody> bodyA, bodyB;
  std::vector<ContactPoint> points;  // seen from a
  glm::vec3 impulseOnA{0.0f};
  glm::vec3 velA{0.0f}, velB{0.0f};
};

// ---------------------------------------------------------------------------
// Life

PhysicsWorld* g_world = nullptr;

PhysicsWorld& PhysicsWorld::instance() {
  if (!g_world) {
    // Lives for the whole process: components destroyed at exit still
    // unregister from it.
    g_world = new PhysicsWorld();
    Engine::instance().addSystem(g_world);
  }
  return *g_world;
}

PhysicsWorld* PhysicsWorld::existing() { return g_world; }

PhysicsWorld::PhysicsWorld() {
  m_matrix.fill(0xffffffffu);
  gCompoundChildShapePairCallback = &childShapesMayTouch;
  gCompoundCompoundChildShapePairCallback = &childShapesMayTouch;
  m_bt = std::make_unique<Bullet>(this);
  loadSettings();
  m_bt->world.setGravity(bt(m_gravity));
}

void PhysicsWorld::resetBullet() {
  for (ConfigurableJoint* j : m_joints) dropJoint(j);
  while (!m_actors.empty()) destroyActor(m_actors.back().get());
  m_bt.reset();
  // A fresh world, so a scene run again gives the same numbers.
  m_bt = std::make_unique<Bullet>(this);
  m_bt->world.setGravity(bt(m_gravity));
  m_seq = 0;
  std::vector<Rigidbody*> bodies = m_bodies;
  m_bodies.clear();
  for (Rigidbody* rb : bodies) {
    rb->m_registered = false;
    addBody(rb);
  }
  m_placementDirty = true;
}

void PhysicsWorld::sceneCleared() {
  setPairs({});
  m_particleSyncFrame = -1;
  resetBullet();
}

PhysicsActor* PhysicsWorld::newActor(int kind) {
  m_actors.push_back(
      std::make_unique<PhysicsActor>(static_cast<PhysicsActor::Kind>(kind), m_seq++));
  return m_actors.back().get();
}

void PhysicsWorld::destroyActor(PhysicsActor* a) {
  removeFromWorld(a);
  for (Collider* c : a->colliders) {
    c->m_actor = nullptr;
    c->m_child = -1;
  }
  if (a->kind == PhysicsActor::Kind::Body && a->rb && a->rb->m_actor == a) a->rb->m_actor = nullptr;
  auto it = std::find_if(m_actors.begin(), m_actors.end(), [a](auto& p) { return p.get() == a; });
  if (it != m_actors.end()) m_actors.erase(it);
}

// ---------------------------------------------------------------------------
// Registration

void PhysicsWorld::addCollider(Collider* c) {
  if (c->m_registered) return;
  c->m_registered = true;
  m_colliders.push_back(c);
  m_placementDirty = true;
}

void PhysicsWorld::removeCollider(Collider* c, bool tearingDown) {
  if (!c->m_registered) return;
  c->m_registered = false;
  std::erase(m_colliders, c);
  detachCollider(c, !tearingDown);
  c->m_shape.reset();
}

void PhysicsWorld::detachCollider(Collider* c, bool rebuildNow) {
  PhysicsActor* a = c->m_actor;
  if (!a) return;
  c->m_actor = nullptr;
  c->m_child = -1;
  if (a->kind != PhysicsActor::Kind::Body) {
    destroyActor(a);
    return;
  }
  std::erase(a->colliders, c);
  a->shapeDirty = true;
  if (rebuildNow) {
    rebuildShape(a);
    return;
  }
  // Drop every reference to the collider's shape now; rebuilt at the next sync.
  if (a->compound) a->compound->removeChildShape(c->m_shape.get());
  if (a->object && a->object->getCollisionShape() == c->m_shape.get()) {
    a->object->setCollisionShape(&m_bt->empty);
    if (a->inWorld)
      m_bt->broadphase.getOverlappingPairCache()->cleanProxyFromPairs(
          a->object->getBroadphaseHandle(), &m_bt->dispatcher);
  }
}

void PhysicsWorld::addBody(Rigidbody* rb) {
  if (rb->m_registered) return;
  rb->m_registered = true;
  m_bodies.push_back(rb);
  if (!m_bodyByObject.count(rb->gameObject())) m_bodyByObject[rb->gameObject()] = rb;
  PhysicsActor* a = newActor(static_cast<int>(PhysicsActor::Kind::Body));
  a->rb = rb;
  rb->m_actor = a;
  Transform& t = rb->gameObject()->transform();
  a->motion = std::make_unique<PhysicsActor::Motion>();
  a->motion->target = bt(t.position(), t.rotation());
  btRigidBody::btRigidBodyConstructionInfo info(1.0f, a->motion.get(), &m_bt->empty,
                                                btVector3(0.1f, 0.1f, 0.1f));
  // Engines' default material: no bounce, friction 0.6 between two bodies.
  info.m_friction = 0.7746f;
  info.m_restitution = 0.0f;
  auto body = std::make_unique<btRigidBody>(info);
  body->setUserPointer(a);
  body->setSleepingThresholds(0.1f, 0.1f);
  a->object = std::move(body);
  a->shapeDirty = true;
  m_placementDirty = true;
}

void PhysicsWorld::removeBody(Rigidbody* rb, bool tearingDown) {
  if (!rb->m_registered) return;
  rb->m_registered = false;
  std::erase(m_bodies, rb);
  auto it = m_bodyByObject.find(rb->gameObject());
  if (it != m_bodyByObject.end() && it->second == rb) {
    m_bodyByObject.erase(it);
    for (Rigidbody* other : m_bodies)
      if (other->gameObject() == rb->gameObject()) {
        m_bodyByObject[other->gameObject()] = other;
        break;
      }
  }
  if (PhysicsActor* a = rb->m_actor) {
    if (btRigidBody* b = a->body()) {
      rb->m_velocity = gl(b->getLinearVelocity());
      rb->m_angularVelocity = gl(b->getAngularVelocity());
    }
    destroyActor(a);
  }
  rb->m_actor = nullptr;
  // Triggers that rode on it are placed again.
  for (auto& a : m_actors)
    if (a->kind == PhysicsActor::Kind::Trigger && a->rb == rb) a->rb = nullptr;
  for (Collider* c : m_colliders)
    if (c->m_placedBody == rb) c->m_placedBody = nullptr;
  m_placementDirty = true;
  (void)tearingDown;
}

void PhysicsWorld::addJoint(ConfigurableJoint* j) {
  if (j->m_registered) return;
  j->m_registered = true;
  m_joints.push_back(j);
}

void PhysicsWorld::removeJoint(ConfigurableJoint* j) {
  if (!j->m_registered) return;
  j->m_registered = false;
  dropJoint(j);
  std::erase(m_joints, j);
}

Rigidbody* PhysicsWorld::attachedBodyOf(const Collider* c) const {
  if (c->m_actor) return c->m_actor->kind == PhysicsActor::Kind::Static ? nullptr : c->m_placedBody;
  for (const SceneObject* o = c->gameObject(); o; o = o->parent()) {
    auto it = m_bodyByObject.find(o);
    if (it != m_bodyByObject.end()) return it->second;
  }
  return nullptr;
}

bool PhysicsWorld::colliderBounds(const Collider* c, glm::vec3& mn, glm::vec3& mx) const {
  if (!c->m_actor || !c->m_shape) return false;
  btTransform t;
  colliderTransform(c->m_actor, c, t);
  btVector3 a, b;
  c->m_shape->getAabb(t, a, b);
  mn = gl(a);
  mx = gl(b);
  return true;
}

// ---------------------------------------------------------------------------
// Keeping Bullet in step with the components

uint32_t PhysicsWorld::layerBit(const Collider* c) const {
  int l = c->gameObject()->layer;
  return l >= 0 && l < 32 ? 1u << l : 0u;
}

bool PhysicsWorld::layersCollide(int a, int b) const {
  if (a < 0 || a >= 32 || b < 0 || b >= 32) return true;
  return (m_matrix[a] >> b) & 1u;
}

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a >= 32 || b < 0 || b >= 32) return;
  if (collide) {
    m_matrix[a] |= 1u << b;
    m_matrix[b] |= 1u << a;
  } else {
    m_matrix[a] &= ~(1u << b);
    m_matrix[b] &= ~(1u << a);
  }
}

uint32_t PhysicsWorld::layerCollisionMask(int layer) const {
  return layer >= 0 && layer < 32 ? m_matrix[layer] : 0xffffffffu;
}

bool PhysicsWorld::collidersMayTouch(const Collider* a, const Collider* b) const {
  return layersCollide(a->gameObject()->layer, b->gameObject()->layer);
}

bool PhysicsWorld::pairAllowed(const PhysicsActor* a, const PhysicsActor* b,
                               bool checkLayers) const {
  if (!a || !b || a == b || a->colliders.empty() || b->colliders.empty()) return false;
  if (a->rb && a->rb == b->rb) return false;
  bool trigger = a->kind == PhysicsActor::Kind::Trigger || b->kind == PhysicsActor::Kind::Trigger;
  if (trigger) {
    if (!a->rb && !b->rb) return false;
  } else if (!a->isDynamic() && !b->isDynamic()) {
    return false;
  }
  return !checkLayers || (a->layerBits & b->collideMask) != 0;
}

void PhysicsWorld::place() {
  m_placementDirty = false;
  for (size_t i = 0; i < m_colliders.size(); ++i) {
    Collider* c = m_colliders[i];
    bool doomed = false;
    Rigidbody* rb = nullptr;
    for (const SceneObject* o = c->gameObject(); o; o = o->parent()) {
      if (o->isDestroying()) doomed = true;
      if (!rb) {
        auto it = m_bodyByObject.find(o);
        if (it != m_bodyByObject.end()) rb = it->second;
      }
    }
    if (doomed) {
      detachCollider(c, true);
      continue;
    }
    bool trig = c->isTrigger;
    if (c->m_actor && c->m_placedTrigger == trig && c->m_placedBody == rb) continue;
    detachCollider(c, false);
    c->m_placedTrigger = trig;
    c->m_placedBody = rb;
    PhysicsActor* a = nullptr;
    if (!trig && rb && rb->m_actor) {
      a = rb->m_actor;
    } else {
      a = newActor(
          static_cast<int>(trig ? PhysicsActor::Kind::Trigger : PhysicsActor::Kind::Static));
      a->rb = trig ? rb : nullptr;
    }
    a->colliders.push_back(c);
    a->shapeDirty = true;
    c->m_actor = a;
  }
}

bool PhysicsWorld::ensureColliderShape(Collider* c, bool onBody) {
  glm::vec3 scale = glm::abs(c->transform().lossyScale());
  Collider::ShapeKey key = c->shapeKey();
  if (c->m_shape && key == c->m_builtKey && scale == c->m_builtScale && onBody == c->m_builtOnBody)
    return false;
  c->m_shape = c->createShape(scale, onBody);
  c->m_shape->setUserPointer(c);
  c->m_builtKey = key;
  c->m_builtScale = scale;
  c->m_builtOnBody = onBody;
  return true;
}

void PhysicsWorld::detectChanges() {
  for (auto& ap : m_actors) {
    PhysicsActor* a = ap.get();
    uint32_t bits = 0, mask = 0;
    bool onBody = a->rb != nullptr;
    for (Collider* c : a->colliders) {
      if (c->isTrigger != c->m_placedTrigger) m_placementDirty = true;
      uint32_t b = layerBit(c);
      bits |= b;
      mask |= layerCollisionMask(c->gameObject()->layer);
      if (a->shapeDirty) continue;
      if (!c->m_shape || onBody != c->m_builtOnBody || c->shapeKey() != c->m_builtKey) {
        a->shapeDirty = true;
        continue;
      }
      // Scale changes bump the transform's version (its own or via a parent).
      uint64_t v = c->transform().version();
      if (v != c->m_scaleSeen) {
        c->m_scaleSeen = v;
        if (glm::abs(c->transform().lossyScale()) != c->m_builtScale) a->shapeDirty = true;
      }
    }
    a->layerBits = bits;
    a->collideMask = mask;
  }
}

void PhysicsWorld::relativePose(const Collider* c, const SceneObject* bodyObject, glm::vec3& pos,
                                glm::quat& rot) const {
  // From local transforms only, so the pose stays bit-stable while the body moves.
  glm::vec3 p = c->shapeCenter();
  glm::quat r(1, 0, 0, 0);
  const SceneObject* o = c->gameObject();
  for (; o && o != bodyObject; o = o->parent()) {
    const Transform& t = o->transform();
    p = t.localPosition() + t.localRotation() * (t.localScale() * p);
    r = t.localRotation() * r;
  }
  if (o) p *= o->transform().lossyScale();
  pos = p;
  rot = r;
}

void PhysicsWorld::staticPose(const Collider* c, glm::vec3& pos, glm::quat& rot) const {
  const Transform& t = c->gameObject()->transform();
  glm::vec3 center = c->shapeCenter();
  pos = center == glm::vec3(0.0f) ? t.position() : t.transformPoint(center);
  rot = t.rotation();
}

void PhysicsWorld::colliderTransform(const PhysicsActor* a, const Collider* c,
                                     btTransform& out) const {
  if (c->m_child >= 0 && a->compound && c->m_child < a->compound->getNumChildShapes())
    out = a->object->getWorldTransform() * a->compound->getChildTransform(c->m_child);
  else
    out = a->object->getWorldTransform();
}

void PhysicsWorld::rebuildShape(PhysicsActor* a) {
  a->shapeDirty = false;
  bool onBody = a->rb != nullptr;
  // Old shapes stay alive until Bullet has let go of them.
  std::vector<std::unique_ptr<btCollisionShape>> old;
  for (Collider* c : a->colliders) {
    glm::vec3 scale = glm::abs(c->transform().lossyScale());
    bool current = c->m_shape && c->shapeKey() == c->m_builtKey && scale == c->m_builtScale &&
                   onBody == c->m_builtOnBody;
    if (current) continue;
    if (c->m_shape) old.push_back(std::move(c->m_shape));
    ensureColliderShape(c, onBody);
  }
  std::unique_ptr<btCompoundShape> compound;
  btCollisionShape* shape = &m_bt->empty;
  if (a->kind == PhysicsActor::Kind::Body) {
    const SceneObject* bo = a->rb->gameObject();
    if (a->colliders.size() == 1 && a->colliders[0]->gameObject() == bo &&
        a->colliders[0]->shapeCenter() == glm::vec3(0.0f)) {
      Collider* c = a->colliders[0];
      shape = c->m_shape.get();
      c->m_child = -1;
      c->m_relPos = glm::vec3(0.0f);
      c->m_relRot = glm::quat(1, 0, 0, 0);
    } else if (!a->colliders.empty()) {
      compound = std::make_unique<btCompoundShape>(a->colliders.size() > 8,
                                                   static_cast<int>(a->colliders.size()));
      for (size_t i = 0; i < a->colliders.size(); ++i) {
        Collider* c = a->colliders[i];
        relativePose(c, bo, c->m_relPos, c->m_relRot);
        compound->addChildShape(bt(c->m_relPos, c->m_relRot), c->m_shape.get());
        c->m_child = static_cast<int>(i);
      }
      shape = compound.get();
    }
  } else {
    Collider* c = a->colliders.front();
    shape = c->m_shape.get();
    c->m_child = -1;
    if (!a->object) {
      auto o = std::make_unique<btCollisionObject>();
      o->setUserPointer(a);
      int flags =
          a->rb ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
      if (a->kind == PhysicsActor::Kind::Trigger)
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
      o->setCollisionFlags(flags);
      o->setFriction(0.7746f);
      o->setRestitution(0.0f);
      glm::vec3 p;
      glm::quat q;
      staticPose(c, p, q);
      o->setWorldTransform(bt(p, q));
      o->setInterpolationWorldTransform(o->getWorldTransform());
      a->lastPos = p;
      a->lastRot = q;
      a->poseKnown = true;
      a->object = std::move(o);
    }
  }
  a->object->setCollisionShape(shape);
  if (a->inWorld) {
    m_bt->broadphase.getOverlappingPairCache()->cleanProxyFromPairs(
        a->object->getBroadphaseHandle(), &m_bt->dispatcher);
  }
  a->compound = std::move(compound);
  old.clear();

  uint32_t bits = 0, mask = 0;
  for (Collider* c : a->colliders) {
    bits |= layerBit(c);
    mask |= layerCollisionMask(c->gameObject()->layer);
  }
  a->layerBits = bits;
  a->collideMask = mask;

  if (a->kind == PhysicsActor::Kind::Body) {
    applySettings(a, true);
    if (!a->inWorld) {
      btRigidBody* b = a->body();
      b->setLinearVelocity(bt(a->rb->m_velocity) * b->getLinearFactor());
      b->setAngularVelocity(bt(a->rb->m_angularVelocity) * b->getAngularFactor());
      addToWorld(a);
    }
  } else if (!a->inWorld) {
    addToWorld(a);
  }
  if (a->inWorld) m_bt->world.updateSingleAabb(a->object.get());
}

void PhysicsWorld::addToWorld(PhysicsActor* a) {
  if (a->inWorld) return;
  const int group = btBroadphaseProxy::DefaultFilter, mask = btBroadphaseProxy::AllFilter;
  if (btRigidBody* b = a->body()) {
    m_bt->world.addRigidBody(b, group, mask);
    b->setGravity(a->rb->useGravity ? bt(m_gravity) : btVector3(0, 0, 0));
    if (a->kinematic)
      b->forceActivationState(DISABLE_DEACTIVATION);
    else
      b->forceActivationState(ACTIVE_TAG);
  } else {
    m_bt->world.addCollisionObject(a->object.get(), group, mask);
    a->object->forceActivationState(a->rb ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  }
  a->inWorld = true;
  ++a->generation;
}

void PhysicsWorld::removeFromWorld(PhysicsActor* a) {
  if (!a->inWorld) return;
  if (btRigidBody* b = a->body()) {
    dropJointsOf(a);
    m_bt->world.removeRigidBody(b);
  } else {
    m_bt->world.removeCollisionObject(a->object.get());
  }
  a->inWorld = false;
}

void PhysicsWorld::applyBodySettings(Rigidbody* rb) { bodyOf(rb); }

void PhysicsWorld::applySettings(PhysicsActor* a, bool force) {
  Rigidbody* rb = a->rb;
  btRigidBody* b = a->body();
  if (!rb || !b) return;
  PhysicsActor::Applied now{rb->mass,
                            rb->drag,
                            rb->angularDrag,
                            rb->useGravity,
                            rb->isKinematic,
                            rb->constraints,
                            static_cast<int>(rb->collisionDetectionMode)};
  if (!force && now == a->applied) return;
  bool switching = a->applied.mass >= 0 && now.isKinematic != a->applied.isKinematic;
  bool readd = a->inWorld && switching;
  if (readd) removeFromWorld(a);

  a->kinematic = now.isKinematic;
  if (a->kinematic) {
    b->setMassProps(0, btVector3(0, 0, 0));
    // A kinematic body is not static: Bullet must move it and derive its velocity.
    b->setCollisionFlags((b->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                         btCollisionObject::CF_KINEMATIC_OBJECT);
    a->motion->target = b->getWorldTransform();
  } else {
    float m = std::max(rb->mass, kMinMass);
    btVector3 inertia(0, 0, 0);
    const btCollisionShape* s = b->getCollisionShape();
    if (!s || s == &m_bt->empty)
      m_bt->unitInertia.calculateLocalInertia(m, inertia);
    else
      s->calculateLocalInertia(m, inertia);
    b->setCollisionFlags(b->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    b->setMassProps(m, inertia);
  }
  if (switching) {
    // Bullet keeps stale velocities across the switch; engines start from rest.
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    b->clearForces();
    b->setInterpolationWorldTransform(b->getWorldTransform());
  }
  b->updateInertiaTensor();
  b->setDamping(dampingFor(rb->drag), dampingFor(rb->angularDrag));
  int f = rb->constraints;
  using namespace RigidbodyConstraints;
  b->setLinearFactor(btVector3(f & FreezePositionX ? 0 : 1, f & FreezePositionY ? 0 : 1,
                               f & FreezePositionZ ? 0 : 1));
  b->setAngularFactor(btVector3(f & FreezeRotationX ? 0 : 1, f & FreezeRotationY ? 0 : 1,
                                f & FreezeRotationZ ? 0 : 1));
  if (rb->useGravity)
    b->setFlags(b->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
  else
    b->setFlags(b->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  if (rb->collisionDetectionMode != CollisionDetectionMode::Discrete) {
    btVector3 mn, mx;
    b->getCollisionShape()->getAabb(btTransform::getIdentity(), mn, mx);
    btVector3 half = (mx - mn) * 0.5f;
    float r = std::max(std::min({half.x(), half.y(), half.z()}), 0.01f);
    b->setCcdMotionThreshold(r);
    b->setCcdSweptSphereRadius(r * 0.8f);
  } else {
    b->setCcdMotionThreshold(0);
    b->setCcdSweptSphereRadius(0);
  }
  a->applied = now;
  if (readd) addToWorld(a);
  if (a->inWorld) {
    b->setGravity(rb->useGravity ? bt(m_gravity) : btVector3(0, 0, 0));
    if (!a->kinematic && switching) b->activate(true);
  }
}

void PhysicsWorld::requestMove(Rigidbody* rb, const glm::vec3* pos, const glm::quat* rot) {
  PhysicsActor* a = rb->m_actor;
  if (!a) return;
  if (pos) {
    a->hasMovePos = true;
    a->movePos = *pos;
  }
  if (rot) {
    a->hasMoveRot = true;
    a->moveRot = glm::normalize(*rot);
  }
}

btRigidBody* PhysicsWorld::bodyOf(Rigidbody* rb) {
  PhysicsActor* a = rb->m_actor;
  if (!a) return nullptr;
  if (a->shapeDirty || !a->inWorld || m_placementDirty) sync(false);
  a = rb->m_actor;
  if (!a) return nullptr;
  applySettings(a, false);
  return a->body();
}

void PhysicsWorld::syncPose(PhysicsActor* a) {
  if (!a->inWorld) return;
  if (a->kind == PhysicsActor::Kind::Body) {
    btRigidBody* b = a->body();
    const SceneObject* o = a->rb->gameObject();
    const Transform& t = o->transform();
    bool request = a->hasMovePos || a->hasMoveRot;
    bool moved = false;
    glm::vec3 p = a->lastPos;
    glm::quat q = a->lastRot;
    // Any set on the transform or a parent bumps its version once its world
    // pose has been read, so an unchanged version means an unchanged pose.
    uint64_t v = t.version();
    if (!a->poseKnown || v != a->seenVersion) {
      a->seenVersion = v;
      p = t.position();
      q = t.rotation();
      moved = !a->poseKnown || p != a->lastPos || q != a->lastRot;
    }
    if (moved || request) {
      a->lastPos = p;
      a->lastRot = q;
      a->poseKnown = true;
      btTransform T = b->getWorldTransform();
      if (moved) T = bt(p, q);
      if (a->hasMovePos) T.setOrigin(bt(a->movePos));
      if (a->hasMoveRot) T.setRotation(bt(a->moveRot));
      if (request) a->moved = true;
      a->hasMovePos = a->hasMoveRot = false;
      if (a->kinematic) {
        // Bullet derives the body's velocity from the move, so it pushes
        // what it meets; a jump of more than 2 m (length² > 4) or more than a
        // quarter turn (|cos(angle / 2)| < cos 45°) in one step is a teleport
        // and carries no velocity.
        const btTransform& from = b->getInterpolationWorldTransform();
        bool teleport = (T.getOrigin() - from.getOrigin()).length2() > 4.0f ||
                        std::abs(T.getRotation().dot(from.getRotation())) < 0.7071f;
        a->motion->target = T;
        b->setWorldTransform(T);
        if (teleport) b->setInterpolationWorldTransform(T);
      } else {
        b->setWorldTransform(T);
        b->setInterpolationWorldTransform(T);
        b->activate(true);
      }
      a->lastWritten = T;
      m_bt->world.updateSingleAabb(b);
    }
    if (a->compound) {
      bool changed = false;
      for (Collider* c : a->colliders) {
        const Transform& ct = c->transform();
        uint64_t cv = ct.version();
        if (cv == c->m_poseSeen) continue;
        c->m_poseSeen = cv;
        ct.localToWorld();  // read, so the next change bumps the version again
        glm::vec3 rp;
        glm::quat rq;
        relativePose(c, o, rp, rq);
        if (rp != c->m_relPos || rq != c->m_relRot) {
          c->m_relPos = rp;
          c->m_relRot = rq;
          if (c->m_child >= 0 && c->m_child < a->compound->getNumChildShapes())
            a->compound->updateChildTransform(c->m_child, bt(rp, rq), false);
          changed = true;
        }
      }
      if (changed) {
        a->compound->recalculateLocalAabb();
        m_bt->world.updateSingleAabb(b);
      }
    }
    return;
  }
  // Static and trigger objects sit where their collider's shape is.
  Collider* c = a->colliders.front();
  uint64_t v = c->transform().version();
  if (a->poseKnown && v == a->seenVersion && c->shapeCenter() == c->m_relPos) return;
  a->seenVersion = v;
  c->m_relPos = c->shapeCenter();
  glm::vec3 p;
  glm::quat q;
  staticPose(c, p, q);
  if (a->poseKnown && p == a->lastPos && q == a->lastRot) return;
  a->poseKnown = true;
  a->lastPos = p;
  a->lastRot = q;
  btTransform T = bt(p, q);
  a->object->setWorldTransform(T);
  a->object->setInterpolationWorldTransform(T);
  m_bt->world.updateSingleAabb(a->object.get());
}

void PhysicsWorld::syncPoses() {
  for (auto& a : m_actors) syncPose(a.get());
}

void PhysicsWorld::sync(bool full) {
  if (m_inStep) return;
  if (full || m_placementDirty) place();
  detectChanges();
  if (m_placementDirty) {
    place();
    detectChanges();
  }
  // Rebuilding may add or drop actors; walk by index.
  for (size_t i = 0; i < m_actors.size(); ++i)
    if (m_actors[i]->shapeDirty) rebuildShape(m_actors[i].get());
  // Queries depend on neither body settings nor joints.
  if (full)
    for (auto& a : m_actors)
      if (a->kind == PhysicsActor::Kind::Body) applySettings(a.get(), false);
  syncPoses();
  if (full) syncJoints();
}

void PhysicsWorld::syncJointsNow() {
  sync(false);
  syncJoints();
}

void PhysicsWorld::syncOncePerFrame() {
  // New or removed colliders are always taken in; moves once per frame.
  if (m_particleSyncFrame == Time::frameCount() && !m_placementDirty) return;
  m_particleSyncFrame = Time::frameCount();
  sync(false);
}

// ---------------------------------------------------------------------------
// Joints

void PhysicsWorld::dropJoint(ConfigurableJoint* j) {
  if (!j->m_constraint) return;
  m_bt->world.removeConstraint(j->m_constraint);
  delete j->m_constraint;
  j->m_constraint = nullptr;
  j->m_builtA = j->m_builtB = nullptr;
}

void PhysicsWorld::dropJointsOf(PhysicsActor* a) {
  for (ConfigurableJoint* j : m_joints)
    if (j->m_constraint && (j->m_builtA == a || j->m_builtB == a)) dropJoint(j);
}

void PhysicsWorld::syncJoints() {
  for (ConfigurableJoint* j : m_joints) buildJoint(j);
}

void PhysicsWorld::buildJoint(ConfigurableJoint* j) {
  SceneObject* own = j->gameObject();
  Rigidbody* rbA = own->getComponent<Rigidbody>();
  PhysicsActor* aA = rbA ? rbA->m_actor : nullptr;
  if (!aA || !aA->inWorld) {
    if (!rbA && !j->m_warned) {
      Log::warning("ConfigurableJoint on \"" + own->name +
                   "\" has no Rigidbody on its object; it holds nothing");
      j->m_warned = true;
    }
    dropJoint(j);
    return;
  }
  Rigidbody* target = j->connectedBody.get();
  PhysicsActor* aB = target ? target->m_actor : nullptr;
  if (aB && (!aB->inWorld || aB == aA)) aB = nullptr;
  if (!aB) target = nullptr;

  bool reconnect =
      !j->m_hasFrames || target != j->m_builtTarget || j->anchor != j->m_builtAnchor ||
      j->axis != j->m_builtAxis || j->secondaryAxis != j->m_builtSecondary ||
      j->autoConfigureConnectedAnchor != j->m_builtAuto ||
      (!j->autoConfigureConnectedAnchor && j->connectedAnchor != j->m_builtConnectedAnchor);
  if (reconnect) {
    dropJoint(j);
    glm::vec3 x = glm::length(j->axis) > 1e-6f ? glm::normalize(j->axis) : glm::vec3(1, 0, 0);
    glm::vec3 s = glm::length(j->secondaryAxis) > 1e-6f ? glm::normalize(j->secondaryAxis)
                                                        : glm::vec3(0, 1, 0);
    glm::vec3 z = glm::cross(x, s);
    if (glm::length(z) < 1e-6f) {
      s = std::abs(x.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
      z = glm::cross(x, s);
    }
    z = glm::normalize(z);
    glm::vec3 y = glm::cross(z, x);
    glm::quat basis = glm::quat_cast(glm::mat3(x, y, z));
    btTransform TA = aA->body()->getWorldTransform();
    glm::vec3 anchorA = j->anchor * own->transform().lossyScale();
    btTransform frameA(bt(basis), bt(anchorA));
    btTransform W = TA * frameA;
    btTransform frameB;
    if (aB) {
      btTransform TB = aB->body()->getWorldTransform();
      glm::vec3 scaleB = target->transform().lossyScale();
      if (j->autoConfigureConnectedAnchor) {
        glm::vec3 local = gl(TB.invXform(W.getOrigin()));
        j->connectedAnchor =
            local / glm::max(glm::abs(scaleB), glm::vec3(1e-6f)) * glm::sign(scaleB);
        frameB.setOrigin(bt(local));
      } else {
        frameB.setOrigin(bt(j->connectedAnchor * scaleB));
      }
      frameB.setBasis(TB.getBasis().transpose() * W.getBasis());
    } else {
      if (j->autoConfigureConnectedAnchor) j->connectedAnchor = gl(W.getOrigin());
      frameB = btTransform(W.getBasis(), bt(j->connectedAnchor));
    }
    j->m_frameAPos = gl(frameA.getOrigin());
    j->m_frameARot = gl(frameA.getRotation());
    j->m_frameBPos = gl(frameB.getOrigin());
    j->m_frameBRot = gl(frameB.getRotation());
    j->m_hasFrames = true;
    j->m_builtTarget = target;
    j->m_builtAnchor = j->anchor;
    j->m_builtAxis = j->axis;
    j->m_builtSecondary = j->secondaryAxis;
    j->m_builtAuto = j->autoConfigureConnectedAnchor;
    j->m_builtConnectedAnchor = j->connectedAnchor;
  }

  bool rebuild = !j->m_constraint || j->m_builtA != aA || j->m_genA != aA->generation ||
                 j->m_builtB != aB || (aB && j->m_genB != aB->generation) ||
                 j->m_builtCollision != j->enableCollision;
  if (rebuild) {
    dropJoint(j);
    btRigidBody& bodyB = aB ? *aB->body() : btTypedConstraint::getFixedBody();
    j->m_constraint =
        new btGeneric6DofSpring2Constraint(*aA->body(), bodyB, bt(j->m_frameAPos, j->m_frameARot),
                                           bt(j->m_frameBPos, j->m_frameBRot), RO_XYZ);
    for (int i = 0; i < 6; ++i) {
      j->m_constraint->setParam(BT_CONSTRAINT_STOP_ERP, 0.8f, i);
      j->m_constraint->setParam(BT_CONSTRAINT_STOP_CFM, 0.0f, i);
    }
    m_bt->world.addConstraint(j->m_constraint, !j->enableCollision);
    j->m_builtA = aA;
    j->m_builtB = aB;
    j->m_genA = aA->generation;
    j->m_genB = aB ? aB->generation : 0;
    j->m_builtCollision = j->enableCollision;
    j->m_limitsValid = false;
    aA->body()->activate(true);
    if (aB) aB->body()->activate(true);
  }

  float key[11] = {static_cast<float>(j->xMotion),
                   static_cast<float>(j->yMotion),
                   static_cast<float>(j->zMotion),
                   static_cast<float>(j->angularXMotion),
                   static_cast<float>(j->angularYMotion),
                   static_cast<float>(j->angularZMotion),
                   j->linearLimit,
                   j->lowAngularXLimit,
                   j->highAngularXLimit,
                   j->angularYLimit,
                   j->angularZLimit};
  if (j->m_limitsValid && std::equal(key, key + 11, j->m_limitsKey)) return;
  std::copy(key, key + 11, j->m_limitsKey);
  j->m_limitsValid = true;
  ConfigurableJointMotion motions[6] = {j->xMotion,        j->yMotion,        j->zMotion,
                                        j->angularXMotion, j->angularYMotion, j->angularZMotion};
  const float rad = 3.14159265358979f / 180.0f;
  for (int i = 0; i < 6; ++i) {
    float lo = 0, hi = 0;
    switch (motions[i]) {
      case ConfigurableJointMotion::Locked:
        break;
      case ConfigurableJointMotion::Free:
        // lower above upper frees the axis
        lo = 1;
        hi = -1;
        break;
      case ConfigurableJointMotion::Limited:
        if (i < 3) {
          lo = -std::abs(j->linearLimit);
          hi = std::abs(j->linearLimit);
        } else if (i == 3) {
          lo = j->lowAngularXLimit * rad;
          hi = j->highAngularXLimit * rad;
          if (lo > hi) std::swap(lo, hi);
        } else {
          float l = std::abs(i == 4 ? j->angularYLimit : j->angularZLimit) * rad;
          lo = -l;
          hi = l;
        }
        break;
    }
    j->m_constraint->setLimit(i, lo, hi);
  }
  aA->body()->activate(true);
}

// ---------------------------------------------------------------------------
// The step

void PhysicsWorld::fixedStep(float dt) {
  sync(true);
  for (auto& a : m_actors)
    if (btRigidBody* b = a->body()) a->preStepVelocity = b->getLinearVelocity();
  m_inStep = true;
  m_bt->world.stepSimulation(dt, 0, dt);
  m_inStep = false;
  // Queries right after the step see this step's poses.
  m_bt->world.updateAabbs();
  writeBack();
  std::vector<Report> reports;
  collectReports(reports);
  deliver(reports);
}

void PhysicsWorld::writeBack() {
  struct Item {
    int depth, order;
    PhysicsActor* a;
  };
  std::vector<Item> items;
  for (auto& ap : m_actors) {
    PhysicsActor* a = ap.get();
    if (a->kind != PhysicsActor::Kind::Body || !a->inWorld) continue;
    if (a->kinematic) {
      if (!a->moved) continue;
    } else if (same(a->body()->getWorldTransform(), a->lastWritten)) {
      continue;
    }
    items.push_back({depthOf(a->rb->gameObject()), a->order, a});
  }
  // Parents first, so a child's world pose is set after its parent moved.
  std::sort(items.begin(), items.end(), [](const Item& x, const Item& y) {
    return x.depth != y.depth ? x.depth < y.depth : x.order < y.order;
  });
  for (auto& it : items) {
    PhysicsActor* a = it.a;
    btTransform T = a->kinematic ? a->motion->target : a->body()->getWorldTransform();
    a->moved = false;
    a->lastWritten = T;
    Transform& t = a->rb->gameObject()->transform();
    t.setPosition(gl(T.getOrigin()));
    t.setRotation(glm::normalize(gl(T.getRotation())));
  }
  for (auto& it : items) {
    Transform& t = it.a->rb->gameObject()->transform();
    it.a->lastPos = t.position();
    it.a->lastRot = t.rotation();
    it.a->seenVersion = t.version();
    it.a->poseKnown = true;
  }
}

// ---------------------------------------------------------------------------
// Reports

const std::pair<PhysicsWorld::PairKey, PhysicsWorld::PairState>* PhysicsWorld::findPair(
    const PairKey& k) const {
  auto it = m_pairIndex.find(k.packed());
  return it == m_pairIndex.end() ? nullptr : &m_pairs[it->second];
}

void PhysicsWorld::setPairs(std::vector<std::pair<PairKey, PairState>> pairs) {
  m_pairs = std::move(pairs);
  m_pairIndex.clear();
  m_pairIndex.reserve(m_pairs.size() * 2);
  for (size_t i = 0; i < m_pairs.size(); ++i) m_pairIndex[m_pairs[i].first.packed()] = i;
}

void PhysicsWorld::collectReports(std::vector<Report>& out) {
  const size_t kResting = SIZE_MAX;
  std::vector<PairKey> keys;
  std::vector<std::pair<PairKey, PairState>> next;
  std::unordered_map<uint64_t, size_t> index;
  index.reserve(m_pairs.size() * 2 + 16);
  out.reserve(m_pairs.size() + 16);
  auto colliderAt = [](PhysicsActor* a, int i) -> Collider* {
    if (a->colliders.empty()) return nullptr;
    if (!a->compound) return a->colliders.front();
    return i >= 0 && i < static_cast<int>(a->colliders.size()) ? a->colliders[i] : nullptr;
  };
  auto velocityOf = [](Collider* c, bool before) {
    Rigidbody* rb = c->m_placedBody;
    PhysicsActor* a = rb ? rb->m_actor : nullptr;
    if (!a || !a->body()) return glm::vec3(0.0f);
    return gl(before ? a->preStepVelocity : a->body()->getLinearVelocity());
  };
  int n = m_bt->dispatcher.getNumManifolds();
  for (int m = 0; m < n; ++m) {
    btPersistentManifold* man = m_bt->dispatcher.getManifoldByIndexInternal(m);
    if (man->getNumContacts() == 0) continue;
    PhysicsActor* a0 = actorOf(man->getBody0());
    PhysicsActor* a1 = actorOf(man->getBody1());
    if (!a0 || !a1 || !pairAllowed(a0, a1, false)) continue;
    bool trigger =
        a0->kind == PhysicsActor::Kind::Trigger || a1->kind == PhysicsActor::Kind::Trigger;
    // Bullet leaves resting pairs alone while both sides sleep: they stay
    // touching, without a report each step (as engines do).
    bool asleep = !man->getBody0()->isActive() && !man->getBody1()->isActive();
    for (int p = 0; p < man->getNumContacts(); ++p) {
      const btManifoldPoint& pt = man->getContactPoint(p);
      Collider* c0 = colliderAt(a0, pt.m_index0);
      Collider* c1 = colliderAt(a1, pt.m_index1);
      if (!c0 || !c1 || !collidersMayTouch(c0, c1)) continue;
      bool touching = trigger ? pt.getDistance() < 0
                              : pt.getDistance() <= kContactOffset || pt.getAppliedImpulse() > 0;
      if (!touching) continue;
      bool flip = c1->instanceId() < c0->instanceId();
      Collider* ca = flip ? c1 : c0;
      Collider* cb = flip ? c0 : c1;
      PairKey key{ca->instanceId(), cb->instanceId()};
      if (asleep) {
        if (index.try_emplace(key.packed(), kResting).second)
          if (auto* was = findPair(key)) next.push_back(*was);
        continue;
      }
      auto [it, fresh] = index.try_emplace(key.packed(), out.size());
      if (it->second == kResting) continue;
      if (fresh) {
        Report r;
        r.type = findPair(key) ? Report::Stay : Report::Enter;
        r.trigger = trigger;
        r.a = ca;
        r.b = cb;
        r.bodyA = ca->m_placedBody;
        r.bodyB = cb->m_placedBody;
        r.velA = velocityOf(ca, r.type == Report::Enter);
        r.velB = velocityOf(cb, r.type == Report::Enter);
        out.push_back(std::move(r));
        keys.push_back(key);
      }
      if (trigger) continue;
      Report& r = out[it->second];
      // Bullet's normal points from body1 towards body0.
      glm::vec3 normal = gl(pt.m_normalWorldOnB);
      if (flip) normal = -normal;
      ContactPoint cp;
      cp.point = gl((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
      cp.normal = normal;
      cp.separation = pt.getDistance();
      cp.thisCollider = ca;
      cp.otherCollider = cb;
      r.points.push_back(cp);
      r.impulseOnA += normal * pt.getAppliedImpulse();
    }
  }
  next.reserve(next.size() + keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    const Report& r = out[i];
    next.push_back({keys[i], PairState{r.a, r.b, r.bodyA, r.bodyB, r.trigger}});
  }
  for (auto& [key, st] : m_pairs) {
    if (index.count(key.packed())) continue;
    Report r;
    r.type = Report::Exit;
    r.trigger = st.trigger;
    r.a = st.a;
    r.b = st.b;
    r.bodyA = st.bodyA;
    r.bodyB = st.bodyB;
    if (Collider* ca = st.a.get()) r.velA = velocityOf(ca, false);
    if (Collider* cb = st.b.get()) r.velB = velocityOf(cb, false);
    out.push_back(std::move(r));
  }
  setPairs(std::move(next));
}

void PhysicsWorld::endVanishedPairs(std::vector<Report>& out) {
  auto inWorld = [](const Ref<Collider>& r) {
    Collider* c = r.get();
    return c && c->m_actor && c->isActiveAndEnabled() && !isDestroyingUp(c->gameObject());
  };
  std::vector<char> gone(m_pairs.size(), 0);
  for (size_t i = 0; i < m_pairs.size(); ++i)
    gone[i] = !inWorld(m_pairs[i].second.a) || !inWorld(m_pairs[i].second.b);
  if (std::find(gone.begin(), gone.end(), 1) == gone.end()) return;
  std::vector<std::pair<PairKey, PairState>> kept;
  kept.reserve(m_pairs.size());
  for (size_t i = 0; i < m_pairs.size(); ++i) {
    const PairState& st = m_pairs[i].second;
    if (!gone[i]) {
      kept.push_back(std::move(m_pairs[i]));
      continue;
    }
    Report r;
    r.type = Report::Exit;
    r.trigger = st.trigger;
    r.a = st.a;
    r.b = st.b;
    r.bodyA = st.bodyA;
    r.bodyB = st.bodyB;
    out.push_back(std::move(r));
  }
  setPairs(std::move(kept));
}

void PhysicsWorld::lateFrame() {
  if (m_pairs.empty()) return;
  std::vector<Report> reports;
  endVanishedPairs(reports);
  deliver(reports);
}

void PhysicsWorld::deliver(std::vector<Report>& reports) {
  std::vector<Ref<Component>> comps;
  for (Report& r : reports) {
    for (int side = 0; side < 2; ++side) {
      const Ref<Collider>& self = side == 0 ? r.a : r.b;
      const Ref<Collider>& other = side == 0 ? r.b : r.a;
      const Ref<Rigidbody>& selfBody = side == 0 ? r.bodyA : r.bodyB;
      const Ref<Rigidbody>& otherBody = side == 0 ? r.bodyB : r.bodyA;
      if (!self || !other) break;
      Ref<SceneObject> targets[2] = {Ref<SceneObject>(self->gameObject()), nullptr};
      if (Rigidbody* sb = selfBody.get())
        if (sb->gameObject() != self->gameObject()) targets[1] = Ref<SceneObject>(sb->gameObject());
      Collision col;
      if (!r.trigger) {
        col.contacts = r.points;
        if (side == 1)
          for (auto& cp : col.contacts) {
            cp.normal = -cp.normal;
            std::swap(cp.thisCollider, cp.otherCollider);
          }
        col.impulse = side == 0 ? r.impulseOnA : -r.impulseOnA;
        col.relativeVelocity = side == 0 ? r.velB - r.velA : r.velA - r.velB;
      }
      for (auto& target : targets) {
        if (!target) continue;
        comps.clear();
        for (auto& c : target->components()) comps.emplace_back(c.get());
        for (auto& cr : comps) {
          // Anything may have gone during the previous call.
          if (!self || !other || !target) break;
          Component* c = cr.get();
          if (!c || !c->isActiveAndEnabled()) continue;
          if (r.trigger) {
            switch (r.type) {
              case Report::Enter:
                c->onTriggerEnter(other.get());
                break;
              case Report::Stay:
                c->onTriggerStay(other.get());
                break;
              case Report::Exit:
                c->onTriggerExit(other.get());
                break;
            }
            continue;
          }
          col.collider = other.get();
          col.rigidbody = otherBody.get();
          col.gameObject = other->gameObject();
          col.thisCollider = self.get();
          switch (r.type) {
            case Report::Enter:
              c->onCollisionEnter(col);
              break;
            case Report::Stay:
              c->onCollisionStay(col);
              break;
            case Report::Exit:
              c->onCollisionExit(col);
              break;
          }
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Settings

void PhysicsWorld::setGravity(const glm::vec3& g) {
  m_gravity = g;
  m_bt->world.setGravity(bt(g));
  for (auto& a : m_actors)
    if (btRigidBody* b = a->body()) {
      if (a->rb && a->rb->useGravity) b->setGravity(bt(g));
      b->activate(true);
    }
}

bool PhysicsWorld::loadSettings() {
  m_gravity = glm::vec3(0.0f, -9.81f, 0.0f);
  m_matrix.fill(0xffffffffu);
  m_queriesHitTriggers = true;
  auto apply = [this] {
    if (m_bt) setGravity(m_gravity);
  };
  auto text = Resources::readText("settings/physics", ".json");
  if (!text) {
    apply();
    return false;
  }
  const std::string file = "settings/physics.json";
  nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    Log::error(file + ": not a JSON object; physics uses its defaults");
    apply();
    return false;
  }
  bool ok = true;
  if (j.contains("gravity")) {
    const nlohmann::json& g = j["gravity"];
    if (g.is_array() && g.size() == 3 && g[0].is_number() && g[1].is_number() && g[2].is_number()) {
      m_gravity = glm::vec3(g[0].get<float>(), g[1].get<float>(), g[2].get<float>());
    } else {
      Log::error(file + ": \"gravity\" must be [x, y, z]; keeping (0, -9.81, 0)");
      ok = false;
    }
  }
  if (j.contains("queriesHitTriggers")) {
    if (j["queriesHitTriggers"].is_boolean())
      m_queriesHitTriggers = j["queriesHitTriggers"].get<bool>();
    else {
      Log::error(file + ": \"queriesHitTriggers\" must be true or false");
      ok = false;
    }
  }
  if (j.contains("ignoreLayerCollisions")) {
    const nlohmann::json& list = j["ignoreLayerCollisions"];
    if (!list.is_array()) {
      Log::error(file + ": \"ignoreLayerCollisions\" must be a list of [layer, layer] pairs");
      ok = false;
    } else {
      for (size_t i = 0; i < list.size(); ++i) {
        const nlohmann::json& p = list[i];
        if (!p.is_array() || p.size() != 2 || !p[0].is_string() || !p[1].is_string()) {
          Log::error(file + ": \"ignoreLayerCollisions\" item " + std::to_string(i) +
                     " must be two layer names; skipped");
          ok = false;
          continue;
        }
        int a = Layers::nameToLayer(p[0].get<std::string>());
        int b = Layers::nameToLayer(p[1].get<std::string>());
        if (a < 0 || b < 0) {
          Log::error(file + ": \"ignoreLayerCollisions\" item " + std::to_string(i) +
                     " names an unknown layer \"" + (a < 0 ? p[0] : p[1]).get<std::string>() +
                     "\"; skipped");
          ok = false;
          continue;
        }
        setLayerCollision(a, b, false);
      }
    }
  }
  apply();
  return ok;
}

// ---------------------------------------------------------------------------
// Queries

template <class F>
void PhysicsWorld::forCandidates(const glm::vec3& from, const glm::vec3& to, float radius, F&& fn) {
  std::vector<PhysicsActor*> found;
  btVector3 f = bt(from), t = bt(to);
  btVector3 ext(radius, radius, radius);
  btVector3 d = t - f;
  float len = d.length();
  if (len > 1e-6f) {
    CandidateRay cb;
    cb.out = &found;
    btVector3 dir = d / len;
    for (int i = 0; i < 3; ++i) {
      cb.m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
      cb.m_signs[i] = cb.m_rayDirectionInverse[i] < 0;
    }
    cb.m_lambda_max = dir.dot(d);
    m_bt->broadphase.rayTest(f, t, cb, -ext, ext);
  } else {
    CandidateBox cb;
    cb.out = &found;
    m_bt->broadphase.aabbTest(f - ext, f + ext, cb);
  }
  std::sort(found.begin(), found.end(),
            [](PhysicsActor* a, PhysicsActor* b) { return a->order < b->order; });
  found.erase(std::unique(found.begin(), found.end()), found.end());
  for (PhysicsActor* a : found)
    for (Collider* c : a->colliders) fn(a, c);
}

bool PhysicsWorld::castClosest(const glm::vec3& origin, const glm::vec3& direction, float radius,
                               float maxDistance, uint32_t mask, bool triggers, QueryHit& out) {
  float dl = glm::length(direction);
  if (!(dl > 1e-12f) || !(maxDistance >= 0) || std::isnan(maxDistance)) return false;
  glm::vec3 dir = direction / dl;
  radius = std::max(radius, 0.0f);
  btVector3 o = bt(origin), d = bt(dir);
  float len = maxDistance;
  {
    // An endless ray ends where the world does.
    btVector3 mn, mx;
    m_bt->broadphase.getBroadphaseAabb(mn, mx);
    btVector3 pad(radius + 1, radius + 1, radius + 1);
    float t0, t1;
    if (m_actors.empty() || !slab(o, d, std::min(len, 1e9f), mn - pad, mx + pad, t0, t1))
      return false;
    len = std::min(len, t1);
  }
  bool any = false;
  QueryHit best;
  int32_t bestId = 0;
  btSphereShape sphere(std::max(radius, 1e-6f));
  forCandidates(origin, origin + dir * len, radius, [&](PhysicsActor* a, Collider* c) {
    if (!(mask & layerBit(c))) return;
    if (a->kind == PhysicsActor::Kind::Trigger && !triggers) return;
    btTransform T;
    colliderTransform(a, c, T);
    float ta, tb;
    if (!clipToShape(*c->m_shape, T, o, d, len, radius, ta, tb)) return;
    btTransform from(btQuaternion::getIdentity(), o + d * ta),
        to(btQuaternion::getIdentity(), o + d * tb);
    QueryHit h;
    h.collider = c;
    if (radius <= 0) {
      btCollisionWorld::ClosestRayResultCallback cb(from.getOrigin(), to.getOrigin());
      btCollisionWorld::rayTestSingle(from, to, a->object.get(), c->m_shape.get(), T, cb);
      if (!cb.hasHit()) return;
      h.distance = ta + cb.m_closestHitFraction * (tb - ta);
      h.point = gl(o + d * h.distance);
      h.normal = gl(cb.m_hitNormalWorld.normalized());
    } else {
      btCollisionWorld::ClosestConvexResultCallback cb(from.getOrigin(), to.getOrigin());
      btCollisionWorld::objectQuerySingle(&sphere, from, to, a->object.get(), c->m_shape.get(), T,
                                          cb, 0);
      if (!cb.hasHit()) return;
      // Fraction 0 from the true origin: the sphere starts inside; not a hit.
      if (cb.m_closestHitFraction <= 0 && ta == 0) return;
      h.distance = ta + cb.m_closestHitFraction * (tb - ta);
      h.point = gl(cb.m_hitPointWorld);
      h.normal = gl(cb.m_hitNormalWorld.normalized());
    }
    if (h.distance > maxDistance) return;
    if (!any || h.distance < best.distance ||
        (h.distance == best.distance && c->instanceId() < bestId)) {
      best = h;
      bestId = c->instanceId();
      any = true;
    }
  });
  if (any) out = best;
  return any;
}

std::vector<PhysicsWorld::QueryHit> PhysicsWorld::rayAll(const glm::vec3& origin,
                                                         const glm::vec3& direction,
                                                         float maxDistance, uint32_t mask,
                                                         bool triggers) {
  std::vector<QueryHit> hits;
  float dl = glm::length(direction);
  if (!(dl > 1e-12f) || !(maxDistance >= 0) || m_actors.empty()) return hits;
  glm::vec3 dir = direction / dl;
  btVector3 o = bt(origin), d = bt(dir);
  float len = maxDistance;
  {
    btVector3 mn, mx;
    m_bt->broadphase.getBroadphaseAabb(mn, mx);
    btVector3 pad(1, 1, 1);
    float t0, t1;
    if (!slab(o, d, std::min(len, 1e9f), mn - pad, mx + pad, t0, t1)) return hits;
    len = std::min(len, t1);
  }
  forCandidates(origin, origin + dir * len, 0.0f, [&](PhysicsActor* a, Collider* c) {
    if (!(mask & layerBit(c))) return;
    if (a->kind == PhysicsActor::Kind::Trigger && !triggers) return;
    btTransform T;
    colliderTransform(a, c, T);
    float ta, tb;
    if (!clipToShape(*c->m_shape, T, o, d, len, 0.0f, ta, tb)) return;
    btTransform from(btQuaternion::getIdentity(), o + d * ta),
        to(btQuaternion::getIdentity(), o + d * tb);
    btCollisionWorld::ClosestRayResultCallback cb(from.getOrigin(), to.getOrigin());
    btCollisionWorld::rayTestSingle(from, to, a->object.get(), c->m_shape.get(), T, cb);
    if (!cb.hasHit()) return;
    QueryHit h;
    h.collider = c;
    h.distance = ta + cb.m_closestHitFraction * (tb - ta);
    if (h.distance > maxDistance) return;
    h.point = gl(o + d * h.distance);
    h.normal = gl(cb.m_hitNormalWorld.normalized());
    hits.push_back(h);
  });
  std::sort(hits.begin(), hits.end(), [](const QueryHit& x, const QueryHit& y) {
    return x.distance != y.distance ? x.distance < y.distance
                                    : x.collider->instanceId() < y.collider->instanceId();
  });
  return hits;
}

std::vector<Collider*> PhysicsWorld::overlap(const btConvexShape& probe, const btTransform& at,
                                             uint32_t mask, bool triggers) {
  std::vector<Collider*> out;
  if (m_actors.empty()) return out;
  btVector3 pmn, pmx;
  probe.getAabb(at, pmn, pmx);
  std::vector<PhysicsActor*> found;
  CandidateBox cb;
  cb.out = &found;
  m_bt->broadphase.aabbTest(pmn, pmx, cb);
  std::sort(found.begin(), found.end(),
            [](PhysicsActor* a, PhysicsActor* b) { return a->order < b->order; });
  found.erase(std::unique(found.begin(), found.end()), found.end());
  btCollisionObject probeObj;
  probeObj.setCollisionShape(const_cast<btConvexShape*>(&probe));
  probeObj.setWorldTransform(at);
  btCollisionObjectWrapper wa(nullptr, &probe, &probeObj, at, -1, -1);
  for (PhysicsActor* a : found) {
    for (Collider* c : a->colliders) {
      if (!(mask & layerBit(c))) continue;
      if (a->kind == PhysicsActor::Kind::Trigger && !triggers) continue;
      btTransform T;
      colliderTransform(a, c, T);
      btVector3 mn, mx;
      c->m_shape->getAabb(T, mn, mx);
      if (!TestAabbAgainstAabb2(pmn, pmx, mn, mx)) continue;
      btCollisionObjectWrapper wb(nullptr, c->m_shape.get(), a->object.get(), T, -1,
                                  std::max(c->m_child, -1));
      btCollisionAlgorithm* algo =
          m_bt->dispatcher.findAlgorithm(&wa, &wb, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
      if (!algo) continue;
      OverlapResult res(&wa, &wb);
      algo->processCollision(&wa, &wb, m_bt->world.getDispatchInfo(), &res);
      algo->~btCollisionAlgorithm();
      m_bt->dispatcher.freeCollisionAlgorithm(algo);
      if (res.hit) out.push_back(c);
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [](Collider* x, Collider* y) { return x->instanceId() < y->instanceId(); });
  return out;
}
