/*
 * Answers ray casts, sphere sweeps and volume overlaps against the Bullet world, one collider at a
 * time. A query gathers actors from the broadphase, sorts them and drops repeats, filters their
 * colliders by layer mask and trigger flag, then tests each shape at its own transform. Casts
 * first cut the ray down to the piece near the shape, and map the hit's fraction on that piece
 * back to a distance along the whole ray. Overlaps run Bullet's closest-point algorithms and keep
 * only whether one found contact. Instance ids settle ties and order overlaps, so results do not
 * hang on broadphase order.
 */
#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/PhysicsWorldBullet.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Layers.h"
#include "platform/scene/Resources.h"

using namespace physics_detail;

namespace {

// Records whether a closest-points test found an overlap.
class OverlapResult : public btManifoldResult {
 public:
  OverlapResult(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b)
      : btManifoldResult(a, b) {}
  // Does not call the base, which would store the point in a manifold. `depth` is a signed
  // distance: negative means penetration and exactly 0 still counts as a hit, while a gap of 0.004
  // does not.
  void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override {
    if (depth <= 0) hit = true;
  }
  bool hit = false;
};

// The inherited inverse direction, signs and m_lambda_max must be filled in before the ray test,
// as forCandidates does. `out` must be set too, since process writes through it unchecked.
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
  // With o.x = -5, d.x = 1 and a box from -1 to 1, the x axis gives a = 4 and b = 6, so the range
  // becomes [4, 6]. A start inside the box keeps t0 at 0.
  t0 = 0;
  t1 = len;
  for (int i = 0; i < 3; ++i) {
    // Parallel to this pair of planes: dividing would blow up, and the ray can only be inside if
    // its origin already lies between them.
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
  // A range of [4, 6] widens to [3.99, 6.01]. Near starts snap to exactly 0, which castClosest
  // relies on to tell a piece that begins at the true origin from a clipped one.
  ta = t0 > 0.02f ? t0 - 0.01f : 0.0f;
  tb = std::min(len, t1 + 0.01f);
  // An empty piece is refused, so a cast of length 0 finds nothing.
  return tb > ta;
}

// A ray against a box, exactly (Bullet's general convex ray test misses large
// thin boxes now and then). A ray starting inside the box does not hit it.
bool rayBox(const btBoxShape& box, const btTransform& T, const btVector3& from, const btVector3& to,
            float& fraction, btVector3& normal) {
  // Works in the box's own frame, where its faces are axis-aligned. T only rotates and moves, so a
  // fraction of the local segment is the same fraction of the world one.
  btTransform inv = T.inverse();
  btVector3 o = inv * from, e = inv * to;
  btVector3 d = e - o;
  btVector3 h = box.getHalfExtentsWithMargin();
  float t0 = 0, t1 = 1;
  int axis = -1;
  float sign = 0;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < 1e-12f) {
      if (o[i] < -h[i] || o[i] > h[i]) return false;
      continue;
    }
    float a = (-h[i] - o[i]) / d[i];
    float b = (h[i] - o[i]) / d[i];
    // Entering by the low face gives a normal towards minus. From x = -5 to 5 with h = 1, a = 0.4
    // and b = 0.6: the fraction is 0.4 and the local normal is -x.
    float s = -1;
    if (a > b) {
      std::swap(a, b);
      s = 1;
    }
    // The comparison is strict, so a ray that starts exactly on a face and heads inwards records
    // no axis there and may count as starting inside.
    if (a > t0) {
      t0 = a;
      axis = i;
      sign = s;
    }
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  if (axis < 0) return false;  // starts inside
  btVector3 n(0, 0, 0);
  n[axis] = sign;
  fraction = t0;
  normal = T.getBasis() * n;
  return true;
}

// One shape along the clipped ray; the hit's fraction and normal go in `cb`.
bool rayShape(btCollisionObject& object, const btCollisionShape& shape, const btTransform& T,
              const btTransform& from, const btTransform& to, btCollisionWorld::ClosestRayResultCallback& cb) {
  // rayBox fills in the fraction and normal but not the callback's hit object, so cb.hasHit()
  // stays false for boxes. Callers must go by the return value.
  if (shape.getShapeType() == BOX_SHAPE_PROXYTYPE)
    return rayBox(static_cast<const btBoxShape&>(shape), T, from.getOrigin(), to.getOrigin(),
                  cb.m_closestHitFraction, cb.m_hitNormalWorld);
  btCollisionWorld::rayTestSingle(from, to, &object, &shape, T, cb);
  return cb.hasHit();
}

}  // namespace

// ---------------------------------------------------------------------------
// Queries

template <class F>
void PhysicsWorld::forCandidates(const glm::vec3& from, const glm::vec3& to, float radius, F&& fn) {
  std::vector<PhysicsActor*> found;
  btVector3 f = bt(from), t = bt(to);
  btVector3 ext(radius, radius, radius);
  btVector3 d = t - f;
  float len = d.length();
  // Too short to have a usable direction: the box around the start point is tested instead.
  if (len > 1e-6f) {
    CandidateRay cb;
    cb.out = &found;
    btVector3 dir = d / len;
    for (int i = 0; i < 3; ++i) {
      cb.m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
      cb.m_signs[i] = cb.m_rayDirectionInverse[i] < 0;
    }
    // `dir` is a unit vector, so this is the length of the segment, the limit for the tree walk.
    cb.m_lambda_max = dir.dot(d);
    // The extents grow the tree's boxes by the radius, so a sweep can be walked as a ray.
    m_bt->broadphase.rayTest(f, t, cb, -ext, ext);
  } else {
    CandidateBox cb;
    cb.out = &found;
    m_bt->broadphase.aabbTest(f - ext, f + ext, cb);
  }
  // std::unique drops only neighbouring repeats, so the sort has to come first. It also fixes the
  // order in which `fn` sees the actors.
  std::sort(found.begin(), found.end(),
            [](PhysicsActor* a, PhysicsActor* b) { return a->order < b->order; });
  found.erase(std::unique(found.begin(), found.end()), found.end());
  for (PhysicsActor* a : found)
    for (Collider* c : a->colliders) fn(a, c);
}

// `out` is written only on a hit. The direction need not be unit length, and a radius of zero or
// less makes this a plain ray.
bool PhysicsWorld::castClosest(const glm::vec3& origin, const glm::vec3& direction, float radius,
                               float maxDistance, uint32_t mask, bool triggers, QueryHit& out) {
  float dl = glm::length(direction);
  // Written as negated comparisons so that NaN fails them too. An infinite maxDistance passes and
  // is cut below.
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
    // The 1e9 cap keeps the slab arithmetic finite for an infinite distance. The pad includes the
    // radius, as a sphere can touch something while its centre passes outside the world's box.
    if (actorCount() == 0 || !slab(o, d, std::min(len, 1e9f), mn - pad, mx + pad, t0, t1))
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
      if (!rayShape(*a->object, *c->m_shape, T, from, to, cb)) return;
      // The fraction covers only the clipped piece: with ta = 3.99, tb = 6.01 and a fraction of
      // 0.5 the distance is 3.99 + 0.5 * 2.02 = 5.
      h.distance = ta + cb.m_closestHitFraction * (tb - ta);
      h.point = gl(o + d * h.distance);
      h.normal = gl(cb.m_hitNormalWorld.normalized());
    } else {
      btCollisionWorld::ClosestConvexResultCallback cb(from.getOrigin(), to.getOrigin());
      btCollisionWorld::objectQuerySingle(&sphere, from, to, a->object, c->m_shape.get(), T,
                                          cb, 0);
      if (!cb.hasHit()) return;
      // Fraction 0 from the true origin: the sphere starts inside; not a hit.
      if (cb.m_closestHitFraction <= 0 && ta == 0) return;
      // For a sweep this is how far the sphere's centre travels, while h.point is the contact
      // point, so the two do not describe the same spot.
      h.distance = ta + cb.m_closestHitFraction * (tb - ta);
      h.point = gl(cb.m_hitPointWorld);
      h.normal = gl(cb.m_hitNormalWorld.normalized());
    }
    if (h.distance > maxDistance) return;
    // At equal distance the lower instance id wins, whatever order the candidates come in.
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

// Follows the same filter, clip and remap steps as castClosest with radius 0, so a change to one
// usually belongs in the other. Gives at most one hit per collider visit, nearest first.
std::vector<PhysicsWorld::QueryHit> PhysicsWorld::rayAll(const glm::vec3& origin,
                                                         const glm::vec3& direction,
                                                         float maxDistance, uint32_t mask,
                                                         bool triggers) {
  std::vector<QueryHit> hits;
  float dl = glm::length(direction);
  if (!(dl > 1e-12f) || !(maxDistance >= 0) || actorCount() == 0) return hits;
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
    if (!rayShape(*a->object, *c->m_shape, T, from, to, cb)) return;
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
  if (actorCount() == 0) return out;
  btVector3 pmn, pmx;
  probe.getAabb(at, pmn, pmx);
  std::vector<PhysicsActor*> found;
  CandidateBox cb;
  cb.out = &found;
  m_bt->broadphase.aabbTest(pmn, pmx, cb);
  std::sort(found.begin(), found.end(),
            [](PhysicsActor* a, PhysicsActor* b) { return a->order < b->order; });
  found.erase(std::unique(found.begin(), found.end()), found.end());
  // A stack object that never joins the world; Bullet's wrapper needs a collision object behind
  // the probe shape. Its user pointer is null, so actorOf gives null for it.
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
      // The broadphase box covers the whole actor, so one collider may have brought it here while
      // another is far from the probe.
      if (!TestAabbAgainstAabb2(pmn, pmx, mn, mx)) continue;
      btCollisionObjectWrapper wb(nullptr, c->m_shape.get(), a->object, T, -1,
                                  std::max(c->m_child, -1));
      btCollisionAlgorithm* algo =
          m_bt->dispatcher.findAlgorithm(&wa, &wb, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
      if (!algo) continue;
      OverlapResult res(&wa, &wb);
      algo->processCollision(&wa, &wb, m_bt->world.getDispatchInfo(), &res);
      // Both calls are needed: the destructor gives back what the algorithm holds, such as a
      // manifold it took from the dispatcher, and freeCollisionAlgorithm releases only the memory.
      algo->~btCollisionAlgorithm();
      m_bt->dispatcher.freeCollisionAlgorithm(algo);
      if (res.hit) out.push_back(c);
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [](Collider* x, Collider* y) { return x->instanceId() < y->instanceId(); });
  return out;
}
