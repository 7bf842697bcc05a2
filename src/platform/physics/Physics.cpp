/*
 * Static entry points over the one PhysicsWorld instance, which holds the state behind them.
 * Settings calls are forwarded; a query first brings the world up to date, then casts or overlaps
 * there, and casts have their results converted to the public hit structs. A reset hook registered
 * at startup loads the settings again on each engine process reset.
 */
#include "platform/physics/Physics.h"

#include <btBulletDynamicsCommon.h>

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Engine.h"

namespace {
RaycastHit toHit(const PhysicsWorld::QueryHit& q) {
  RaycastHit h;
  h.collider = q.collider;
  // Null for a static collider, so callers must check it before use.
  h.rigidbody = q.collider ? q.collider->attachedRigidbody() : nullptr;
  h.point = q.point;
  h.normal = q.normal;
  h.distance = q.distance;
  return h;
}
}  // namespace

glm::vec3 Physics::gravity() { return PhysicsWorld::instance().gravity(); }
void Physics::setGravity(const glm::vec3& g) { PhysicsWorld::instance().setGravity(g); }
bool Physics::queriesHitTriggers() { return PhysicsWorld::instance().queriesHitTriggers(); }
void Physics::setQueriesHitTriggers(bool on) { PhysicsWorld::instance().setQueriesHitTriggers(on); }

void Physics::ignoreLayerCollision(int a, int b, bool ignore) {
  // The world stores which layers do collide, the opposite sense, hence the negation here and in
  // the getter.
  PhysicsWorld::instance().setLayerCollision(a, b, !ignore);
}
bool Physics::getIgnoreLayerCollision(int a, int b) {
  return !PhysicsWorld::instance().layersCollide(a, b);
}
uint32_t Physics::getLayerCollisionMask(int layer) {
  return PhysicsWorld::instance().layerCollisionMask(layer);
}
bool Physics::loadSettings() { return PhysicsWorld::instance().loadSettings(); }
// The same pass that the ray, sphere and overlap queries run for themselves before looking.
void Physics::syncTransforms() { PhysicsWorld::instance().sync(false); }

bool Physics::raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                      float maxDistance, uint32_t layerMask, QueryTriggerInteraction triggers) {
  PhysicsWorld& w = PhysicsWorld::instance();
  w.sync(false);
  PhysicsWorld::QueryHit q;
  // Radius 0 makes the shared sphere cast a plain ray. On a miss the caller's hit is left as it
  // was.
  if (!w.castClosest(origin, direction, 0.0f, maxDistance, layerMask, w.useTriggers(triggers), q))
    return false;
  hit = toHit(q);
  return true;
}

bool Physics::raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                      uint32_t layerMask, QueryTriggerInteraction triggers) {
  RaycastHit h;
  return raycast(origin, direction, h, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::raycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                            float maxDistance, uint32_t layerMask,
                                            QueryTriggerInteraction triggers) {
  PhysicsWorld& w = PhysicsWorld::instance();
  w.sync(false);
  std::vector<RaycastHit> out;
  for (auto& q : w.rayAll(origin, direction, maxDistance, layerMask, w.useTriggers(triggers)))
    out.push_back(toHit(q));
  return out;
}

bool Physics::sphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                         RaycastHit& hit, float maxDistance, uint32_t layerMask,
                         QueryTriggerInteraction triggers) {
  PhysicsWorld& w = PhysicsWorld::instance();
  w.sync(false);
  PhysicsWorld::QueryHit q;
  if (!w.castClosest(origin, direction, radius, maxDistance, layerMask, w.useTriggers(triggers), q))
    return false;
  hit = toHit(q);
  return true;
}

bool Physics::linecast(const glm::vec3& start, const glm::vec3& end, RaycastHit& hit,
                       uint32_t layerMask, QueryTriggerInteraction triggers) {
  glm::vec3 d = end - start;
  float len = glm::length(d);
  // Equal end points have no direction, and dividing by the zero length would give NaN. Otherwise
  // (0, 0, 0) to (0, 3, 4) becomes direction (0, 0.6, 0.8) with a reach of 5.
  if (len <= 0) return false;
  return raycast(start, d / len, hit, len, layerMask, triggers);
}

bool Physics::linecast(const glm::vec3& start, const glm::vec3& end, uint32_t layerMask,
                       QueryTriggerInteraction triggers) {
  RaycastHit h;
  return linecast(start, end, h, layerMask, triggers);
}

std::vector<Collider*> Physics::overlapSphere(const glm::vec3& center, float radius,
                                              uint32_t layerMask,
                                              QueryTriggerInteraction triggers) {
  PhysicsWorld& w = PhysicsWorld::instance();
  w.sync(false);
  // The probe lives on the stack for this one call. A zero or negative radius becomes a tiny
  // sphere, which acts nearly as a point test.
  btSphereShape probe(std::max(radius, 1e-6f));
  btTransform at(btQuaternion::getIdentity(), btVector3(center.x, center.y, center.z));
  return w.overlap(probe, at, layerMask, w.useTriggers(triggers));
}

std::vector<Collider*> Physics::overlapBox(const glm::vec3& center, const glm::vec3& halfExtents,
                                           const glm::quat& orientation, uint32_t layerMask,
                                           QueryTriggerInteraction triggers) {
  PhysicsWorld& w = PhysicsWorld::instance();
  w.sync(false);
  glm::vec3 h = glm::max(glm::abs(halfExtents), glm::vec3(1e-6f));
  btBoxShape probe(btVector3(h.x, h.y, h.z));
  // The margin lies inside the box, so it must stay below the thinnest half extent: 0.02 gives
  // 0.01, while 0.08 and above give the cap of 0.04.
  probe.setMargin(std::min(0.04f, std::min({h.x, h.y, h.z}) * 0.5f));
  glm::quat q = glm::normalize(orientation);
  // Bullet takes x, y, z, w, whereas glm's own constructor puts w first.
  btTransform at(btQuaternion(q.x, q.y, q.z, q.w), btVector3(center.x, center.y, center.z));
  return w.overlap(probe, at, layerMask, w.useTriggers(triggers));
}

bool Physics::particleSweep(const glm::vec3& from, const glm::vec3& to, float radius,
                            uint32_t layerMask, std::vector<ParticleHit>& out, int particle) {
  PhysicsWorld& w = PhysicsWorld::instance();
  w.syncOncePerFrame();
  glm::vec3 d = to - from;
  float len = glm::length(d);
  // Written as a negated test so that a NaN length is turned away too, along with moves too short
  // to give a direction.
  if (!(len > 1e-7f)) return false;
  PhysicsWorld::QueryHit q;
  // Passes false for triggers outright, so queriesHitTriggers has no say here. A miss adds nothing
  // to the list.
  if (!w.castClosest(from, d / len, radius, len, layerMask, false, q)) return false;
  ParticleHit h;
  h.particle = particle;
  h.collider = q.collider;
  h.rigidbody = q.collider->attachedRigidbody();
  h.gameObject = q.collider->gameObject();
  // Measured along the path instead of taken from q.point, since the particle's centre is wanted.
  // A move from the origin to (0, 0, 4) stopped at distance 1 gives (0, 0, 1) and fraction 0.25.
  h.point = from + d / len * q.distance;
  h.normal = q.normal;
  h.fraction = q.distance / len;
  // Appended without clearing, so one list can gather the hits of many particles, told apart by
  // their index.
  out.push_back(h);
  return true;
}

namespace {
// Gravity and the collision matrix as the content root's settings say; the
// engine's own reset has put the root and the layer names back before this runs.
const bool g_resetRegistered = [] {
  // Runs during static initialisation; the bool exists only to make that happen. The result of
  // loadSettings is dropped.
  Engine::addProcessReset([] { Physics::loadSettings(); });
  return true;
}();
}  // namespace
