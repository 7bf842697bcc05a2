#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/PhysicsWorldBullet.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Layers.h"
#include "platform/scene/Resources.h"

using namespace physics_detail;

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
  ++m_matrixVersion;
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

bool PhysicsWorld::nearUnchanged(PhysicsActor* a, int64_t since) {
  if (a->nearSeen != m_nearStep) {
    a->nearSeen = m_nearStep;
    const btTransform& T = a->object->getWorldTransform();
    if (a->shapeChanges != a->nearShape || !same(T, a->nearPose)) {
      a->nearChanged = m_nearStep;
      a->nearPose = T;
      a->nearShape = a->shapeChanges;
    }
  }
  return a->nearChanged < since;
}

bool PhysicsWorld::keepsLastTest(btBroadphasePair& pair, PhysicsActor* a, PhysicsActor* b) {
  if (!a || !b || a->isDynamic() || b->isDynamic()) return false;
  // Every test looks at both sides, so a change between two tests of the
  // pair is seen by the second.
  const int64_t tested = pair.m_internalTmpValue;
  const bool ua = nearUnchanged(a, tested);
  const bool ub = nearUnchanged(b, tested);
  if (pair.m_algorithm && tested > 0 && ua && ub) return true;
  pair.m_internalTmpValue = static_cast<int>(m_nearStep);
  return false;
}

void PhysicsWorld::place() {
  m_placementDirty = false;
  m_hierarchyPlaced = SceneObject::hierarchyChangeCount();
  for (size_t i = 0; i < m_colliders.items.size(); ++i) {
    Collider* c = m_colliders.items[i];
    if (!c) continue;
    bool doomed = false;
    Rigidbody* rb = nullptr;
    for (const SceneObject* o = c->gameObject(); o; o = o->parent()) {
      if (o->isDestroying()) doomed = true;
      if (!rb) {
        auto it = m_bodyByObject.find(o);
        if (it != m_bodyByObject.end()) rb = it->second.first;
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
      if (trig) setRidden(a, rb);
    }
    a->colliders.push_back(c);
    dirtyShape(a);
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
  // Layers are plain fields: polled, but the bits are folded again only
  // for an actor whose layers (or the matrix) changed.
  if (m_matrixVersion != m_matrixSeen) {
    m_matrixSeen = m_matrixVersion;
    m_layersChanged = true;
    m_actors.each([this](PhysicsActor* a) { foldLayers(a); });
  }
  // Objects' layers count their writes: with none since the last poll, no
  // collider's layer can differ from the one folded in.
  const uint64_t layerWrites = SceneObject::Layer::writeCount();
  const bool layersWritten = layerWrites != m_layerWritesSeen;
  m_layerWritesSeen = layerWrites;
  // By collider, so a steady one costs a look at itself; with no setting
  // and no layer written since the last poll, only the polled shapes.
  const bool settings = m_pollColliders;
  m_pollColliders = false;
  if (!settings && !layersWritten) {
    for (Collider* c : m_polledColliders)
      if (PhysicsActor* a = c->m_actor; a && (!c->m_shape || c->shapeKey() != c->m_builtKey))
        dirtyShape(a);
    return;
  }
  for (Collider* c : m_colliders.items) {
    PhysicsActor* a = c ? c->m_actor : nullptr;
    if (!a) continue;
    if (c->isTrigger != c->m_placedTrigger) m_placementDirty = true;
    if (layersWritten && c->gameObject()->layer != c->m_placedLayer) {
      foldLayers(a);
      m_layersChanged = true;
    }
    if (!c->m_shape || c->shapeKey() != c->m_builtKey) dirtyShape(a);
  }
}

void PhysicsWorld::dirtyShape(PhysicsActor* a) {
  a->shapeDirty = true;
  m_shapesDirty = true;
}

void PhysicsWorld::takeWatchedChanges() {
  // A body written back by the last step is listed with the version it
  // left behind: its pose walk would find nothing to do.
  auto current = [](const PhysicsActor* a) {
    return a->kind == PhysicsActor::Kind::Body && !a->compound && a->poseKnown && !a->hasMovePos &&
           !a->hasMoveRot && a->rb->gameObject()->transform().version() == a->seenVersion;
  };
  // Scale and pose live in the transforms, and a watched transform that
  // changed in any way (its own or via a parent) is on the list.
  for (Transform* t : Transform::watchedChanges()) {
    const Watchers& w = m_watchers[t->watchSlot() - 1];
    w.colliders.each([&](Collider* c) {
      PhysicsActor* a = c->m_actor;
      if (!a) return;
      if (!current(a)) notePose(a);
      if (c->m_shape && !a->shapeDirty && glm::abs(c->transform().lossyScale()) != c->m_builtScale)
        dirtyShape(a);
    });
    w.bodies.each([&](Rigidbody* rb) {
      if (rb->m_actor && !current(rb->m_actor)) notePose(rb->m_actor);
    });
  }
  Transform::clearWatchedChanges();
}

void PhysicsWorld::foldLayers(PhysicsActor* a) {
  uint32_t bits = 0, mask = 0;
  for (Collider* c : a->colliders) {
    c->m_placedLayer = c->gameObject()->layer;
    bits |= layerBit(c);
    mask |= layerCollisionMask(c->m_placedLayer);
  }
  a->layerBits = bits;
  a->collideMask = mask;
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
  m_posesDirty = true;
  touch(a);
  ++a->shapeChanges;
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
      btCollisionObject* o = &a->makeObject();
      o->setUserPointer(a);
      int flags =
          a->rb ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
      if (a->kind == PhysicsActor::Kind::Trigger)
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
      o->setCollisionFlags(flags);
      o->setFriction(a->rb ? 0.7746f : c->friction);
      o->setRestitution(0.0f);
      glm::vec3 p;
      glm::quat q;
      staticPose(c, p, q);
      o->setWorldTransform(bt(p, q));
      o->setInterpolationWorldTransform(o->getWorldTransform());
      a->lastPos = p;
      a->lastRot = q;
      a->poseKnown = true;
    }
  }
  a->object->setCollisionShape(shape);
  if (a->inWorld) {
    m_bt->broadphase.getOverlappingPairCache()->cleanProxyFromPairs(
        a->object->getBroadphaseHandle(), &m_bt->dispatcher);
  }
  a->compound = std::move(compound);
  old.clear();

  foldLayers(a);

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
  if (a->inWorld) m_bt->world.updateSingleAabb(a->object);
}

void PhysicsWorld::addToWorld(PhysicsActor* a) {
  if (a->inWorld) return;
  const int group = btBroadphaseProxy::DefaultFilter, mask = btBroadphaseProxy::AllFilter;
  if (btRigidBody* b = a->body()) {
    if (m_bodiesInWorld >= m_limits.bodies) {
      if (!m_bodyBudgetWarned)
        Log::warning("physics: more than " + std::to_string(m_limits.bodies) + " rigid bodies in the scene; \"" +
                     (a->rb ? a->rb->gameObject()->name : std::string("?")) + "\" and later ones get no physics");
      m_bodyBudgetWarned = true;
      return;
    }
    ++m_bodiesInWorld;
    m_bt->world.addRigidBody(b, group, mask);
    b->setGravity(a->rb->useGravity ? bt(m_gravity) : btVector3(0, 0, 0));
    if (a->kinematic)
      b->forceActivationState(DISABLE_DEACTIVATION);
    else
      b->forceActivationState(ACTIVE_TAG);
    a->neverSleeps = a->kinematic;
  } else {
    m_bt->world.addCollisionObject(a->object, group, mask);
    a->object->forceActivationState(a->rb ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    a->neverSleeps = a->rb != nullptr;
  }
  if (a->neverSleeps) ++m_neverSleeping;
  a->inWorld = true;
  m_posesDirty = true;
  ++a->generation;
  touch(a);
}

void PhysicsWorld::removeFromWorld(PhysicsActor* a) {
  if (!a->inWorld) return;
  if (btRigidBody* b = a->body()) {
    dropJointsOf(a);
    m_bt->world.removeRigidBody(b);
    --m_bodiesInWorld;
  } else {
    m_bt->world.removeCollisionObject(a->object);
  }
  if (a->neverSleeps) --m_neverSleeping;
  a->neverSleeps = false;
  a->inWorld = false;
  touch(a);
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
                            static_cast<int>(rb->collisionDetectionMode.get())};
  if (!force && now == a->applied) return;
  touch(a);
  bool switching = a->applied.mass >= 0 && now.isKinematic != a->applied.isKinematic;
  bool readd = a->inWorld && switching;
  if (readd) removeFromWorld(a);

  a->kinematic = now.isKinematic;
  if (a->kinematic) {
    b->setMassProps(0, btVector3(0, 0, 0));
    // A kinematic body is not static: Bullet must move it and derive its velocity.
    b->setCollisionFlags((b->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                         btCollisionObject::CF_KINEMATIC_OBJECT);
    a->motion.target = b->getWorldTransform();
  } else {
    float m = std::max(rb->mass.get(), kMinMass);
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
  notePose(a);
}

btRigidBody* PhysicsWorld::bodyOf(Rigidbody* rb) {
  ++m_bodyAccesses;  // the caller may wake it or change its velocity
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
      if (request) {
        a->moved = true;
        if (!a->listedMoved) m_movedActors.push_back(a);
        a->listedMoved = true;
      }
      a->hasMovePos = a->hasMoveRot = false;
      if (a->kinematic) {
        // Bullet derives the body's velocity from the move, so it pushes
        // what it meets; a jump of more than 2 m (length² > 4) or more than a
        // quarter turn (|cos(angle / 2)| < cos 45°) in one step is a teleport
        // and carries no velocity.
        const btTransform& from = b->getInterpolationWorldTransform();
        bool teleport = (T.getOrigin() - from.getOrigin()).length2() > 4.0f ||
                        std::abs(T.getRotation().dot(from.getRotation())) < 0.7071f;
        a->motion.target = T;
        b->setWorldTransform(T);
        if (teleport) b->setInterpolationWorldTransform(T);
      } else {
        b->setWorldTransform(T);
        b->setInterpolationWorldTransform(T);
        b->activate(true);
      }
      a->lastWritten = T;
      m_bt->world.updateSingleAabb(b);
      touch(a);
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
        ++a->shapeChanges;
        a->compound->recalculateLocalAabb();
        m_bt->world.updateSingleAabb(b);
        touch(a);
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
  m_bt->world.updateSingleAabb(a->object);
  touch(a);
}

void PhysicsWorld::syncPoses() {
  for (PhysicsActor* a : m_toldPoses) a->listedPose = false;
  m_toldPoses.clear();
  m_actors.each([this](PhysicsActor* a) { syncPose(a); });
}

void PhysicsWorld::notePose(PhysicsActor* a) {
  if (!a || a->listedPose) return;
  a->listedPose = true;
  m_toldPoses.push_back(a);
}

void PhysicsWorld::syncToldPoses() {
  // In the full walk's order, so Bullet's boxes move in the same order.
  std::sort(m_toldPoses.begin(), m_toldPoses.end(),
            [](const PhysicsActor* x, const PhysicsActor* y) { return x->order < y->order; });
  for (PhysicsActor* a : m_toldPoses) {
    a->listedPose = false;
    syncPose(a);
  }
  m_toldPoses.clear();
}

void PhysicsWorld::sync(bool full) {
  if (m_inStep) return;
  if (m_actors.dead * 2 > m_actors.items.size()) m_actors.compact();
  if (m_colliders.dead * 2 > m_colliders.items.size()) m_colliders.compact();
  // Placement depends on the parents, doom and trigger flags (polled
  // below); registration changes set m_placementDirty themselves.
  if (m_placementDirty || (full && SceneObject::hierarchyChangeCount() != m_hierarchyPlaced))
    place();
  if (PhysicsSettings::writeCount() != m_settingWritesSeen) {
    m_settingWritesSeen = PhysicsSettings::writeCount();
    m_pollColliders = m_pollBodies = true;
  }
  takeWatchedChanges();
  detectChanges();
  if (m_placementDirty) {
    place();
    detectChanges();
  }
  // Rebuilding may add or drop actors; walk by index.
  if (m_shapesDirty) {
    m_shapesDirty = false;
    for (size_t i = 0; i < m_actors.items.size(); ++i)
      if (PhysicsActor* a = m_actors.items[i]; a && a->shapeDirty) rebuildShape(a);
  }
  // Queries depend on neither body settings nor joints.
  // Before a step (the only full sync) the same walk keeps each body's
  // velocity for the step's enter reports: nothing below changes one. A body
  // awake going into the step (woken by code, say) may have its manifolds
  // refreshed in it, so it counts as changed even if it sleeps after.
  const bool bodySettings = full && m_pollBodies;
  if (full) m_pollBodies = false;
  const bool bodiesAsBefore = m_bodiesSteady && m_allAsleep && !bodySettings && m_joints.empty() &&
                              m_epochs == m_bodiesSteadyEpoch &&
                              m_bodyAccesses == m_bodyAccessesSeen;
  if (full && !bodiesAsBefore) {
    bool steady = true;
    for (PhysicsActor* a : m_actors.items) {
      if (!a || a->kind != PhysicsActor::Kind::Body) continue;
      if (bodySettings) applySettings(a, false);
      btRigidBody* b = a->body();
      a->preStepVelocity = b->getLinearVelocity();
      if (!a->preStepVelocity.isZero()) steady = false;
      if (b->isActive()) {
        touch(a);
        steady = false;
      }
    }
    m_bodiesSteady = steady;
    m_bodiesSteadyEpoch = m_epochs;
    m_bodyAccessesSeen = m_bodyAccesses;
  }
  // Every pose check keys on a transform version, a move request or a
  // rebuilt actor (a centre is part of every shape key, so a moved centre
  // rebuilds); with none of them, the walk would change nothing.
  if (m_posesDirty) {
    m_posesDirty = false;
    syncPoses();
  } else if (!m_toldPoses.empty()) {
    syncToldPoses();
  }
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
// The step

void PhysicsWorld::fixedStep(float dt) {
  sync(true);
  m_inStep = true;
  m_awakeAfterStep.clear();
  ++m_nearStep;
  m_bt->world.stepSimulation(dt, 0, dt);
  m_inStep = false;
  writeBack();
  // Queries right after the step see this step's poses. Bullet updates only
  // awake objects' boxes, so with none awake there is nothing to update.
  if (!m_allAsleep) m_bt->world.updateAabbs();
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
  // Static objects sleep for good, kinematic bodies and riding triggers
  // never; dynamic bodies awake after the step told their motion states.
  m_allAsleep = m_awakeAfterStep.empty() && m_neverSleeping == 0;
  for (PhysicsActor* a : m_awakeAfterStep) {
    // Bullet puts an island to sleep before it integrates, so a body
    // asleep after the step did not move in it; its last move was written.
    if (a->kinematic || same(a->body()->getWorldTransform(), a->lastWritten)) continue;
    items.push_back({depthOf(a->rb->gameObject()), a->order, a});
  }
  // Kinematic bodies moved by code this step; a dynamic body keeps its
  // flag (it is written if it turns kinematic before a step).
  std::erase_if(m_movedActors, [&](PhysicsActor* a) {
    if (!a->moved || a->kind != PhysicsActor::Kind::Body) {
      a->listedMoved = false;
      return true;
    }
    if (!a->inWorld || !a->kinematic) return false;
    items.push_back({depthOf(a->rb->gameObject()), a->order, a});
    a->listedMoved = false;
    return true;
  });
  // Parents first, so a child's world pose is set after its parent moved.
  std::sort(items.begin(), items.end(), [](const Item& x, const Item& y) {
    return x.depth != y.depth ? x.depth < y.depth : x.order < y.order;
  });
  for (auto& it : items) {
    PhysicsActor* a = it.a;
    btTransform T = a->kinematic ? a->motion.target : a->body()->getWorldTransform();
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
