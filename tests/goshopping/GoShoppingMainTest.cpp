/*
 * Checks the street controller in the real "goshopping" scene, from the truck driving in through
 * play to the success or failed screen. Tests reach the ready state with the kit's helpers, start
 * play, then stack pieces on the truck or spawn workers directly, so that a result depends on
 * exact counts and not on physics. A few frames are run after each change because the controller
 * notices it in its update. Level, coins and upgrades are read back from GlobalData, where they
 * last across a reload of the scene.
 */
#include <cmath>
#include <set>

#include "GoShoppingTestKit.h"
#include "core/LangTestKit.h"
#include "camera/FollowCamera.h"
#include "goshopping/Bridge.h"
#include "platform/kits/SplinePathFollower.h"
#include "platform/base/Log.h"
#include "platform/ui/Font.h"
#include "platform/ui/Rect.h"
#include "platform/ui/RectLayout.h"
#include "ui/SetButtons.h"

namespace {

using M = GoShoppingMain;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class GoShoppingMainTest : public GoShoppingFixture {};

// The price is 100 times the stored level plus one, held at 2000: level 4 costs 500, level 19
// costs 2000, and level 30 would cost 3100 without the bound.
TEST_F(GoShoppingMainTest, UpgradePricesGrowByAHundredUpToTwoThousand) {
  GoShoppingMain* m = loadToReady();
  ASSERT_NE(m, nullptr);
  const struct {
    int32_t stored, price;
  } cases[] = {{0, 100}, {4, 500}, {19, 2000}, {30, 2000}};
  for (int32_t type : {M::UPGRADE_SPEED, M::UPGRADE_AMOUNT, M::UPGRADE_CAPACITY})
    for (auto c : cases) {
      GlobalData::setInt(M::upgradeKey(type), c.stored);
      EXPECT_EQ(m->getUpgradeCoins(type), c.price) << "type " << type << " level " << c.stored;
    }
  // A type that is none of the three upgrades costs 0.
  EXPECT_EQ(m->getUpgradeCoins(7), 0);
}

TEST_F(GoShoppingMainTest, BuyingSpendsThePriceOrIsRefusedAndLabelsShowWhatIsAffordable) {
  GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, 1);  // the upgrades show from level 1 on
  GlobalData::setInt(GlobalData::KEY_COINS, 100);
  GoShoppingMain* m = loadToReady();
  ASSERT_NE(m, nullptr);
  SceneObject* canvas = m->gameObject();
  ASSERT_TRUE(canvas->findChild("normal/bottom")->activeInHierarchy());
  // The green channel alone tells the two label colours apart: white has 1, red has 0.
  auto priceColour = [&](const char* b) {
    return canvas->findChild(std::string("normal/bottom/") + b + "/coins")->getComponent<Text>()->color;
  };
  // A balance equal to the price is affordable: white, and it buys.
  EXPECT_FLOAT_EQ(priceColour("btn_upgrade_capacity").g, 1.0f);
  // Coins written straight to GlobalData do not repaint the labels, so updateUI has to follow
  // before a colour is read.
  GlobalData::setInt(GlobalData::KEY_COINS, 99);
  m->updateUI();
  EXPECT_FLOAT_EQ(priceColour("btn_upgrade_capacity").g, 0.0f) << "one coin short is red";
  GlobalData::setInt(GlobalData::KEY_COINS, 100);
  tapNamed("Canvas/normal/bottom/btn_upgrade_capacity", 2);
  EXPECT_EQ(stored(GlobalData::KEY_COINS), 0);
  EXPECT_EQ(stored(GlobalData::KEY_CAPACITY_LEVEL), 1);
  // The purchase reaches the truck that is already standing there, without a reload of the street.
  EXPECT_EQ(m->_bus->capacity, 190) << "the truck takes the new capacity at once";
  EXPECT_EQ(textOf(canvas, "normal/bottom/btn_upgrade_capacity/level"), "Lv.2");
  EXPECT_EQ(textOf(canvas, "normal/bottom/btn_upgrade_capacity/coins"), "200");
  // Refused: nothing changes.
  GlobalData::setInt(GlobalData::KEY_COINS, 50);
  // The first step of this upgrade costs 100, so a balance of 50 is refused and both the coins and
  // the level stay put.
  tapNamed("Canvas/normal/bottom/btn_upgrade_amount", 2);
  EXPECT_EQ(stored(GlobalData::KEY_COINS), 50);
  EXPECT_EQ(stored(GlobalData::KEY_AMOUNT_LEVEL), 0);
  GlobalData::setInt(GlobalData::KEY_COINS, 101);
  m->updateUI();
  EXPECT_FLOAT_EQ(priceColour("btn_upgrade_amount").g, 1.0f);
  tapNamed("Canvas/normal/bottom/btn_upgrade_amount", 2);
  // One step of this upgrade adds three workers to the starting crew of 30.
  EXPECT_EQ(m->_bus->maxWorkerAmount, 33);
  EXPECT_EQ(textOf(canvas, "normal/bottom/btn_upgrade_amount/title"), "Crew\n(33)");
  // Three taps were made and one of them was refused, so the click has to sound for a refusal too.
  EXPECT_GE(sounds("audio/click"), 3);
}

TEST_F(GoShoppingMainTest, TheStoredLevelPicksTheTemplateCyclingAndTheLabel) {
  // The templates repeat after five: 7 leaves 2, and -1 wraps round to 4 where a plain C++
  // remainder would give -1.
  EXPECT_EQ(M::levelTemplatePath(7), "goshopping/prefabs/nlevel_2");
  EXPECT_EQ(M::levelTemplatePath(-1), "goshopping/prefabs/nlevel_4");
  GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, 7);
  GoShoppingMain* m = loadToReady();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->levelLabel->text, "Level 8");
  EXPECT_EQ(textOf(m->gameObject(), "normal/bottom/btn_upgrade_amount/title"), "Crew\n(30)");
  // In Chinese the labels read as the game has always written them.
  Lang::setLanguage("zh-Hans");
  m->updateUI();
  EXPECT_EQ(m->levelLabel->text, "关卡 8");
  EXPECT_EQ(textOf(m->gameObject(), "normal/bottom/btn_upgrade_amount/title"), "队员\n(30)");
  // The pieces counted while the street was built, the size of the registry and its running count
  // must agree, because progress is measured as a share of this total.
  EXPECT_EQ(m->_houseDebrisCount, static_cast<int32_t>(WalkMan::s_walkmans.size()));
  EXPECT_EQ(WalkMan::s_count, m->_houseDebrisCount);
}

TEST_F(GoShoppingMainTest, TheTruckDrivesInThirtyUnitsAndTheReadyScreenHidesUpgradesOnLevelZero) {
  // Loads the scene by hand, since loadToReady would return after the drive that is to be seen
  // here.
  ASSERT_TRUE(Engine::instance().loadScene("goshopping"));
  frames(2);
  GoShoppingMain* m = controller();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->_mode, M::MODE_DRIVING_IN);
  SceneObject* truck = m->_bus->gameObject();
  const glm::vec3 stop = SceneObject::find("world/level_parent/level/truck_position")->transform().position();
  // The tolerance of 1 leaves room for what the truck has covered in the two frames already run.
  EXPECT_NEAR(glm::distance(truck->transform().position(), stop), 30.0f, 1.0f);
  runToReady(m);
  EXPECT_EQ(m->_mode, M::MODE_READY);
  EXPECT_LT(glm::distance(truck->transform().position(), stop), 0.8f);
  EXPECT_TRUE(m->gameObject()->findChild("normal")->activeSelf());
  // Looks at the panel's own switch: its parent "normal" is shown, so on level 0 the upgrades must
  // be turned off themselves.
  EXPECT_FALSE(m->gameObject()->findChild("normal/bottom")->activeSelf());
  EXPECT_TRUE(m->_bus->projectile->gameObject()->activeSelf());
  // A press on a UI element does not start play; one on the street does.
  tapNamed("Canvas/set_buttons/btn_shake", 2);
  EXPECT_EQ(m->_mode, M::MODE_READY);
  Input::queueDown({270, 500});
  frames(1);
  EXPECT_EQ(m->_mode, M::MODE_PLAYING);
  EXPECT_TRUE(m->_bus->_canInteraction);
  EXPECT_FALSE(m->gameObject()->findChild("normal")->activeSelf());
}

TEST_F(GoShoppingMainTest, SeventyPercentCompletesOnceAndAdvancesTheStoredLevelOnce) {
  GoShoppingMain* m = loadToReady();
  ASSERT_NE(m, nullptr);
  // The piece counts below rest on this total: 33 of 48 is 68.75 % and 34 of 48 is 70.8 %. If the
  // street changes, they have to be worked out again.
  ASSERT_EQ(m->_houseDebrisCount, 48);
  startPlay(*m);
  ShoppingBus& bus = *m->_bus;
  stackPieces(bus, 33);  // 68.75 %
  frames(3);
  EXPECT_FALSE(m->_isLevelCompeleted);
  EXPECT_EQ(stored(GlobalData::KEY_CURRENT_LEVEL), 0);
  stackPieces(bus, 1);  // 70.8 %
  frames(3);
  EXPECT_TRUE(m->_isLevelCompeleted);
  EXPECT_EQ(stored(GlobalData::KEY_CURRENT_LEVEL), 1);
  frames(30);
  EXPECT_EQ(stored(GlobalData::KEY_CURRENT_LEVEL), 1) << "later frames above 70 % add nothing";
  // 34 of 48 is 70.83 %, and the label cuts off the fraction.
  EXPECT_EQ(textOf(m->gameObject(), "top/progress/title"), "70%");
}

TEST_F(GoShoppingMainTest, AHundredPercentPaysHalfTheDeliveriesWithTips) {
  GoShoppingMain* m = loadToReady();
  ASSERT_NE(m, nullptr);
  startPlay(*m);
  ShoppingBus& bus = *m->_bus;
  // The perfect bonus is half the deliveries in whole coins: 9 / 2 gives 4. The player is paid
  // those 4 at once, and the truck's own total rises from 9 to 13.
  bus.addEarnCoin(9);
  stackPieces(bus, 48);
  frames(2);
  EXPECT_TRUE(m->_isPerfectCompleted);
  EXPECT_EQ(stored(GlobalData::KEY_COINS), 4);
  EXPECT_EQ(bus.getEarnCoin(), 13);
  EXPECT_FALSE(bus._canInteraction);
  EXPECT_TRUE(SceneObject::find("world/confetti") != nullptr);
  EXPECT_EQ(sounds("audio/coins_short"), 1);
  // Four "+1" tips spread over 3 s.
  std::set<int32_t> tips;
  // A tip stays on the canvas for several frames, so instance ids are collected in a set and each
  // tip counts once over the 180 frames.
  for (int i = 0; i < 60 * 3; ++i) {
    frames(1);
    for (SceneObject* c : m->gameObject()->children())
      if (c->name == "tip_text") tips.insert(c->instanceId());
  }
  EXPECT_EQ(tips.size(), 4u);
}

TEST_F(GoShoppingMainTest, ThePerfectBonusOfOneDeliveryIsZeroAndShowsNoTip) {
  GoShoppingMain* m = loadToReady();
  ASSERT_NE(m, nullptr);
  startPlay(*m);
  // 1 / 2 is 0 in whole numbers, so the job is perfect yet pays nothing.
  m->_bus->addEarnCoin(1);
  stackPieces(*m->_bus, 48);
  frames(2);
  EXPECT_TRUE(m->_isPerfectCompleted);
  EXPECT_EQ(stored(GlobalData::KEY_COINS), 0);
  // Runs past the 3 s over which tips are spread, so a late one would still be caught.
  seconds(3.5f);
  for (SceneObject* c : m->gameObject()->children()) EXPECT_NE(c->name, "tip_text");
}

TEST_F(GoShoppingMainTest, TheTruckWaitsForEveryWorkerThenUnloadsAtTheBridgeAndWins) {
  GoShoppingMain* m = loadToReady();
  ASSERT_NE(m, nullptr);
  startPlay(*m);
  ShoppingBus& bus = *m->_bus;
  // Spawned well away from the truck, so that it stays registered and holds up the departure.
  YellowWorker* w = spawnWorker(&bus, glm::vec3(30, 1, 30));
  ASSERT_NE(w, nullptr);
  // 40 of 48 is 83 %: enough to complete the level, but short of the perfect job and its bonus.
  stackPieces(bus, 40);
  seconds(2);
  EXPECT_EQ(m->_mode, M::MODE_PLAYING) << "no departure while a worker is registered";
  SceneObject::destroy(w->gameObject());
  frames(2);
  EXPECT_EQ(m->_mode, M::MODE_LEAVING);
  seconds(1.1f);
  EXPECT_TRUE(bus.gameObject()->getComponent<SplinePathFollower>()->isFollowing());
  EXPECT_FALSE(bus.projectile->gameObject()->activeSelf());
  // Read after completion and before the bridge, so the difference seen later comes from the
  // unloading alone.
  const int32_t coinsBefore = stored(GlobalData::KEY_COINS);
  // Leaves the loop as soon as the mode is reached; the bound of 1800 frames is 30 s at 60 frames
  // a second and keeps a stuck truck from hanging the test.
  for (int i = 0; i < 60 * 30 && m->_mode != M::MODE_UNLOADING; ++i) frames(1);
  ASSERT_EQ(m->_mode, M::MODE_UNLOADING);
  seconds(0.6f);
  EXPECT_EQ(stored(GlobalData::KEY_COINS), coinsBefore + 40) << "one coin per stacked piece, at once";
  for (int i = 0; i < 60 * 30 && m->_mode != M::MODE_SUCCESS_SCREEN; ++i) frames(1);
  EXPECT_EQ(m->_mode, M::MODE_SUCCESS_SCREEN);
  EXPECT_TRUE(m->gameObject()->findChild("success")->activeSelf());
  EXPECT_EQ(sounds("audio/cheer"), 1);
  EXPECT_EQ(bus.getGarbageCount(), 0);
  // "btn_next" builds the next stored level.
  tapNamed("Canvas/success/btn_next", 2);
  runToReady(m);
  EXPECT_EQ(m->_level, 1);
}

TEST_F(GoShoppingMainTest, FailureTextsTellStuckFromOverloaded) {
  GoShoppingMain* m = loadToReady();
  ASSERT_NE(m, nullptr);
  startPlay(*m);
  ShoppingBus& bus = *m->_bus;
  // Shrinks the crew to the two workers spawned below. With the usual 30 there would be others
  // left to send, and two stuck workers would not lose the level.
  bus.maxWorkerAmount = 2;
  YellowWorker* a = spawnWorker(&bus, glm::vec3(30, 1, 30));
  YellowWorker* b = spawnWorker(&bus, glm::vec3(34, 1, 30));
  ASSERT_TRUE(a && b);
  a->_isStuck = true;
  frames(2);
  EXPECT_EQ(m->_mode, M::MODE_PLAYING) << "one of two stuck is not all";
  b->_isStuck = true;
  frames(2);
  EXPECT_EQ(m->_mode, M::MODE_FAILED_SCREEN);
  EXPECT_EQ(textOf(m->gameObject(), "failed/image_label/title"), "Failed. All your workers are stuck.");
  EXPECT_TRUE(a->_stopped && b->_stopped);
  EXPECT_FALSE(bus._canInteraction);
  EXPECT_EQ(stored(GlobalData::KEY_CURRENT_LEVEL), 0);
  // A full truck before completion: the level is lost as overloaded.
  tapNamed("Canvas/failed/btn_restart", 2);
  runToReady(m);
  startPlay(*m);
  // Ten pieces fill this truck at 10 of 48, about 21 %, so it is full long before the 70 % that
  // would have won.
  m->_bus->capacity = 10;
  stackPieces(*m->_bus, 10);
  frames(2);
  EXPECT_EQ(m->_mode, M::MODE_FAILED_SCREEN);
  EXPECT_EQ(textOf(m->gameObject(), "failed/image_label/title"), "Failed. Garbage truck is overloaded.");
}

TEST_F(GoShoppingMainTest, RestartFromTheSettingsPanelReplaysTheSameLevel) {
  GoShoppingMain* m = loadToReady();
  ASSERT_NE(m, nullptr);
  startPlay(*m);
  tapNamed("Canvas/set_buttons/btn_set", 2);
  seconds(0.3f);
  // Completes level 0 with the panel open, which raises the stored level to 1. The replay can then
  // show that it uses the level just played and not the stored one.
  stackPieces(*m->_bus, 34);
  frames(2);
  ASSERT_EQ(stored(GlobalData::KEY_CURRENT_LEVEL), 1);
  tapNamed("Canvas/set_buttons/btn_restart", 2);
  runToReady(m);
  EXPECT_EQ(m->_level, 0) << "the same level, not the stored one";
  EXPECT_FALSE(m->_isLevelCompeleted);
  EXPECT_EQ(m->_bus->getGarbageCount(), 0);
  EXPECT_EQ(WalkMan::s_count, 48) << "the registry was refilled from scratch";
}

TEST_F(GoShoppingMainTest, TheSceneAndItsStreetsLoadCleanlyAndTheLabelsFit) {
  for (int level = 0; level < M::LEVEL_TEMPLATE_COUNT; ++level) {
    GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, level);
    // Created before the load and anew for each street, so lines logged while loading are caught
    // and belong to that street.
    LogCapture log;
    GoShoppingMain* m = loadToReady();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->_mode, M::MODE_READY) << "street " << level;
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    EXPECT_GT(m->_houseDebrisCount, 0);
  }
  // Every label of the canvas, the failure texts included, fits its box, in
  // every language.
  GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, 0);
  for (const LabelRun& run : labelRuns()) {
    SCOPED_TRACE(describe(run));
    // Language and screen size are set before the scene loads, so labels and layout are built for
    // them from the start.
    Lang::setLanguage(run.lang);
    Screen::setSize(run.screen.x, run.screen.y);
    GoShoppingMain* m = loadToReady();
    ASSERT_NE(m, nullptr);
    for (const char* text : {M::TEXT_STUCK, M::TEXT_OVERLOADED}) {
      // The two failure texts share one title, so each is written into it in turn and measured
      // there.
      SceneObject* o = m->gameObject()->findChild("failed/image_label/title");
      o->getComponent<Text>()->text = Lang::text(text);
      // The argument true takes in inactive objects, without which the labels of the hidden result
      // screens would be skipped.
      for (Text* t : m->gameObject()->getComponentsInChildren<Text>(true)) expectLabelFits(t);
    }
  }
}

TEST_F(GoShoppingMainTest, CoinMessagesAreCredited) {
  GoShoppingMain* m = loadToReady();
  ASSERT_NE(m, nullptr);
  // Credits coins from outside the controller, with no delivery or button involved: the balance
  // goes from 0 to 7.
  m->gameObject()->sendMessage("OnMessageAddCoins", int32_t{7});
  EXPECT_EQ(stored(GlobalData::KEY_COINS), 7);
}

}  // namespace
