/*
 * Checks what rays, sphere casts, linecasts and overlaps report, and that they see the scene as it
 * is at the moment of the call. The first tests place boxes with known faces and compare hits and
 * distances with simple arithmetic. The later ones change a transform, a field, a layer or an
 * enabled flag and query again without running a frame, so the query itself must bring the physics
 * world up to date. Those tests usually also look at the old place, since a collider left behind
 * there would be just as wrong as one missing from the new place.
 */
#include <algorithm>

#include "PhysicsTestKit.h"

namespace {

using PhysicsQueryTest = PhysicsFixture;

uint32_t mask(std::initializer_list<const char*> names) { return Layers::getMask(names); }

// Two boxes on one line: an enemy at z = 5 and a wall on "ground" at z = 10.
class PhysicsRayLineTest : public PhysicsFixture {
 protected:
  // Seen from the origin along +z, the enemy's faces are at 4.5 and 5.5 and the wall's at 9.5 and
  // 10.5. The distances in the tests below come from these four numbers.
  void SetUp() override {
    PhysicsFixture::SetUp();
    enemy = staticBox("enemy", {0, 0, 5}, {1, 1, 1}, "enemy");
    wall = staticBox("wall", {0, 0, 10}, {4, 4, 1}, "ground");
  }
  SceneObject* enemy = nullptr;
  SceneObject* wall = nullptr;
};

TEST_F(PhysicsRayLineTest, RaycastWithAMaskIgnoresOtherLayers) {
  RaycastHit hit;
  // The enemy stands in front of the wall, so reaching the wall at 10 - 0.5 = 9.5 shows that the
  // mask skips the nearer box instead of ending the ray there.
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit, 100, mask({"ground"})));
  EXPECT_EQ(hit.gameObject(), wall);
  EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
  EXPECT_NEAR(hit.point.z, 9.5f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
  // A static box has no Rigidbody, so the hit reports null here while its gameObject is set.
  EXPECT_EQ(hit.rigidbody, nullptr);
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit, 100, mask({"enemy", "ground"})));
  EXPECT_EQ(hit.gameObject(), enemy);
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit, 100, mask({"debris"})));
  // The enemy's face is at 4.5: a limit of 4.4 ends just before it, and 4.6 just after.
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 4.4f)) << "too short";
  EXPECT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 2}, 4.6f)) << "directions need not be unit length";
}

TEST_F(PhysicsRayLineTest, RaycastAllIsSortedByDistance) {
  // Coming from z = 20 the ray meets the back faces: the wall at 20 - 10.5 = 9.5, then the enemy
  // at 20 - 5.5 = 14.5. The enemy was created first, so creation order would give the wrong list.
  auto hits = Physics::raycastAll({0, 0, 20}, {0, 0, -1}, 100);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].gameObject(), wall);
  EXPECT_NEAR(hits[0].distance, 9.5f, 1e-3f);
  EXPECT_EQ(hits[1].gameObject(), enemy);
  EXPECT_NEAR(hits[1].distance, 14.5f, 1e-3f);
  EXPECT_EQ(Physics::raycastAll({0, 0, 20}, {0, 0, -1}, 100, mask({"enemy"})).size(), 1u);
}

TEST_F(PhysicsRayLineTest, LinecastSeesOnlyWhatLiesBetween) {
  RaycastHit hit;
  // The segment ends at z = 4, short of the face at 4.5, though an endless ray the same way would
  // hit.
  EXPECT_FALSE(Physics::linecast({0, 0, 0}, {0, 0, 4}));
  ASSERT_TRUE(Physics::linecast({0, 0, 0}, {0, 0, 6}, hit));
  EXPECT_EQ(hit.gameObject(), enemy);
  EXPECT_FALSE(Physics::linecast({0, 0, 0}, {0, 0, 20}, mask({"debris"})));
}

TEST_F(PhysicsRayLineTest, EndlessRaysStayPrecise) {
  RaycastHit hit;
  // The hit is 5004.5 away, where neighbouring floats are about 0.0005 apart. The 0.001 tolerance
  // leaves little room, so an unlimited ray must not lose accuracy through its length.
  ASSERT_TRUE(Physics::raycast({0, 0, -5000}, {0, 0, 1}, hit, Physics::kInfinity, mask({"enemy"})));
  EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 1, 0}, hit)) << "nothing above";
}

TEST_F(PhysicsQueryTest, RaysStartingInsideAColliderDoNotHitIt) {
  // The box reaches from -1 to 1 on each axis, so the ray starts inside and leaves through the
  // face at z = 1. That exit doesn't count as a hit either.
  staticBox("box", {0, 0, 0}, {2, 2, 2});
  SceneObject* far = staticBox("far", {0, 0, 5}, {1, 1, 1});
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.gameObject(), far);
}

TEST_F(PhysicsQueryTest, SphereCastHitsWhatAThinRayMisses) {
  // The post spans x 0.3 to 0.5, out of reach of a ray at x = 0 but within the sphere's radius of
  // 0.5.
  SceneObject* post = staticBox("post", {0.4f, 0, 6}, {0.2f, 0.2f, 0.2f}, "enemy");
  RaycastHit hit;
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit, 20));
  ASSERT_TRUE(Physics::sphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit, 20));
  EXPECT_EQ(hit.gameObject(), post);
  // The sphere meets the post's near edge (x 0.3, z 5.9): 0.3 off its path,
  // radius 0.5. (Box edges are rounded by Bullet's 1 cm margin.)
  EXPECT_NEAR(hit.distance, 5.9f - std::sqrt(0.5f * 0.5f - 0.3f * 0.3f), 0.01f);
  EXPECT_NEAR(hit.point.z, 5.9f, 0.01f);
  EXPECT_NEAR(hit.point.x, 0.3f, 0.01f);
  EXPECT_FALSE(Physics::sphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit, 20, mask({"ground"})));
  // Distance is how far the centre travels, 5.9 - 0.4 = 5.5 here, so a limit of 5 stops before
  // contact.
  EXPECT_FALSE(Physics::sphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit, 5.0f)) << "too short";
}

TEST_F(PhysicsQueryTest, SphereCastIgnoresWhatItStartsIn) {
  staticBox("around", {0, 0, 0}, {1, 1, 1});
  SceneObject* ahead = staticBox("ahead", {0, 0, 4}, {1, 1, 1});
  RaycastHit hit;
  // The sphere of radius 0.1 lies wholly inside "around", whose faces are at 0.5. It must pass out
  // through them and go on to the face at 3.5.
  ASSERT_TRUE(Physics::sphereCast({0, 0, 0}, 0.1f, {0, 0, 1}, hit, 10));
  EXPECT_EQ(hit.gameObject(), ahead);
}

TEST_F(PhysicsQueryTest, TriggersAreSeenOnlyWhenAsked) {
  SceneObject* zone = staticBox("zone", {0, 0, 3}, {2, 2, 1});
  zone->getComponent<BoxCollider>()->isTrigger = true;
  SceneObject* wall = staticBox("wall", {0, 0, 6}, {2, 2, 1});
  RaycastHit hit;
  // An explicit interaction argument decides for this one call. The calls further down leave it
  // out and follow the global flag instead.
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit, 20, Physics::kAllLayers,
                               QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.gameObject(), wall);
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit, 20, Physics::kAllLayers,
                               QueryTriggerInteraction::Collide));
  EXPECT_EQ(hit.gameObject(), zone);
  Physics::setQueriesHitTriggers(false);
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit, 20));
  EXPECT_EQ(hit.gameObject(), wall);
  // The flag is global to Physics, so the same ray finds the zone again once it is turned back on.
  Physics::setQueriesHitTriggers(true);
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit, 20));
  EXPECT_EQ(hit.gameObject(), zone);
  EXPECT_EQ(
      Physics::overlapSphere({0, 0, 3}, 0.5f, Physics::kAllLayers, QueryTriggerInteraction::Ignore)
          .size(),
      0u);
}

TEST_F(PhysicsQueryTest, MovingAKinematicBodysTransformIsSeenByTheNextRaycast) {
  SceneObject* platform = dynamicBox("platform", {0, 0, 0}, {2, 0.5f, 2});
  platform->getComponent<Rigidbody>()->isKinematic = true;
  // The platform is in the world at its old place before it moves. No frame runs after the move
  // below, so the raycasts alone must carry the new pose across.
  frames(2);
  EXPECT_TRUE(Physics::raycast({0, 5, 0}, {0, -1, 0}));
  platform->transform().setPosition({10, 0, 0});
  RaycastHit hit;
  EXPECT_FALSE(Physics::raycast({0, 5, 0}, {0, -1, 0}));
  ASSERT_TRUE(Physics::raycast({10, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.gameObject(), platform);
  EXPECT_EQ(hit.rigidbody, platform->getComponent<Rigidbody>());
  // The platform is 0.5 high, so its top is at 0.25 and the ray from y = 5 travels 4.75.
  EXPECT_NEAR(hit.distance, 4.75f, 1e-3f);
}

TEST_F(PhysicsQueryTest, StaticCollidersFollowTheirParentsMoves) {
  SceneObject* house = SceneObject::create("house");
  SceneObject* roof = staticBox("roof", {0, 3, 0}, {2, 0.2f, 2});
  roof->setParent(house);
  frames(1);
  house->transform().setPosition({0, 0, 20});  // the roof's own transform is untouched
  EXPECT_FALSE(Physics::raycast({0, 10, 0}, {0, -1, 0}));
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast({0, 10, 20}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.gameObject(), roof);
  // Doubling y moves the roof's centre from 3 to 6 and its half height from 0.1 to 0.2, which puts
  // the top at 6.2.
  house->transform().setLocalScale({1, 2, 1});
  ASSERT_TRUE(Physics::raycast({0, 10, 20}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.point.y, 6.2f, 1e-3f) << "scaled with the parent";
}

TEST_F(PhysicsQueryTest, DisabledCollidersAreNotHit) {
  SceneObject* o = staticBox("o", {0, 0, 3}, {1, 1, 1});
  EXPECT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}));
  // Disabling the collider and deactivating the whole object are separate ways out of the world.
  // Both must work without a frame in between, and enabling must bring the collider back.
  o->getComponent<BoxCollider>()->setEnabled(false);
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}));
  o->getComponent<BoxCollider>()->setEnabled(true);
  EXPECT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}));
  o->setActive(false);
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}));
}

TEST_F(PhysicsQueryTest, SettingsWrittenDirectlyApplyBeforeTheNextQuery) {
  SceneObject* o = staticBox("o", {0, 0, 5}, {1, 1, 1});
  auto* box = o->getComponent<BoxCollider>();
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
  // Depth 3 brings the near face to 5 - 1.5 = 3.5. The centre offset of -1 below then shifts it to
  // 2.5, so both fields have to be applied together.
  box->size = {1, 1, 3};
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 3.5f, 1e-4f);
  box->center = {0, 0, -1};
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);
  o->layer = layer("enemy");
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit, 10, mask({"ground"})));
  box->isTrigger = true;
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit, 10, Physics::kAllLayers,
                                QueryTriggerInteraction::Ignore));
}

TEST_F(PhysicsQueryTest, ShapesAnswerRaysWhereTheyAre) {
  struct Case {
    const char* what;
    std::function<void(SceneObject*)> add;
    float expected;  // distance from (0, 0, -10) along +z
  };
  // Expected values are 10 plus the z of the surface that faces the ray. The sphere of radius 2
  // begins at z = -2, giving 8; the one centred at 3 with radius 1 begins at z = 2, giving 12.
  const Case cases[] = {
      {"sphere", [](SceneObject* o) { o->addComponent<SphereCollider>()->radius = 2; }, 8.0f},
      {"sphere with centre",
       [](SceneObject* o) {
         auto* s = o->addComponent<SphereCollider>();
         s->radius = 1;
         s->center = {0, 0, 3};
       },
       12.0f},
      {"capsule along z",
       [](SceneObject* o) {
         auto* c = o->addComponent<CapsuleCollider>();
         c->radius = 0.5f;
         // Height counts the rounded ends: 4 along z reaches from -2 to 2, so the ray stops at 8.
         // Were the caps added on top, it would stop at 7.5.
         c->height = 4;
         c->direction = 2;
       },
       8.0f},
      {"capsule along y",
       [](SceneObject* o) {
         // The direction keeps its default here, and only the radius of 0.5 lies along the ray.
         auto* c = o->addComponent<CapsuleCollider>();
         c->radius = 0.5f;
         c->height = 4;
       },
       9.5f},
      {"mesh cube", [](SceneObject* o) { o->addComponent<MeshCollider>()->shape = "cube"; }, 9.5f},
      {"mesh triangles",
       [](SceneObject* o) {
         // The triangle lies in the plane z = 1, and the ray at x = 0, y = 0 passes through its
         // inside, 11 from the start.
         o->addComponent<MeshCollider>()->setMesh({{-1, -1, 1}, {1, -1, 1}, {0, 1, 1}}, {0, 1, 2});
       },
       11.0f},
      {"convex mesh",
       [](SceneObject* o) {
         auto* m = o->addComponent<MeshCollider>();
         m->shape = "sphere";
         m->convex = true;
       },
       9.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the shape of the previous case would still be there and could answer the ray
    // first.
    Engine::instance().clear();
    SceneObject* o = SceneObject::create("shape");
    c.add(o);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 0, -10}, {0, 0, 1}, hit));
    // The tolerance is wider than elsewhere because the mesh sphere is made of flat faces and only
    // approximates its radius.
    EXPECT_NEAR(hit.distance, c.expected, 0.02f);
  }
}

TEST_F(PhysicsQueryTest, MeshGroundHoldsBodies) {
  SceneObject* floor = SceneObject::create("floor");
  floor->addComponent<MeshCollider>()->shape = "plane";
  SceneObject* box = dynamicBox("box", {1, 2, 1});
  SceneObject* b = ball("ball", {-2, 2, -2});
  // Both bodies start at y = 2 and fall 1.5, which takes about 0.55 seconds, so the rest of the
  // time is for settling. They must stay on a surface without thickness.
  seconds(3);
  EXPECT_NEAR(box->transform().position().y, 0.5f, 0.03f);
  EXPECT_NEAR(b->transform().position().y, 0.5f, 0.03f);
}

TEST_F(PhysicsQueryTest, OverlapsFindTouchingColliders) {
  SceneObject* a = staticBox("a", {0, 0, 0}, {1, 1, 1}, "enemy");
  SceneObject* b = staticBox("b", {3, 0, 0}, {1, 1, 1}, "debris");
  SceneObject* c = ball("c", {0, 0, 3}, 0.5f);
  c->getComponent<Rigidbody>()->isKinematic = true;
  // Names are compared as ordered lists, so the overlaps must return their colliders in this order
  // and not merely contain them.
  auto names = [](const std::vector<Collider*>& v) {
    std::vector<std::string> out;
    for (Collider* x : v) out.push_back(x->gameObject()->name);
    return out;
  };
  // Seen from x = 1.5, the faces of a and b at 0.5 and 2.5 are both exactly 1 away. Radius 1.1
  // touches both boxes and 0.9 neither.
  EXPECT_EQ(names(Physics::overlapSphere({1.5f, 0, 0}, 1.1f)),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(names(Physics::overlapSphere({1.5f, 0, 0}, 0.9f)), (std::vector<std::string>{}));
  EXPECT_EQ(names(Physics::overlapSphere({1.5f, 0, 0}, 1.1f, mask({"debris"}))),
            (std::vector<std::string>{"b"}));
  // The second argument is half extents: z runs from 0.3 to 2.7, reaching a up to 0.5 and c from
  // 2.5. Read as full sizes it would span 0.9 to 2.1 and touch nothing.
  EXPECT_EQ(names(Physics::overlapBox({0, 0, 1.5f}, {0.2f, 0.2f, 1.2f})),
            (std::vector<std::string>{"a", "c"}));
  // Turned 90° the long box no longer reaches along z.
  glm::quat turn = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  EXPECT_EQ(names(Physics::overlapBox({0, 0, 1.5f}, {0.2f, 0.2f, 1.2f}, turn)),
            (std::vector<std::string>{}));
  (void)a;
  (void)b;
}

TEST_F(PhysicsQueryTest, QueriesOnAnEmptyWorldFindNothing) {
  RaycastHit hit;
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_FALSE(Physics::sphereCast({0, 0, 0}, 1, {0, 0, 1}, hit));
  EXPECT_TRUE(Physics::raycastAll({0, 0, 0}, {0, 0, 1}).empty());
  EXPECT_TRUE(Physics::overlapSphere({0, 0, 0}, 10).empty());
  // With a box now in the ray's path, the last two misses come from the zero direction and the
  // negative length, not from an empty world.
  staticBox("x", {0, 0, 5}, {1, 1, 1});
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 0}, hit)) << "no direction, no hit";
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit, -1.0f));
}

}  // namespace

// A query that finds nothing changed lets the next ones skip their pose
// walk; each kind of move made after such a query must still be seen.
TEST_F(PhysicsQueryTest, EveryMoveAfterAnIdleQueryIsSeenByTheNext) {
  struct Case {
    const char* what;
    std::function<void(SceneObject* holder, SceneObject* target)> move;
    glm::vec3 rayFrom;  // straight down from here hits the target after the move
  };
  // The target starts at (3, 0, 0). Turning the holder by 90 degrees about z carries it to (0, 3,
  // 0), under a ray at x = 0. None of the moves leaves it under x = 3, z = 0, which the last check
  // relies on.
  const Case cases[] = {
      {"own position", [](SceneObject*, SceneObject* t) { t->transform().setPosition({8, 0, 0}); },
       {8, 10, 0}},
      {"parent position",
       [](SceneObject* h, SceneObject*) { h->transform().setPosition({0, 0, 8}); }, {3, 10, 8}},
      {"parent rotation",
       [](SceneObject* h, SceneObject*) { h->transform().setEulerAngles({0, 0, 90}); },
       {0, 10, 0}},
      {"centre", [](SceneObject*, SceneObject* t) { t->getComponent<BoxCollider>()->center = {0, 0, -6}; },
       {3, 10, -6}},
  };
  for (bool onBody : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (onBody ? ", kinematic compound child" : ", static"));
      Engine::instance().clear();
      SceneObject* holder = SceneObject::create("holder");
      // With a body on the holder, the target's collider belongs to that body, so its pose in the
      // world depends on the holder's as well as its own.
      if (onBody) holder->addComponent<Rigidbody>()->isKinematic = true;
      SceneObject* target = staticBox("target", {3, 0, 0}, {1, 1, 1});
      target->setParent(holder);
      frames(1);
      ASSERT_TRUE(Physics::raycast({3, 10, 0}, {0, -1, 0}));
      // The first query may still have changes to take in. This one finds none, which is the state
      // the move below has to break out of.
      ASSERT_TRUE(Physics::raycast({3, 10, 0}, {0, -1, 0}));  // nothing moved in between
      c.move(holder, target);
      RaycastHit hit;
      ASSERT_TRUE(Physics::raycast(c.rayFrom, {0, -1, 0}, hit));
      EXPECT_EQ(hit.gameObject(), target);
      EXPECT_FALSE(Physics::raycast({3, 10, 0}, {0, -1, 0}));
    }
  }
}

// The pose walk between queries looks only at what was moved or asked to move;
// these are the ways a move reaches it.
void reEnableThenMove(SceneObject* t, Component* c) {
  c->setEnabled(false);
  c->setEnabled(true);
  // This query takes in the re-enabled component before the move, so the move must be noticed by
  // itself. A failing ASSERT returns from this helper only, not from the calling test.
  ASSERT_TRUE(Physics::raycast({0, 10, 0}, {0, -1, 0}));
  t->transform().setPosition({8, 0, 0});
}

TEST_F(PhysicsQueryTest, MovesBetweenQueriesInOneFrameAreSeen) {
  struct Case {
    const char* what;
    std::function<void(SceneObject* target)> move;  // puts the target under x = 8
  };
  const Case cases[] = {
      {"movePosition", [](SceneObject* t) { t->getComponent<Rigidbody>()->movePosition({8, 0, 0}); }},
      {"collider re-enabled, then moved",
       [](SceneObject* t) { reEnableThenMove(t, t->getComponent<BoxCollider>()); }},
      {"body re-enabled, then moved",
       [](SceneObject* t) { reEnableThenMove(t, t->getComponent<Rigidbody>()); }},
      {"another object moved first",
       [](SceneObject* t) {
         // The query below uses up the first object's move. The target's move comes after it, so
         // noticing one change must not stop later ones in the same frame from being noticed.
         SceneObject::find("other")->transform().setPosition({-8, 0, 0});
         ASSERT_TRUE(Physics::raycast({-8, 10, 0}, {0, -1, 0}));
         t->transform().setPosition({8, 0, 0});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine::instance().clear();
    SceneObject* target = dynamicBox("target", {0, 0, 0});
    // Kinematic keeps the target at the origin through the frame, where a dynamic box would start
    // to fall.
    target->getComponent<Rigidbody>()->isKinematic = true;
    staticBox("other", {0, 0, 20}, {1, 1, 1});
    frames(1);
    ASSERT_TRUE(Physics::raycast({0, 10, 0}, {0, -1, 0}));
    c.move(target);
    RaycastHit hit;
    // No step has run since the move. For movePosition this means the query must already see the
    // requested place.
    ASSERT_TRUE(Physics::raycast({8, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.gameObject(), target);
    EXPECT_FALSE(Physics::raycast({0, 10, 0}, {0, -1, 0}));
  }
}

TEST_F(PhysicsQueryTest, AnObjectMovedAndDestroyedBeforeTheNextQueryIsGone) {
  SceneObject* a = staticBox("a", {0, 0, 0}, {1, 1, 1});
  SceneObject* b = staticBox("b", {0, 0, 20}, {1, 1, 1});
  frames(1);
  ASSERT_TRUE(Physics::raycast({0, 10, 0}, {0, -1, 0}));
  a->transform().setPosition({8, 0, 0});
  b->transform().setPosition({-8, 0, 0});
  // Both moves are still waiting when one of the moved objects goes. The next query must cope with
  // the missing object and still apply the other's move.
  SceneObject::destroyImmediate(a);
  EXPECT_FALSE(Physics::raycast({8, 10, 0}, {0, -1, 0}));
  EXPECT_TRUE(Physics::raycast({-8, 10, 0}, {0, -1, 0}));
  // A frame is run as well, so that a leftover of the destroyed object would show up in the step
  // and not just in queries.
  frames(1);
  EXPECT_TRUE(Physics::raycast({-8, 10, 0}, {0, -1, 0}));
}

TEST_F(PhysicsQueryTest, ALayerCopiedFromAnotherObjectIsSeenByTheNextQuery) {
  SceneObject* o = staticBox("o", {0, 0, 5}, {1, 1, 1}, "ground");
  // This box at z = 50 only lends its layer. The rays are limited to 10, so a hit under the enemy
  // mask can only be "o".
  SceneObject* enemy = staticBox("enemy", {0, 0, 50}, {1, 1, 1}, "enemy");
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 10, mask({"ground"})));
  o->layer = enemy->layer;
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 10, mask({"ground"})));
  EXPECT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 10, mask({"enemy"})));
}
