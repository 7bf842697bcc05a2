/*
 * Checks how house parts become loose pieces and how workers land, fetch, carry and get stuck. The
 * tests build small houses on a flat ground in place of the game's scene, and take workers from
 * the real template. A house's init() turns its parts into pieces, activate() or enough damage
 * breaks them loose, and a working worker picks them up by touch. Many steps are triggered by
 * calling the collision handlers directly, which keeps the numbers exact; the landing and fetching
 * test lets physics do it.
 */
#include <cmath>

#include "GoShoppingTestKit.h"
#include "camera/AnimatorUpdate.h"
#include "goshopping/ExplodeChildren.h"
#include "goshopping/House.h"
#include "platform/kits/FracturePiece.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace {

class WorkerAndPieceTest : public GoShoppingFixture {
 protected:
  // A ground and one house of `parts` blocks in a row under "main".
  void SetUp() override {
    GoShoppingFixture::SetUp();
    SceneObject* g = SceneObject::create("ground");
    // One unit thick and centred at -0.5, so the surface lies at y = 0 and a unit block at y = 0.5
    // rests on it.
    g->transform().setPosition({0, -0.5f, 0});
    g->transform().setLocalScale({200, 1, 200});
    g->addComponent<BoxCollider>();
  }
  static SceneObject* part(SceneObject* parent, const glm::vec3& p, bool active = true) {
    SceneObject* o = SceneObject::create("part", parent);
    o->transform().setLocalPosition(p);
    o->addComponent<BoxCollider>();
    o->addComponent<Rigidbody>();
    o->addComponent<FracturePiece>();
    o->setActive(active);
    return o;
  }
  // Returns the house before init(), so a test can still change its settings. Until init() has
  // run, the parts carry no WalkMan.
  static House* house(int parts) {
    SceneObject* h = SceneObject::create("house");
    SceneObject* main = SceneObject::create("main", h);
    main->addComponent<FractureGroup>();
    for (int i = 0; i < parts; ++i) part(main, {static_cast<float>(i) * 1.0f, 0.5f, 0});
    return h->addComponent<House>();
  }
  // Valid only after init(). The index is the place under "main", so it shifts once an earlier
  // piece is destroyed or carried off.
  static WalkMan* piece(House* h, int i) { return h->_main->child(i)->getComponent<WalkMan>(); }
};

TEST_F(WorkerAndPieceTest, AHouseMakesOnePiecePerPartAfterFlatteningGroupsOnce) {
  SceneObject* h = SceneObject::create("house");
  SceneObject* main = SceneObject::create("main", h);
  main->addComponent<FractureGroup>();
  for (int i = 0; i < 12; ++i) part(main, {static_cast<float>(i), 0.5f, 0});
  SceneObject* group = SceneObject::create("group", main);
  group->addComponent<ExplodeChildren>();
  for (int i = 0; i < 5; ++i) part(group, {static_cast<float>(i), 1.5f, 0});
  // Inactive when the house is set up, so it must be dropped: 12 direct parts and 5 from the group
  // leave 17.
  part(group, {9, 1.5f, 0}, false);
  House* house = h->addComponent<House>();
  // Set before init(), which hands the value on to the pieces.
  house->life = 70;
  house->init();
  // The second call must change nothing, neither doubling the pieces nor the registry count.
  house->init();
  frames(1);
  EXPECT_EQ(house->getGarbageCount(), 17);
  EXPECT_EQ(WalkMan::s_count, 17);
  EXPECT_EQ(main->childCount(), 17) << "the inactive part is gone, the group flattened";
  for (SceneObject* c : main->children()) {
    EXPECT_EQ(c->tag, "walkman");
    EXPECT_FLOAT_EQ(c->getComponent<WalkMan>()->life, 70);
  }
}

TEST_F(WorkerAndPieceTest, PiecesTakeDamageFromWorkersAndFallLooseOnlyWhileHeld) {
  House* h = house(2);
  h->init();
  frames(1);
  // Bare workers without a scene object are enough here, as they differ only in damageValue.
  YellowWorker normal, big;
  big.damageValue = 100;
  WalkMan* a = piece(h, 0);
  WalkMan* b = piece(h, 1);
  a->impactWithWorker(&normal, 0);
  EXPECT_TRUE(a->_rigidbody->isKinematic) << "100 life takes two normal hits";
  a->impactWithWorker(&normal, 0);
  EXPECT_FALSE(a->_rigidbody->isKinematic);
  b->impactWithWorker(&big, 0);
  EXPECT_FALSE(b->_rigidbody->isKinematic) << "or one big one";
  // Two normal hits have used up the 100 life. A further 100 would leave -100 if a loose piece
  // still took damage.
  a->impactWithWorker(&big, 0);
  EXPECT_FLOAT_EQ(a->life, 0) << "a free piece takes no more damage";
  const float y = a->transform().position().y;
  seconds(0.5f);
  EXPECT_LT(a->transform().position().y, y + 1e-3f) << "it falls as a free body (onto the ground here)";
}

TEST_F(WorkerAndPieceTest, TheNearestFreePieceSkipsAimedCarriedHeldAndDestroyedOnes) {
  House* h = house(5);
  h->init();
  frames(1);
  // The pieces exist and are registered, but one that is still held by its house is no target.
  EXPECT_EQ(WalkMan::findNearestWalkman({0, 0, 0}), nullptr) << "all still part of the house";
  for (int i = 0; i < 5; ++i) piece(h, i)->_rigid->activate();
  piece(h, 0)->beAimmed = true;
  piece(h, 1)->setState(WalkMan::STATE_CARRIED);
  // Destroyed last, because removing a child shifts the indices that piece() uses.
  SceneObject::destroyImmediate(piece(h, 2)->gameObject());
  // Five less the destroyed one. Setting the carried state by hand does not lower the count; being
  // picked up by a worker does.
  EXPECT_EQ(WalkMan::s_count, 4) << "a destroyed piece leaves the count";
  WalkMan* n = WalkMan::findNearestWalkman({0, 0.5f, 0});
  ASSERT_NE(n, nullptr);
  // Pieces stand at x = 0 to 4. With 0 aimed at, 1 carried and 2 gone, the nearest one left is at
  // 3.
  EXPECT_EQ(n->transform().position().x, 3.0f);
  // The reset already brings the count to 0, so a piece destroyed late must not take it to -1.
  WalkMan::resetRegistry();
  SceneObject::destroyImmediate(n->gameObject());
  EXPECT_EQ(WalkMan::s_count, 0) << "one destroyed after a level set-up changes nothing";
}

TEST_F(WorkerAndPieceTest, PieceStatesSwitchBodyAndColliders) {
  House* h = house(1);
  h->init();
  frames(1);
  WalkMan* p = piece(h, 0);
  p->_rigid->activate();
  p->setState(WalkMan::STATE_CARRIED);
  // A carried piece follows its worker, so gravity and its own collider are off and no other
  // worker may head for it.
  EXPECT_TRUE(p->_rigidbody->isKinematic);
  EXPECT_FALSE(p->_rigidbody->useGravity);
  EXPECT_FALSE(p->gameObject()->getComponent<BoxCollider>()->enabled());
  EXPECT_FALSE(p->canMoveToward());
  p->setState(WalkMan::STATE_UNLOADED);
  // Unloading swaps the box for a sphere instead of switching the box on again.
  EXPECT_EQ(p->gameObject()->getComponent<BoxCollider>(), nullptr);
  SphereCollider* s = p->gameObject()->getComponent<SphereCollider>();
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->radius, 1);
  EXPECT_TRUE(s->enabled());
  // Steered to by its position when it has no mesh.
  EXPECT_EQ(p->getBoundsPosition(), p->transform().position());
}

TEST_F(WorkerAndPieceTest, AWorkerLandsWaitsStandsUpAndFetchesAPieceOverItsHead) {
  House* h = house(1);
  h->init();
  frames(1);
  WalkMan* p = piece(h, 0);
  p->_rigid->activate();
  YellowWorker* w = spawnWorker(nullptr, glm::vec3(4, 3, 0));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->_mode, YellowWorker::MODE_FLYING);
  // The figure hangs one unit lower while flying and goes back to _originalPos1 when the worker
  // stands up.
  EXPECT_EQ(w->gameObject()->findChild("charactor")->transform().localPosition(), glm::vec3(0, -1, 0));
  // Each wait has a frame limit, 2 s here and 5 s and 10 s below, so a worker that gets stuck
  // fails the test and does not hang it.
  for (int i = 0; i < 120 && w->_mode == YellowWorker::MODE_FLYING; ++i) frames(1);
  ASSERT_EQ(w->_mode, YellowWorker::MODE_LANDED);
  EXPECT_GE(w->_waitTime, 0.9f);
  for (int i = 0; i < 300 && w->_mode != YellowWorker::MODE_WORKING; ++i) frames(1);
  ASSERT_EQ(w->_mode, YellowWorker::MODE_WORKING);
  EXPECT_TRUE(w->gameObject()->getComponent<AnimatorUpdate>()->lookAtForward);
  EXPECT_EQ(w->gameObject()->findChild("charactor")->transform().localPosition(), w->_originalPos1);
  for (int i = 0; i < 600 && w->getGarbageCount() == 0; ++i) frames(1);
  ASSERT_EQ(w->getGarbageCount(), 1);
  EXPECT_EQ(p->state, WalkMan::STATE_CARRIED);
  EXPECT_EQ(p->gameObject()->parent(), w->gameObject()->findChild("body/walkman_pos"));
  // Being picked up takes the piece out of the count of those left to fetch.
  EXPECT_EQ(WalkMan::s_count, 0);
  EXPECT_GT(p->transform().position().y, w->transform().position().y + 1.8f) << "over its head";
}

TEST_F(WorkerAndPieceTest, LandingWaitIsTheFallTimePlusOneSecond) {
  // The fall time is sqrt(2 * height / 9.81): from 10 it is 1.43 s, so the wait is 2.43 s. At or
  // below the ground it counts as 0, which leaves the one second and keeps a negative height out
  // of the root.
  const struct {
    float y, wait;
  } cases[] = {{10, std::sqrt(20 / 9.81f) + 1}, {0, 1}, {-3, 1}};
  for (auto c : cases) {
    YellowWorker* w = spawnWorker(nullptr, glm::vec3(40, c.y, 40));
    Collision hit;
    SceneObject* other = SceneObject::create("thing");
    hit.gameObject = other;
    // Called before any frame runs, so the worker is still at its starting height.
    w->onCollisionEnter(hit);
    EXPECT_NEAR(w->_waitTime, c.wait, 0.01f) << "from " << c.y;
    EXPECT_EQ(w->_mode, YellowWorker::MODE_LANDED);
  }
  // Another worker in the way is no landing.
  YellowWorker* w = spawnWorker(nullptr, glm::vec3(50, 5, 40));
  SceneObject* other = SceneObject::create("mate");
  other->tag = "worker";
  Collision hit;
  hit.gameObject = other;
  w->onCollisionEnter(hit);
  EXPECT_EQ(w->_mode, YellowWorker::MODE_FLYING);
}

TEST_F(WorkerAndPieceTest, AWorkerThatHardlyMovesForThreeSecondsIsStuckAndShowsItsEmoji) {
  YellowWorker* w = spawnWorker(nullptr, glm::vec3(0, 0.2f, 0));
  ASSERT_NE(w, nullptr);
  // Kinematic, so neither gravity nor its own drive can move it during the wait.
  w->gameObject()->getComponent<Rigidbody>()->setIsKinematic(true);
  // The last noted position is set to the current one, so the worker counts as standing still from
  // the start.
  w->_prevPosition = w->transform().position();
  seconds(3.1f);
  EXPECT_TRUE(w->isStuck());
  EXPECT_TRUE(w->gameObject()->findChild("emoji")->activeSelf());
  for (int i = 0; i < 60 * 3; ++i) {
    // 0.01 a frame is 0.6 units a second, or 1.8 over the three seconds, which is enough to count
    // as moving again.
    w->transform().setPosition(w->transform().position() + glm::vec3(0.01f, 0, 0));
    frames(1);
  }
  EXPECT_FALSE(w->isStuck());
  EXPECT_FALSE(w->gameObject()->findChild("emoji")->activeSelf());
}

TEST_F(WorkerAndPieceTest, BigWorkersWeighTwiceAsMuchAndCarryAColumnOfTheSameWorldSize) {
  SceneObject* o = SceneObject::instantiate("goshopping/prefabs/worker", glm::vec3(70, 0.2f, 0), glm::quat(1, 0, 0, 0));
  ASSERT_NE(o, nullptr);
  const float mass = o->getComponent<Rigidbody>()->mass;
  // The scale has to be set before init(), which multiplies the mass by it: twice the size gives
  // twice the mass, not eight times.
  o->transform().setLocalScale(glm::vec3(2));
  YellowWorker* big = o->getComponent<YellowWorker>();
  big->init();
  EXPECT_FLOAT_EQ(o->getComponent<Rigidbody>()->mass, mass * 2);
  House* h = house(3);
  h->init();
  frames(1);
  big->_mode = YellowWorker::MODE_WORKING;
  big->maxCount = 2;
  std::vector<WalkMan*> loose = {piece(h, 0), piece(h, 1), piece(h, 2)};
  // All three pieces touch the worker, but with maxCount at 2 the third stays loose and counted.
  for (WalkMan* p : loose) {
    p->_rigid->activate();
    Collision touch;
    touch.gameObject = p->gameObject();
    big->onCollisionStay(touch);
  }
  ASSERT_EQ(big->getGarbageCount(), 2) << "no more than maxCount";
  const std::vector<WalkMan*> c = big->carried();
  // The parent is scaled by 2, so local values are half of the world ones: the step of 0.15 is 0.3
  // in the world, and the scale (0.25, 0.125, 0.5) shows as (0.5, 0.25, 1).
  EXPECT_NEAR(glm::distance(c[1]->transform().localPosition(), glm::vec3(0, 0.15f, 0)), 0, 1e-5f);
  EXPECT_NEAR(glm::distance(c[1]->transform().localScale(), glm::vec3(0.25f, 0.125f, 0.5f)), 0, 1e-5f);
  EXPECT_NEAR(glm::distance(c[1]->transform().lossyScale(), glm::vec3(0.5f, 0.25f, 1)), 0, 1e-4f);
  EXPECT_EQ(WalkMan::s_count, 1);
}

TEST_F(WorkerAndPieceTest, RemovingWorkersClearsTheirAimAndTheRegistry) {
  House* h = house(1);
  h->init();
  frames(1);
  WalkMan* p = piece(h, 0);
  YellowWorker* w = spawnWorker(nullptr, glm::vec3(0, 0.2f, 5));
  // An aim has two sides, the mark on the piece and the worker's pointer to it, and both are set
  // as if the worker had chosen it.
  p->beAimmed = true;
  w->_walkman = p;
  EXPECT_EQ(YellowWorker::workers().size(), 1u);
  YellowWorker::removeAllWorkders();
  EXPECT_TRUE(YellowWorker::s_workers.empty());
  // The registry is empty at once, but the mark is checked only after a frame has let the removal
  // finish. A mark left behind would make findNearestWalkman skip the piece from then on.
  frames(1);
  EXPECT_FALSE(p->beAimmed) << "another worker may choose it";
}

}  // namespace
