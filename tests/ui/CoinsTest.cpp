/*
 * Follows coins from pickup to the stored total and on to the counter label. A triggered FlyCoin
 * flies by means of the Actions tween on its object, then reports to the canvas, which credits the
 * "coins" value in GlobalData. CoinsButton polls that value in game time and writes it to the
 * label. The store outlives a scene, so it is emptied before and after each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SceneFixture.h"
#include "core/Actions.h"
#include "core/GlobalData.h"
#include "platform/base/Time.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "ui/CoinsButton.h"
#include "ui/CoinsReceiver.h"
#include "ui/FlyCoin.h"

namespace {

class CoinsTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    GlobalData::deleteAll();
    canvas = SceneObject::create("Canvas");
    canvas->addComponent<Canvas>();
  }
  void TearDown() override {
    GlobalData::deleteAll();
    SceneFixture::TearDown();
  }
  Text* counter() {
    SceneObject* o = SceneObject::create("coins", canvas);
    // The "title" label exists before CoinsButton is added, so the component can find it from its
    // first moment.
    Text* t = SceneObject::create("title", o)->addComponent<Text>();
    o->addComponent<CoinsButton>();
    return t;
  }
  SceneObject* canvas = nullptr;
};

TEST_F(CoinsTest, CounterFollowsTheStoreWithinHalfASecond) {
  GlobalData::setInt("coins", 120);
  Text* label = counter();
  frames(1, 0.125f);
  EXPECT_EQ(label->text, "120");
  GlobalData::setInt("coins", 20);
  int frame = 0;
  // The cap of 20 frames ends the loop if the label never changes; the checks below then fail
  // instead of hanging.
  while (label->text != "20" && frame < 20) {
    frames(1, 0.125f);
    ++frame;
  }
  // Polled every 0.5 s of game time; the poll itself takes a frame.
  EXPECT_LE(frame * 0.125f, 0.5f + 0.125f);
  EXPECT_EQ(label->text, "20");

  // A change undone within one poll interval never shows.
  frames(1, 0.125f);  // just polled
  GlobalData::setInt("coins", 99);
  frames(1, 0.125f);
  GlobalData::setInt("coins", 20);
  // Eight frames of 0.125 s make one second, long enough to cover the next poll.
  for (int i = 0; i < 8; ++i) {
    frames(1, 0.125f);
    EXPECT_EQ(label->text, "20");
  }
}

TEST_F(CoinsTest, CounterStopsPollingWhileTimeStands) {
  Text* label = counter();
  frames(1);
  EXPECT_EQ(label->text, "0");
  Time::setTimeScale(0);
  frames(2);
  // Changed while time stands, so 120 frames must pass without the label noticing.
  GlobalData::setInt("coins", 5);
  frames(120);
  EXPECT_EQ(label->text, "0");
  Time::setTimeScale(1);
  // At 60 frames a second 40 frames are 0.67 s, more than one poll interval.
  frames(40);
  EXPECT_EQ(label->text, "5");
}

TEST_F(CoinsTest, FlyingCoinStartsOneFlightAndReportsOneCoinToTheCanvas) {
  int got = 0, total = 0;
  canvas->addComponent<CoinsButton>()->registerMessage("onGetCoins", [&](const std::any& a) {
    ++got;
    total += std::any_cast<int>(a);
  });
  SceneObject* coin = SceneObject::create("coin");
  coin->transform().setPosition({1, 2, 3});
  auto* tween = coin->addComponent<Actions>();
  tween->type = Actions::MoveTo;
  tween->isWorldPosition = true;
  tween->duration = 0.5f;
  auto* fly = coin->addComponent<FlyCoin>();
  frames(1);
  fly->onTriggerEnter(nullptr);
  fly->onTriggerEnter(nullptr);  // a second collider in the same frame
  EXPECT_TRUE(fly->_isflying);
  // The target is the coin's start (1, 2, 3) plus (5, 10, 0).
  EXPECT_EQ(tween->moveToPosition, glm::vec3(6, 12, 3));
  // The raw pointer dangles once the coin is destroyed; the Ref turns false instead.
  Ref<SceneObject> r(coin);
  frames(15);
  EXPECT_GT(coin->transform().position().y, 2);
  // Nothing is reported in mid-flight.
  EXPECT_EQ(got, 0);
  frames(20);
  EXPECT_FALSE(r) << "destroyed when its flight ends";
  EXPECT_EQ(got, 1);
  EXPECT_EQ(total, 1);
  EXPECT_EQ(GlobalData::intByKey("coins", 0), 1) << "the canvas credits the collected coin";
}

// Whether the scene's canvas carries a receiver or not, each collected coin
// is credited exactly once.
TEST_F(CoinsTest, EachCollectedCoinIsCreditedOnce) {
  for (bool inContent : {true, false}) {
    SCOPED_TRACE(inContent ? "receiver in the scene" : "no receiver in the scene");
    // Both passes start at 10, so three coins must give 13 whatever the first pass left.
    GlobalData::setInt("coins", 10);
    if (inContent) canvas->addComponent<CoinsReceiver>();
    std::vector<Ref<SceneObject>> coins;
    for (int i = 0; i < 3; ++i) {
      SceneObject* coin = SceneObject::create("coin");
      auto* tween = coin->addComponent<Actions>();
      tween->type = Actions::MoveTo;
      tween->isWorldPosition = true;
      tween->duration = 0.2f;
      coin->addComponent<FlyCoin>();
      coins.emplace_back(coin);
    }
    frames(1);
    for (auto& c : coins) c->getComponent<FlyCoin>()->onTriggerEnter(nullptr);
    frames(30);
    EXPECT_EQ(GlobalData::intByKey("coins", 0), 13);
    // Without a receiver in the scene one is added on demand, and three coins still share that
    // one.
    EXPECT_EQ(canvas->getComponents<CoinsReceiver>().size(), 1u);
    // Removed at once, so the second pass really begins without a receiver.
    SceneObject::destroyImmediate(canvas->getComponent<CoinsReceiver>());
  }
}

}  // namespace
