#pragma once
#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/base/Ref.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/scene/EngineSystem.h"

class Collider;
class ConfigurableJoint;
class PhysicsActor;
class Rigidbody;
class SceneObject;
class Transform;
class ActorPool;
class btCollisionObject;
struct btBroadphasePair;
class btCollisionShape;
class btConvexShape;
class btRigidBody;
class btTransform;

// The Bullet world behind the physics components (internal to physics: game
// code uses Rigidbody, the colliders, ConfigurableJoint and Physics). Its
// definitions are split by concern (see PhysicsWorldBullet.h for the map).
//
// Frame: each fixedStep brings Bullet up to date with the components and
// transforms, steps it once by the fixed step, writes dynamic poses back to
// the transforms and sends contact and trigger reports. lateFrame ends the
// pairs of colliders that left the world during the frame.
//
// Contact pairs: two colliders touch when a point of their manifold is
// within 1 cm (or took an impulse); a trigger pair when the shapes overlap.
// Begin and end come from comparing each step's pairs with the last step's.
// A collider leaves the world when it is disabled or destroyed, its object
// is deactivated, or its object (or a parent) is destroyed; its pairs then
// end with an exit at the next report point (after the next step, or at the
// end of the frame, before end-of-frame destruction), sent to both sides
// while they still exist. A side destroyed immediately receives nothing,
// and a survivor is not told about a partner that no longer exists.
class PhysicsWorld : public EngineSystem {
 public:
  static PhysicsWorld& instance();
  // Null until something used physics.
  static PhysicsWorld* existing();

  int order() const override { return -10; }
  void fixedStep(float dt) override;
  void lateFrame() override;
  void sceneCleared() override;

  // Component plumbing.
  void addCollider(Collider* c);
  void removeCollider(Collider* c, bool tearingDown);
  void addBody(Rigidbody* rb);
  void removeBody(Rigidbody* rb, bool tearingDown);
  void addJoint(ConfigurableJoint* j);
  void removeJoint(ConfigurableJoint* j);
  // The Bullet body of `rb` after bringing its settings up to date; null
  // when it has none (inactive).
  btRigidBody* bodyOf(Rigidbody* rb);
  void applyBodySettings(Rigidbody* rb);
  void requestMove(Rigidbody* rb, const glm::vec3* pos, const glm::quat* rot);
  Rigidbody* attachedBodyOf(const Collider* c) const;
  bool colliderBounds(const Collider* c, glm::vec3& mn, glm::vec3& mx) const;

  // Brings Bullet up to date with components and transforms. A full sync
  // (before each step) also looks for reparented or doomed colliders and
  // applies body settings and joints.
  void sync(bool full);
  void syncJointsNow();
  void syncOncePerFrame();

  // Settings.
  glm::vec3 gravity() const { return m_gravity; }
  void setGravity(const glm::vec3& g);
  bool queriesHitTriggers() const { return m_queriesHitTriggers; }
  void setQueriesHitTriggers(bool on) { m_queriesHitTriggers = on; }
  void setLayerCollision(int a, int b, bool collide);
  bool layersCollide(int a, int b) const;
  uint32_t layerCollisionMask(int layer) const;
  bool loadSettings();

  // Queries (see Physics.h).
  struct QueryHit {
    Collider* collider = nullptr;
    glm::vec3 point{0.0f}, normal{0.0f};
    float distance = 0.0f;
  };
  bool castClosest(const glm::vec3& origin, const glm::vec3& dir, float radius, float maxDistance,
                   uint32_t mask, bool triggers, QueryHit& out);
  std::vector<QueryHit> rayAll(const glm::vec3& origin, const glm::vec3& dir, float maxDistance,
                               uint32_t mask, bool triggers);
  std::vector<Collider*> overlap(const btConvexShape& probe, const btTransform& at, uint32_t mask,
                                 bool triggers);
  bool useTriggers(QueryTriggerInteraction q) const {
    return q == QueryTriggerInteraction::Collide ||
           (q == QueryTriggerInteraction::UseGlobal && m_queriesHitTriggers);
  }

  // Bullet-side callbacks.
  bool pairAllowed(const PhysicsActor* a, const PhysicsActor* b, bool checkLayers) const;
  bool collidersMayTouch(const Collider* a, const Collider* b) const;
  // A pair with no dynamic side (a trigger on a kinematic or static body)
  // whose last test saw both sides as they are now: the narrow phase would
  // find what it found then, and no solver reads it. Stamps the pair when it
  // is to be tested.
  bool keepsLastTest(btBroadphasePair& pair, PhysicsActor* a, PhysicsActor* b);
  void manifoldChanged(PhysicsActor* a, PhysicsActor* b) {
    if (a) touch(a);
    if (b) touch(b);
  }

  // Counters for tests and benchmarks.
  size_t actorCount() const { return m_actors.live(); }
  size_t bodiesInWorld() const { return m_bodiesInWorld; }

  // What content may make the physics carry: rigid bodies in one scene, and
  // overlapping pairs (thousands of bodies heaped at one point pair each
  // with each: gigabytes of pairs and manifolds). Past either, more is
  // refused with one log line: a body stays out of the world, a new pair is
  // not made. Tests lower them.
  struct Limits {
    size_t bodies = 4000;
    int pairs = 100000;
  };
  const Limits& limits() const { return m_limits; }
  void setLimits(const Limits& l) { m_limits = l; }

 private:
  PhysicsWorld();
  struct Bullet;
  struct PairKey {
    int32_t a, b;  // collider instance ids, a < b
    bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
    bool operator==(const PairKey& o) const = default;
    uint64_t packed() const { return (uint64_t(uint32_t(a)) << 32) | uint32_t(b); }
  };
  struct PairState {
    Ref<Collider> a, b;
    Ref<Rigidbody> bodyA, bodyB;
    bool trigger = false;
    int64_t step = -1;    // the last step that saw the pair touching
    size_t report = 0;    // that step's report of the pair (SIZE_MAX: resting)
    // The actors last seen carrying the pair (nulled when one goes), so a
    // pair between two quiet actors is carried on without looking it up.
    // Slots stay readable after their actor goes; the order tells whether
    // the slot still holds the same actor.
    PhysicsActor* actA = nullptr;
    PhysicsActor* actB = nullptr;
    int orderA = -1, orderB = -1;
    bool sameActors() const;
  };
  struct Report;
  // The Exit report of a pair that has ended (velocities left at zero).
  static Report exitReport(const PairState& st);

  void resetBullet();
  PhysicsActor* newActor(int kind);
  void destroyActor(PhysicsActor* a);
  // Sets the body a trigger actor rides on, keeping the body's rider list.
  void setRidden(PhysicsActor* trigger, Rigidbody* rb);
  void detachCollider(Collider* c, bool rebuildNow);
  void place();
  void detectChanges();
  void foldLayers(PhysicsActor* a);
  void rebuildShape(PhysicsActor* a);
  bool ensureColliderShape(Collider* c, bool onBody);
  void addToWorld(PhysicsActor* a);
  void removeFromWorld(PhysicsActor* a);
  void applySettings(PhysicsActor* a, bool force);
  void syncPoses();
  void syncToldPoses();
  void notePose(PhysicsActor* a);
  void syncPose(PhysicsActor* a);
  void syncJoints();
  void buildJoint(ConfigurableJoint* j);
  void dropJoint(ConfigurableJoint* j);
  void dropJointsOf(PhysicsActor* a);
  void writeBack();
  void collectReports(std::vector<Report>& out);
  void endVanishedPairs(std::vector<Report>& out);
  void deliver(std::vector<Report>& reports);
  void colliderTransform(const PhysicsActor* a, const Collider* c, btTransform& out) const;
  void relativePose(const Collider* c, const SceneObject* bodyObject, glm::vec3& pos,
                    glm::quat& rot) const;
  void staticPose(const Collider* c, glm::vec3& pos, glm::quat& rot) const;
  uint32_t layerBit(const Collider* c) const;
  template <class F>
  void forCandidates(const glm::vec3& from, const glm::vec3& to, float radius, F&& fn);

  // In registration (actor: creation) order with O(1) removal: a removed
  // entry is nulled and the list closed up once half of it is gaps. Each
  // member knows its place (listIndex).
  template <class T>
  struct OrderedList {
    std::vector<T*> items;
    size_t dead = 0;
    size_t live() const { return items.size() - dead; }
    void add(T* x) {
      if (dead > 16 && dead * 2 > items.size()) compact();
      listIndex(x) = items.size();
      items.push_back(x);
    }
    void remove(T* x) {
      items[listIndex(x)] = nullptr;
      ++dead;
    }
    void compact() {
      std::erase(items, nullptr);
      dead = 0;
      for (size_t i = 0; i < items.size(); ++i) listIndex(items[i]) = i;
    }
    void clear() {
      items.clear();
      dead = 0;
    }
    template <class F>
    void each(F&& f) const {
      for (size_t i = 0; i < items.size(); ++i)
        if (T* x = items[i]) f(x);
    }
  };
  static size_t& listIndex(PhysicsActor* a);
  static size_t& listIndex(Collider* c);
  static size_t& listIndex(Rigidbody* rb);

  std::unique_ptr<Bullet> m_bt;
  std::unique_ptr<ActorPool> m_pool;
  OrderedList<PhysicsActor> m_actors;
  OrderedList<Collider> m_colliders;
  OrderedList<Rigidbody> m_bodies;
  std::vector<ConfigurableJoint*> m_joints;
  // The first registered body of each object, and how many it has.
  struct ObjectBodies {
    Rigidbody* first = nullptr;
    int count = 0;
  };
  std::unordered_map<const SceneObject*, ObjectBodies> m_bodyByObject;
  bool m_placementDirty = false;
  Limits m_limits;
  size_t m_bodiesInWorld = 0;   // rigid bodies added to Bullet
  bool m_bodyBudgetWarned = false;  // once per scene
  // SceneObject::hierarchyChangeCount() when placement last ran and when the
  // vanished pairs were last looked for; with it unchanged (and no collider
  // detached since), neither walk can find anything.
  uint64_t m_hierarchyPlaced = ~0ull;
  uint64_t m_hierarchyVanishSeen = ~0ull;
  bool m_detachedSinceVanish = false;
  // Actor epochs come from here, so an epoch names one actor state.
  uint64_t m_epochs = 0;
  void touch(PhysicsActor* a);
  // Layer bits as last folded into the actors, and whether any layer or the
  // collision matrix changed since the last contact report.
  uint64_t m_matrixVersion = 0, m_matrixSeen = ~0ull;
  bool m_layersChanged = true;
  uint64_t m_layerWritesSeen = ~0ull;  // SceneObject::Layer::writeCount() at the last poll
  // Body and collider settings count their writes (PhysicsSettings): the
  // colliders are polled only after one, the bodies before the next step.
  uint64_t m_settingWritesSeen = ~0ull;
  bool m_pollColliders = true, m_pollBodies = true;
  // The pre-step body walk found every body asleep and at rest; with the
  // world asleep since, no epoch stamped (m_epochs as then) and no body
  // handed out (bodyOf, gravity), a walk now would find the same.
  bool m_bodiesSteady = false;
  uint64_t m_bodiesSteadyEpoch = 0;
  uint64_t m_bodyAccesses = 0, m_bodyAccessesSeen = 0;
  // Colliders whose shape key is polled whatever was written (mesh lists).
  std::vector<Collider*> m_polledColliders;
  // Whether no actor was awake after this step and after the last report
  // step, and m_epochs then: a step with all three steady leaves every
  // manifold as it was, so its report is the last one's (none).
  bool m_allAsleep = false, m_allAsleepBefore = false;
  uint64_t m_epochsReported = ~0ull;
  // Whether something other than a transform (a rebuilt or added actor)
  // needs the pose walk over every actor; without it, the walk looks only
  // at the actors noted since the last one: those of watched transforms that
  // changed (Transform::watchedChanges) and of move requests. The rest would
  // find their versions unchanged.
  bool m_posesDirty = true;
  // Whether some actor may have its shapeDirty set (the rebuild walk's gate).
  bool m_shapesDirty = true;
  void dirtyShape(PhysicsActor* a);
  std::vector<PhysicsActor*> m_toldPoses;
  // Who watches each watched transform (by its slot, less one).
  // One inline, the rest on the heap: nearly every watched transform has one
  // collider or one body, and a heap block per object would scatter the
  // Bullet bodies allocated beside them.
  template <class T>
  struct Few {
    T* first = nullptr;
    std::vector<T*> rest;
    void add(T* x) {
      if (!first)
        first = x;
      else
        rest.push_back(x);
    }
    void remove(T* x) {
      if (first != x) {
        std::erase(rest, x);
      } else if (rest.empty()) {
        first = nullptr;
      } else {
        first = rest.front();
        rest.erase(rest.begin());
      }
    }
    bool empty() const { return !first; }
    template <class F>
    void each(F&& f) const {
      if (first) f(first);
      for (T* x : rest) f(x);
    }
  };
  struct Watchers {
    Few<Collider> colliders;
    Few<Rigidbody> bodies;
  };
  std::vector<Watchers> m_watchers;
  std::vector<uint32_t> m_freeWatchSlots;
  Watchers& watchersOf(Transform& t);
  void releaseWatchers(Transform& t);
  void takeWatchedChanges();
  bool m_inStep = false;
  int m_seq = 0;
  int64_t m_particleSyncFrame = -1;
  int64_t m_nearStep = 0;  // steps taken, for the narrow phase's stamps
  bool nearUnchanged(PhysicsActor* a, int64_t since);
  // Told, not polled: dynamic bodies Bullet found awake in the step (from
  // their motion states), actors with a move waiting for writeBack, and the
  // count of actors in the world that never sleep.
  std::vector<PhysicsActor*> m_awakeAfterStep;
  std::vector<PhysicsActor*> m_movedActors;
  size_t m_neverSleeping = 0;
  // Touching pairs of the last step, in the order they began.
  std::vector<std::pair<PairKey, PairState>> m_pairs;
  std::unordered_map<uint64_t, size_t> m_pairIndex;
  int64_t m_reportStep = 0;
  const std::pair<PairKey, PairState>* findPair(const PairKey& k) const;
  void setPairs(std::vector<std::pair<PairKey, PairState>> pairs);

  glm::vec3 m_gravity{0.0f, -9.81f, 0.0f};
  bool m_queriesHitTriggers = true;
  std::array<uint32_t, 32> m_matrix;
};
