/*
 * Holds the single physics world, registers colliders, bodies and joints with it, and reads its
 * settings. Registering a body builds its actor at once, while registering a collider only marks
 * placement dirty and gives it no actor yet. Removal takes the component out of the lists and
 * watchers and detaches it from its actor. The dirty flags and the epoch counter tell the sync and
 * step code what it must look at again. Clearing a scene throws the Bullet world away and adds the
 * bodies still registered to a new one.
 */
#include "platform/physics/PhysicsWorld.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "platform/base/Log.h"
#include "platform/scene/ContentJson.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/PhysicsWorldBullet.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Layers.h"
#include "platform/scene/Resources.h"

using namespace physics_detail;

namespace {

// Bullet asks this for pairs of child shapes when a compound is involved; true lets the pair be
// tested. With no world, or a shape that carries no collider, there are no layers to ask about, so
// the pair goes through.
bool childShapesMayTouch(const btCollisionShape* s0, const btCollisionShape* s1) {
  PhysicsWorld* w = PhysicsWorld::existing();
  auto* a = static_cast<const Collider*>(s0->getUserPointer());
  auto* b = static_cast<const Collider*>(s1->getUserPointer());
  return !w || !a || !b || w->collidersMayTouch(a, b);
}

}  // namespace

namespace physics_detail {

// A pair whose layers stopped colliding loses its manifold at once: Bullet
// would otherwise keep solving the stale contact points.
void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
  auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  // Two sleepers: Bullet does nothing with the pair (needsCollision says
  // no), and its stale manifold is dropped when either wakes, before the
  // solver sees it; contact reports check the layers themselves.
  if (!a->isActive() && !b->isActive()) return;
  auto& dispatcher = static_cast<Dispatcher&>(d);
  PhysicsWorld* w = PhysicsWorld::existing();
  if (pair.m_algorithm && w) {
    if (!w->pairAllowed(actorOf(a), actorOf(b), true)) {
      // The algorithm sits in memory owned by the dispatcher, so it is destroyed by hand before
      // the block is given back. With the pointer nulled, Bullet treats the pair as new and can
      // make another algorithm if the layers collide again.
      pair.m_algorithm->~btCollisionAlgorithm();
      d.freeCollisionAlgorithm(pair.m_algorithm);
      pair.m_algorithm = nullptr;
      return;
    }
    // Both ways out below reset this with nulls, so the answer does not outlive this pair.
    dispatcher.allowedNow(a, b);
  }
  if (w && w->keepsLastTest(pair, actorOf(a), actorOf(b))) {
    dispatcher.allowedNow(nullptr, nullptr);
    return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, d, info);
  dispatcher.allowedNow(nullptr, nullptr);
}

}  // namespace physics_detail

// ---------------------------------------------------------------------------
// Life

PhysicsWorld* g_world = nullptr;

// g_world is assigned after the constructor returns, so existing() still gives null to whatever
// asks during construction.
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
  // Bullet keeps these hooks as globals: the first serves a compound against another shape, the
  // second a compound against a compound. Both are set so that the collider test covers either
  // case.
  gCompoundChildShapePairCallback = &childShapesMayTouch;
  gCompoundCompoundChildShapePairCallback = &childShapesMayTouch;
  m_bt = std::make_unique<Bullet>(this);
  m_pool = std::make_unique<ActorPool>();
  loadSettings();
  m_bt->world.setGravity(bt(m_gravity));
}

void PhysicsWorld::resetBullet() {
  // Joints are dropped while their bodies still exist, and actors are destroyed while the Bullet
  // world they must leave still exists.
  for (ConfigurableJoint* j : m_joints) dropJoint(j);
  // Removing an entry only nulls it and does not close up the list, so destroying actors inside
  // the walk does not shift those still to come.
  m_actors.each([this](PhysicsActor* a) { destroyActor(a); });
  m_actors.clear();
  m_bt.reset();
  // No pair names an actor now (the scene's pairs went first).
  m_pool->clear();
  // A fresh world, so a scene run again gives the same numbers.
  m_bt = std::make_unique<Bullet>(this);
  m_bt->world.setGravity(bt(m_gravity));
  m_seq = 0;
  m_posesDirty = true;
  std::vector<Rigidbody*> bodies;
  m_bodies.each([&](Rigidbody* rb) { bodies.push_back(rb); });
  m_bodies.clear();
  m_bodyByObject.clear();
  for (Rigidbody* rb : bodies) {
    // addBody returns early for a registered body, so the flag is cleared by hand. The old watcher
    // entry goes too, or the body would be listed twice on its transform.
    rb->m_registered = false;
    watchersOf(rb->transform()).bodies.remove(rb);
    releaseWatchers(rb->transform());
    addBody(rb);
  }
  // With no bodies left addBody does not run, yet the remaining colliders have just lost their
  // actors and need placing.
  m_placementDirty = true;
}

void PhysicsWorld::sceneCleared() {
  // The pairs keep raw pointers to actor slots, so they must go before resetBullet clears the
  // pool.
  setPairs({});
  m_bodyBudgetWarned = false;
  m_allAsleep = m_allAsleepBefore = false;
  m_bodiesSteady = false;
  m_particleSyncFrame = -1;
  resetBullet();
}

size_t& PhysicsWorld::listIndex(PhysicsActor* a) { return a->listIndex; }
size_t& PhysicsWorld::listIndex(Collider* c) { return c->m_listIndex; }
size_t& PhysicsWorld::listIndex(Rigidbody* rb) { return rb->m_listIndex; }

// The kind travels as an int because the header only forward-declares PhysicsActor and cannot name
// its nested enum.
PhysicsActor* PhysicsWorld::newActor(int kind) {
  PhysicsActor* a = m_pool->take(static_cast<PhysicsActor::Kind>(kind), m_seq++);
  m_actors.add(a);
  m_shapesDirty = true;  // a new actor starts dirty
  return a;
}

void PhysicsWorld::touch(PhysicsActor* a) { a->epoch = ++m_epochs; }

void PhysicsWorld::destroyActor(PhysicsActor* a) {
  removeFromWorld(a);
  // The stamp on the actor is lost when give() resets the slot, but it also raises m_epochs, which
  // shows the steady-state checks that something changed.
  touch(a);
  m_detachedSinceVanish = true;
  // The flags spare a linear search when the actor is not listed. A pointer left behind would name
  // a slot that may be reused.
  if (a->listedMoved) std::erase(m_movedActors, a);
  if (a->listedPose) std::erase(m_toldPoses, a);
  for (Collider* c : a->colliders) {
    c->m_actor = nullptr;
    c->m_child = -1;
  }
  if (a->kind == PhysicsActor::Kind::Body && a->rb && a->rb->m_actor == a) a->rb->m_actor = nullptr;
  if (a->kind == PhysicsActor::Kind::Trigger && a->rb) setRidden(a, nullptr);
  for (PhysicsActor* r : a->riders) r->rb = nullptr;  // (removeBody has placed them again)
  m_actors.remove(a);
  m_pool->give(a);
}

// The old body's rider list is left before rb changes, since that field is the only way back to
// it. Passing null just detaches the trigger.
void PhysicsWorld::setRidden(PhysicsActor* trigger, Rigidbody* rb) {
  if (trigger->rb && trigger->rb->m_actor) std::erase(trigger->rb->m_actor->riders, trigger);
  trigger->rb = rb;
  if (rb && rb->m_actor) rb->m_actor->riders.push_back(trigger);
}

// ---------------------------------------------------------------------------
// Registration

PhysicsWorld::Watchers& PhysicsWorld::watchersOf(Transform& t) {
  // Slots count from one because 0 means unwatched: the first emplace_back makes the size 1, so
  // slot 1 sits at index 0. The returned reference holds only until another new slot grows the
  // vector.
  if (!t.watchSlot()) {
    uint32_t slot;
    if (m_freeWatchSlots.empty()) {
      m_watchers.emplace_back();
      slot = static_cast<uint32_t>(m_watchers.size());
    } else {
      slot = m_freeWatchSlots.back();
      m_freeWatchSlots.pop_back();
    }
    t.setWatchSlot(slot);
  }
  return m_watchers[t.watchSlot() - 1];
}

void PhysicsWorld::releaseWatchers(Transform& t) {
  uint32_t slot = t.watchSlot();
  if (!slot) return;
  const Watchers& w = m_watchers[slot - 1];
  // The slot is kept while another collider or body still watches the transform. A freed slot is
  // therefore empty and can be reused without a reset.
  if (!w.colliders.empty() || !w.bodies.empty()) return;
  t.setWatchSlot(0);
  m_freeWatchSlots.push_back(slot);
}

void PhysicsWorld::addCollider(Collider* c) {
  if (c->m_registered) return;
  c->m_registered = true;
  m_colliders.add(c);
  if (c->shapeKeyPolled()) m_polledColliders.push_back(c);
  watchersOf(c->transform()).colliders.add(c);
  m_placementDirty = true;
}

void PhysicsWorld::removeCollider(Collider* c, bool tearingDown) {
  if (!c->m_registered) return;
  c->m_registered = false;
  m_colliders.remove(c);
  if (c->shapeKeyPolled()) std::erase(m_polledColliders, c);
  watchersOf(c->transform()).colliders.remove(c);
  releaseWatchers(c->transform());
  detachCollider(c, !tearingDown);
  // The shape goes last, because the actor's compound or Bullet object may point at it until
  // detachCollider has run.
  c->m_shape.reset();
}

void PhysicsWorld::detachCollider(Collider* c, bool rebuildNow) {
  PhysicsActor* a = c->m_actor;
  if (!a) return;
  m_detachedSinceVanish = true;
  c->m_actor = nullptr;
  c->m_child = -1;
  // A static or trigger actor stands for this one collider and goes with it. A body stays, even
  // with no colliders left, and only has its shape rebuilt.
  if (a->kind != PhysicsActor::Kind::Body) {
    destroyActor(a);
    return;
  }
  std::erase(a->colliders, c);
  dirtyShape(a);
  if (rebuildNow) {
    rebuildShape(a);
    return;
  }
  // Drop every reference to the collider's shape now; rebuilt at the next sync.
  if (a->compound) a->compound->removeChildShape(c->m_shape.get());
  // The body may use the collider's shape directly, without a compound. It then gets the shared
  // empty shape, and its cached pairs are cleaned because their algorithms were made for the old
  // one.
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
  m_bodies.add(rb);
  watchersOf(rb->transform()).bodies.add(rb);
  ObjectBodies& ob = m_bodyByObject[rb->gameObject()];
  if (!ob.first) ob.first = rb;
  ++ob.count;
  PhysicsActor* a = newActor(static_cast<int>(PhysicsActor::Kind::Body));
  a->rb = rb;
  rb->m_actor = a;
  Transform& t = rb->gameObject()->transform();
  a->motion.awake = &m_awakeAfterStep;
  // The target must be set before the body is made: Bullet's rigid body constructor reads its
  // starting pose from the motion state.
  a->motion.target = bt(t.position(), t.rotation());
  btRigidBody::btRigidBodyConstructionInfo info(1.0f, &a->motion, &m_bt->empty,
                                                btVector3(0.1f, 0.1f, 0.1f));
  // Engines' default material: no bounce, friction 0.6 between two bodies.
  info.m_friction = 0.7746f;
  // Bullet multiplies the values of the two sides, so friction comes to 0.7746 * 0.7746, about
  // 0.6, and zero restitution on either side gives no bounce.
  info.m_restitution = 0.0f;
  btRigidBody& body = a->makeBody(info);
  body.setUserPointer(a);
  body.setSleepingThresholds(0.1f, 0.1f);
  dirtyShape(a);
  m_placementDirty = true;
}

void PhysicsWorld::removeBody(Rigidbody* rb, bool tearingDown) {
  if (!rb->m_registered) return;
  rb->m_registered = false;
  m_bodies.remove(rb);
  watchersOf(rb->transform()).bodies.remove(rb);
  releaseWatchers(rb->transform());
  auto it = m_bodyByObject.find(rb->gameObject());
  if (it != m_bodyByObject.end()) {
    ObjectBodies& ob = it->second;
    if (--ob.count == 0) {
      m_bodyByObject.erase(it);
    } else if (ob.first == rb) {
      // Another body on the same object (rare): the next registered one.
      ob.first = nullptr;
      // The removed body has already left m_bodies, so the walk cannot find it again and takes the
      // earliest registered of the others.
      m_bodies.each([&](Rigidbody* other) {
        if (!ob.first && other->gameObject() == rb->gameObject()) ob.first = other;
      });
    }
  }
  if (PhysicsActor* a = rb->m_actor) {
    if (btRigidBody* b = a->body()) {
      // The velocities are copied to the component because the Bullet body is destroyed with its
      // actor below.
      rb->m_velocity = gl(b->getLinearVelocity());
      rb->m_angularVelocity = gl(b->getAngularVelocity());
    }
    // Triggers that rode on it are placed again.
    std::vector<PhysicsActor*> riders = std::move(a->riders);
    // A moved-from vector is not promised to be empty, and destroyActor walks this list.
    a->riders.clear();
    for (PhysicsActor* r : riders) {
      r->rb = nullptr;
      dirtyShape(r);  // its shape was built to move with a body
      touch(r);
      // attachedBodyOf answers from this field for a trigger that has an actor, so it must not
      // keep naming the removed body.
      for (Collider* c : r->colliders)
        if (c->m_placedBody == rb) c->m_placedBody = nullptr;
    }
    for (Collider* c : a->colliders)
      if (c->m_placedBody == rb) c->m_placedBody = nullptr;
    destroyActor(a);
  }
  rb->m_actor = nullptr;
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

// A collider with an actor answers from its last placement. One without walks up from its own
// object, and the nearest object with a registered body wins, through the first body registered
// there.
Rigidbody* PhysicsWorld::attachedBodyOf(const Collider* c) const {
  if (c->m_actor) return c->m_actor->kind == PhysicsActor::Kind::Static ? nullptr : c->m_placedBody;
  for (const SceneObject* o = c->gameObject(); o; o = o->parent()) {
    auto it = m_bodyByObject.find(o);
    if (it != m_bodyByObject.end()) return it->second.first;
  }
  return nullptr;
}

// Returns false and leaves both outputs untouched while the collider has no actor or no shape.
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
// Settings

void PhysicsWorld::setGravity(const glm::vec3& g) {
  m_gravity = g;
  ++m_bodyAccesses;
  m_bt->world.setGravity(bt(g));
  m_actors.each([&](PhysicsActor* a) {
    if (btRigidBody* b = a->body()) {
      // The Bullet world passes new gravity on only to bodies that are active, so sleeping ones
      // get it here. The forced wake then lets them respond to it.
      if (a->rb && a->rb->useGravity) b->setGravity(bt(g));
      b->activate(true);
    }
  });
}

// Gravity, matrix and trigger setting go back to the defaults first, so a reload also forgets
// changes made by calls. Later, a bad entry is skipped and makes the result false, while the good
// ones still take effect.
bool PhysicsWorld::loadSettings() {
  m_gravity = glm::vec3(0.0f, -9.81f, 0.0f);
  m_matrix.fill(0xffffffffu);
  ++m_matrixVersion;
  m_queriesHitTriggers = true;
  // Run on each way out, failures included, because Bullet and the bodies may still hold the
  // gravity from before the reset.
  auto apply = [this] {
    if (m_bt) setGravity(m_gravity);
  };
  const std::string file = "settings/physics.json";
  auto text = Resources::readText("settings/physics", ".json");
  if (!text) {
    Log::warning("no " + file + " under " + Resources::root() + "; physics uses its defaults");
    apply();
    return false;
  }
  nlohmann::json j;
  std::string err;
  int line = 0;
  if (!ContentJson::parse(*text, j, err, line) || !j.is_object()) {
    Log::error(file + ": not a JSON object; physics uses its defaults");
    apply();
    return false;
  }
  bool ok = true;
  if (j.contains("gravity")) {
    const nlohmann::json& g = j["gravity"];
    // Gravity past a thousand g only makes positions that overflow whatever
    // turns them into cells or pixels.
    auto sane = [&g](size_t i) { return g[i].is_number() && std::abs(g[i].get<double>()) <= 10000.0; };
    // The size is tested before any element is read, since indexing a const JSON array does not
    // check its range. The limit is inclusive: -10000 passes, while 10000.5 falls to the next
    // branch and is logged with its value.
    if (g.is_array() && g.size() == 3 && sane(0) && sane(1) && sane(2)) {
      m_gravity = glm::vec3(g[0].get<float>(), g[1].get<float>(), g[2].get<float>());
    } else if (g.is_array() && g.size() == 3 && g[0].is_number() && g[1].is_number() && g[2].is_number()) {
      Log::error(file + ": \"gravity\" " + g.dump() + " is past 10000 on an axis; keeping (0, -9.81, 0)");
      ok = false;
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
        // When both names are unknown, the message gives only the first. Pairs already applied
        // from the list stay in force.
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
