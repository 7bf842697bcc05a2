/*
 * Checks the truck's side of the game: upgrade formulas, stack layout, launching the crew, taking
 * deliveries, unloading onto the bridge and detecting a stuck crew. Most tests load the real scene
 * to its ready screen, then set workers, pieces and limits by hand and call the truck or worker
 * directly, so the outcome does not hang on where a throw lands. Pieces go from free to carried to
 * stacked to unloaded, and the tests follow their state, parent and position along with the coins.
 * Upgrade levels have to be stored before the scene loads, because the truck takes its limits from
 * them.
 */
#include <cmath>

#include "GoShoppingTestKit.h"
#include "goshopping/Bridge.h"
#include "goshopping/BridgeCreator.h"
#include "platform/kits/FracturePiece.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"

namespace {

class ShoppingBusTest : public GoShoppingFixture {};

TEST_F(ShoppingBusTest, UpgradesSetCapacityCrewAndLaunchInterval) {
  // Capacity follows 1000 - 900 * 0.9^level, rounded down: level 2 gives 1000 - 729 = 271, level 5
  // gives 468.56 and so 468. The crew is 30 + 3 * level. The interval is 0.125 * 0.9^level, so
  // level 46 comes to about 0.00098, next to the listed 0.001.
  const struct {
    int32_t level, capacity, crew;
    float interval;
  } cases[] = {{0, 100, 30, 0.125f}, {1, 190, 33, 0.1125f}, {2, 271, 36, 0.10125f}, {5, 468, 45, 0.0738f},
               {46, 992, 168, 0.001f}};
  for (auto c : cases) {
    EXPECT_EQ(ShoppingBus::capacityForLevel(c.level), c.capacity) << c.level;
    EXPECT_EQ(ShoppingBus::workerAmountForLevel(c.level), c.crew) << c.level;
    EXPECT_NEAR(ShoppingBus::workerIntervalForLevel(c.level), c.interval, 1e-4f) << c.level;
  }
  GlobalData::setInt(GlobalData::KEY_CAPACITY_LEVEL, 2);
  GlobalData::setInt(GlobalData::KEY_AMOUNT_LEVEL, 1);
  GlobalData::setInt(GlobalData::KEY_SPEED_LEVEL, 1);
  GoShoppingMain* m = loadToReady();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->_bus->capacity, 271);
  EXPECT_EQ(m->_bus->maxWorkerAmount, 33);
  EXPECT_NEAR(m->_bus->_createWorkerInterval, 0.1125f, 1e-6f);
}

TEST_F(ShoppingBusTest, StackAndCrewLayouts) {
  const struct {
    int32_t i;
    // Slots fill z first, three deep, then x in eleven steps of 0.5, then a new layer 0.3 higher,
    // so a layer holds 33. Index 70 is 2 * 33 + 4: layer 2 (y = 0.6), column 1 (x = 0.5), z = 1.
    glm::vec3 p;
  } stack[] = {{0, {0, 0, 0}}, {2, {0, 0, 2}}, {3, {0.5f, 0, 0}}, {32, {5, 0, 2}}, {33, {0, 0.3f, 0}}, {70, {0.5f, 0.6f, 1}}};
  for (auto c : stack) {
    glm::vec3 p = ShoppingBus::positionByIndex(c.i);
    EXPECT_NEAR(glm::distance(p, c.p), 0, 1e-5f) << c.i;
  }
  EXPECT_EQ(ShoppingBus::crewPosition(13), glm::vec3(1, 0, -3));
  BridgeCreator b;
  EXPECT_EQ(b.positionByIndex(23), glm::vec3(0.5f, 0, 1.5f));
}

TEST_F(ShoppingBusTest, AReleaseArmsAVolleyOfTheMissingCrewOnePerInterval) {
  GoShoppingMain* m = loadToReady();
  ASSERT_NE(m, nullptr);
  ShoppingBus& bus = *m->_bus;
  SceneObject* crew = bus._workerSampleParent.get();
  // Counts the crew figures still showing on the truck; a launched worker's figure is hidden while
  // it is out.
  auto shownCrew = [&] {
    int n = 0;
    for (SceneObject* c : crew->children()) n += c->activeSelf();
    return n;
  };
  EXPECT_EQ(shownCrew(), 30);
  // A press held past the lock launches nobody until its release.
  Input::queueDown({270, 500});
  seconds(1.0f);
  EXPECT_EQ(YellowWorker::workers().size(), 0u);
  Input::queueUp({270, 500});
  frames(1);
  EXPECT_EQ(YellowWorker::workers().size(), 1u) << "a long press launches on its release frame";
  // Half a second at 0.125 s each adds four to the first, hence five, with one either way for
  // frame rounding.
  seconds(0.5f);
  // One per 0.125 s, at most one a frame.
  EXPECT_NEAR(static_cast<int>(YellowWorker::workers().size()), 5, 1);
  // Thirty launches need about 3.75 s, so the volley has ended by now. The sound count gives the
  // launches, since workers that delivered have left the registry.
  seconds(4);
  EXPECT_EQ(sounds("audio/soo"), 30);
  EXPECT_EQ(shownCrew(), 30 - static_cast<int>(YellowWorker::workers().size()));
  // With everybody out a release launches nothing.
  bus.maxWorkerAmount = static_cast<int32_t>(YellowWorker::workers().size());
  Input::queueDown({270, 500});
  frames(2);
  Input::queueUp({270, 500});
  seconds(1);
  EXPECT_EQ(sounds("audio/soo"), 30);
}

TEST_F(ShoppingBusTest, ADeliveryPaysOneAndStacksThePiecesInOrderUpToTheCapacity) {
  GoShoppingMain* m = loadToReady();
  ASSERT_NE(m, nullptr);
  // Starts play and switches the truck's own firing off, so the workers spawned below are the only
  // ones.
  startPlay(*m);
  ShoppingBus& bus = *m->_bus;
  YellowWorker* w = spawnWorker(&bus, glm::vec3(30, 1, 30));
  ASSERT_NE(w, nullptr);
  std::vector<WalkMan*> pieces;
  for (auto& r : WalkMan::s_walkmans)
    if (pieces.size() < 5) pieces.push_back(r.get());
  // Loads the worker by hand with the three steps a pickup needs here: wake the body, add the
  // piece to the load, mark it carried.
  for (WalkMan* p : pieces) {
    p->_rigid->activate();
    w->_carriedWalkmans.emplace_back(p);
    p->setState(WalkMan::STATE_CARRIED);
  }
  // Room for three of the five pieces, so one delivery both fills the truck and leaves two behind.
  bus.capacity = 3;
  bus.OnCollisionWithWorker(w);
  EXPECT_EQ(bus.getEarnCoin(), 1) << "one coin per delivery, whatever it carries";
  EXPECT_EQ(bus.getGarbageCount(), 3);
  EXPECT_EQ(w->getGarbageCount(), 2) << "a full truck takes no more";
  for (int i = 0; i < 3; ++i) {
    // Child order must match carrying order, because the slot is derived from the index: pieces 0
    // to 2 lie at z = 0, 1 and 2.
    EXPECT_EQ(bus._garbageParent->child(i), pieces[static_cast<size_t>(i)]->gameObject());
    EXPECT_NEAR(glm::distance(pieces[static_cast<size_t>(i)]->transform().localPosition(),
                              ShoppingBus::positionByIndex(i)),
                0, 1e-5f);
    EXPECT_EQ(pieces[static_cast<size_t>(i)]->state, WalkMan::STATE_STACKED);
  }
  EXPECT_EQ(textOf(bus.gameObject(), "ui/title"), "$1");
  EXPECT_FALSE(bus.canTakeGarbage());
  bus.OnCollisionWithWorker(w);
  EXPECT_EQ(bus.getEarnCoin(), 1) << "a refused delivery pays nothing";
}

TEST_F(ShoppingBusTest, UnloadingPaysAtOnceAndSetsTheLastStackedDownFirst) {
  GoShoppingMain* m = loadToReady();
  ASSERT_NE(m, nullptr);
  startPlay(*m);
  ShoppingBus& bus = *m->_bus;
  // Pieces put straight into the stack earn no delivery coin, so the 12 coins below come from
  // unloading alone.
  stackPieces(bus, 12);
  // The order is copied first, as unloading takes the pieces out of this parent.
  std::vector<SceneObject*> order(bus._garbageParent->children().begin(), bus._garbageParent->children().end());
  BridgeCreator* creator = m->_mall->creator.get();
  ASSERT_NE(creator, nullptr);
  bus.popAllGarbage(creator);
  // Read before another frame runs: the coins are in the store while the pieces have yet to be set
  // down.
  EXPECT_EQ(stored(GlobalData::KEY_COINS), 12);
  EXPECT_EQ(sounds("audio/coins_long"), 1);
  seconds(3.6f);
  EXPECT_EQ(bus.getEarnCoin(), 12);
  EXPECT_EQ(bus.getGarbageCount(), 0);
  // Bridge slots are local to the creator, so slot 0 is turned into world space before comparing.
  const glm::vec3 station0 = creator->transform().transformPoint(creator->positionByIndex(0));
  EXPECT_LT(glm::distance(order.back()->transform().position(), station0), 1e-3f);
  EXPECT_EQ(order.back()->getComponent<WalkMan>()->state, WalkMan::STATE_UNLOADED);
  // Deliveries after unloading began are ignored.
  YellowWorker* w = spawnWorker(&bus, glm::vec3(30, 1, 30));
  WalkMan* loose = nullptr;
  // There is no break, so this ends on the last free piece; any piece not yet stacked will do.
  for (auto& r : WalkMan::s_walkmans)
    if (r && r->state == WalkMan::STATE_FREE) loose = r.get();
  ASSERT_TRUE(w && loose);
  w->_carriedWalkmans.emplace_back(loose);
  bus.OnCollisionWithWorker(w);
  EXPECT_EQ(bus.getGarbageCount(), 0);
}

TEST_F(ShoppingBusTest, ALoadedWorkerReturnsAndIsRemovedOnDeliveryButWaitsAtAFullTruck) {
  GoShoppingMain* m = loadToReady();
  ASSERT_NE(m, nullptr);
  startPlay(*m);
  ShoppingBus& bus = *m->_bus;
  SceneObject* chassis = bus.gameObject()->findChild("chassis");
  ASSERT_EQ(chassis->tag, "bus");
  // Full: it turns back to the truck, pulled by its force.
  YellowWorker* w = loadedWorker(bus, bus.transform().position() + glm::vec3(12, 0.2f, 0));
  ASSERT_EQ(w->getGarbageCount(), 5);
  // With no wait left, ten frames are enough for it to be heading back along negative x, since it
  // stands 12 units to the truck's positive x side.
  w->_waitTime = 0;
  frames(10);
  EXPECT_LT(w->gameObject()->getComponent<Rigidbody>()->velocity().x, -0.5f);
  // The contact is built by hand with the chassis, whose "bus" tag was checked above, so the
  // delivery does not depend on the physics bringing them together.
  Collision hit;
  hit.gameObject = chassis;
  w->onCollisionEnter(hit);
  // Removal is looked for after a frame has passed, not straight after the contact.
  frames(1);
  EXPECT_TRUE(YellowWorker::workers().empty()) << "delivered and removed";
  EXPECT_EQ(bus.getGarbageCount(), 5);
  // At a full truck it keeps its load and stays.
  bus.capacity = 5;
  // The truck already holds five and its capacity is now five, so this second load is refused.
  YellowWorker* v = loadedWorker(bus, bus.transform().position() + glm::vec3(12, 0.2f, 0));
  v->onCollisionEnter(hit);
  frames(1);
  ASSERT_EQ(YellowWorker::workers().size(), 1u);
  EXPECT_TRUE(v->_waitingAtBus);
  EXPECT_EQ(v->getGarbageCount(), 5);
  EXPECT_EQ(bus.getGarbageCount(), 5);
}

TEST_F(ShoppingBusTest, AllStuckNeedsTheWholeCrewOut) {
  GoShoppingMain* m = loadToReady();
  ASSERT_NE(m, nullptr);
  ShoppingBus& bus = *m->_bus;
  EXPECT_FALSE(bus.isAllWorkerStuck()) << "nobody out";
  // A crew of two keeps the cases small. No frame runs after this, so the stuck flags stay as the
  // test sets them.
  bus.maxWorkerAmount = 2;
  YellowWorker* a = spawnWorker(&bus, glm::vec3(30, 1, 30));
  a->_isStuck = true;
  EXPECT_FALSE(bus.isAllWorkerStuck()) << "one of two out";
  YellowWorker* b = spawnWorker(&bus, glm::vec3(34, 1, 30));
  // Both are out now but only the first is stuck, so the number out is not enough by itself.
  EXPECT_FALSE(bus.isAllWorkerStuck());
  b->_isStuck = true;
  EXPECT_TRUE(bus.isAllWorkerStuck());
}

}  // namespace
