/*
 * Checks timed callbacks, the replacement of creator objects by their templates, and a steady
 * rotation, by advancing frames and looking at counters, logs and the scene tree. Delayed calls
 * are registered on a host component and fire from later frames, in game or real time. Creators
 * are expanded synchronously by one call that returns the new object, so those cases need no
 * frames. LogCapture objects are made just before the call whose output they count.
 */
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "core/AutoCreateInstance.h"
#include "core/AutoRotation.h"
#include "core/DelayCallbackManager.h"
#include "core/Utils.h"
#include "platform/base/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/ObjectTemplate.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"

namespace {

using DelayTest = SceneFixture;

TEST_F(DelayTest, RunDelayFiresOnceInALaterFrameInTheChosenTime) {
  SceneObject* o = SceneObject::create("host");
  auto* host = o->addComponent<DelayCallbackManager>();
  int zero = 0, game = 0, real = 0;
  // A delay of 0 still waits for the next frame, so a caller can finish its own work before the
  // callback runs.
  Utils::runDelay(host, [&] { ++zero; }, 0, false);
  EXPECT_EQ(zero, 0) << "never during the call";
  Utils::runDelay(host, [&] { ++game; }, 1, false);
  Utils::runDelay(host, [&] { ++real; }, 1, true);
  frames(1);
  EXPECT_EQ(zero, 1);
  Time::setTimeScale(0);
  // Seventy frames of 1/60 s are about 1.17 s, enough for a 1 s delay. At scale 0 only the
  // real-time callback gets there; the other has counted a single frame so far.
  frames(70);
  EXPECT_EQ(game, 0);
  EXPECT_EQ(real, 1);
  Time::setTimeScale(1);
  frames(70);
  EXPECT_EQ(game, 1);
  // Another full delay goes by to show that none of the three fires twice.
  frames(70);
  EXPECT_EQ(zero + game + real, 3);
}

TEST_F(DelayTest, RunDelayOnADeactivatedHostNeverFires) {
  SceneObject* o = SceneObject::create("host");
  auto* host = o->addComponent<DelayCallbackManager>();
  int n = 0;
  Utils::runDelay(host, [&] { ++n; }, 0.5f, false);
  frames(5);
  // Only 5 of the 30 frames have passed. Deactivating discards the pending call instead of pausing
  // it: after reactivation 60 more frames, twice the delay, bring nothing.
  o->setActive(false);
  frames(60);
  o->setActive(true);
  frames(60);
  EXPECT_EQ(n, 0);
}

TEST_F(DelayTest, CallbackManagerOrderAndCallbacksAddedInsideCallbacks) {
  auto* m = SceneObject::create("m")->addComponent<DelayCallbackManager>();
  std::vector<std::string> order;
  m->addCallback(0.05f, [&] { order.push_back("first"); }, false);
  // Due at the same time as the first callback, so the order of adding decides. The nested one has
  // no delay and runs in the same frame, after the callback that added it, which means the list
  // grows while it is being worked through.
  m->addCallback(0.05f, [&] {
    order.push_back("second");
    m->addCallback(0.0f, [&] { order.push_back("nested"); }, false);
  }, false);
  m->addCallback(0, [&] { order.push_back("zero"); }, true);
  frames(1);
  EXPECT_EQ(order, (std::vector<std::string>{"zero"}));
  // 0.05 s is three frames of 1/60 s, one of which has already passed.
  frames(2);
  EXPECT_EQ(order, (std::vector<std::string>{"zero", "first", "second", "nested"}));
  EXPECT_TRUE(m->_datas.empty());
}

TEST_F(DelayTest, WaitObjectRepeatsDroppingTheOvershoot) {
  int fired = 0;
  // With frames of 0.3 s the wait reaches 0.6 in the second frame, fires and starts again from 0,
  // hence 2, 4, 6. Carrying the extra 0.1 over would make the third firing come in step 5, at 1.5
  // s in all.
  Utils::WaitObject w(0.5f, [&] { ++fired; });
  std::vector<int> firedAt;
  for (int step = 1; step <= 6; ++step) {
    frames(1, 0.3f);
    int before = fired;
    // The object does not tick by itself; its owner calls update() once a frame.
    w.update();
    if (fired != before) firedAt.push_back(step);
  }
  EXPECT_EQ(firedAt, (std::vector<int>{2, 4, 6}));
}

TEST_F(DelayTest, CreatorsAreReplacedByTheirTemplatesRecursively) {
  SceneObject* parent = SceneObject::create("parent");
  parent->transform().setLocalScale(glm::vec3(2));
  SceneObject* creator = SceneObject::create("creator", parent);
  creator->transform().setLocalPosition({1, 0, 0});
  creator->transform().setLocalEulerAngles({0, 30, 0});
  creator->transform().setLocalScale(glm::vec3(0.5f));
  auto* ac = creator->addComponent<AutoCreateInstance>();
  ac->objectTemplate = Resources::load<ObjectTemplate>("prefabs/test/two_creators");
  ASSERT_TRUE(ac->objectTemplate);
  // The creator is destroyed by the call below, so its raw pointer must not be used afterwards.
  // The Ref turns false instead.
  Ref<SceneObject> rc(creator);
  SceneObject* made = ac->createObjectAndDeleteSelf();
  ASSERT_NE(made, nullptr);
  EXPECT_FALSE(rc);
  EXPECT_EQ(made->parent(), parent);
  // The new object takes over the creator's local placement under the same parent: local x = 1
  // under a parent scaled by 2 is 2 in the world, while the local scale stays 0.5.
  EXPECT_NEAR(made->transform().position().x, 2, 1e-4);
  EXPECT_NEAR(made->transform().localEulerAngles().y, 30, 1e-3);
  EXPECT_NEAR(made->transform().localScale().x, 0.5f, 1e-6);
  EXPECT_EQ(made->getComponentsInChildren<AutoCreateInstance>(true).size(), 0u);
  EXPECT_NE(made->findChild("crate"), nullptr);
  EXPECT_NE(made->findChild("recorded_root"), nullptr);
  // No template: stays.
  SceneObject* idle = SceneObject::create("idle");
  EXPECT_EQ(idle->addComponent<AutoCreateInstance>()->createObjectAndDeleteSelf(), nullptr);
  EXPECT_EQ(SceneObject::find("idle"), idle);
}

// A creator inside another creator's object goes with it, without touching
// freed memory (ASan saw the old walk read it), and the walk goes on.
TEST_F(DelayTest, ACreatorInsideAnotherCreatorsObjectGoesWithItAndTheRestExpand) {
  SceneObject* holder = SceneObject::create("holder");
  auto* ac = SceneObject::create("creator", holder)->addComponent<AutoCreateInstance>();
  ac->objectTemplate = Resources::load<ObjectTemplate>("prefabs/test/creator_in_creator");
  LogCapture log;
  SceneObject* made = ac->createObjectAndDeleteSelf();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getComponentsInChildren<AutoCreateInstance>(true).size(), 0u);
  std::vector<std::string> kids;
  for (SceneObject* c : made->children()) kids.push_back(c->name);
  EXPECT_EQ(kids, (std::vector<std::string>{"crate", "crate"})) << "outer and after expanded, inner gone";
  EXPECT_EQ(made->findChild("recorded_root"), nullptr);
  // Asserted because the next line indexes the first entry. The one line allowed must name the
  // creator that was dropped.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("\"inner\""), std::string::npos) << log.lines()[0];
}

// A template that holds a creator of itself, directly or through another
// template, stops with one log line instead of recursing without end.
TEST_F(DelayTest, CreatorsOfTheirOwnTemplateStopWithOneLogLine) {
  struct Case {
    const char* tpl;
    int copies;  // instances of the template made before the loop is seen
  };
  for (Case c : {Case{"prefabs/test/creator_of_itself", 1}, Case{"prefabs/test/creator_ping", 2}}) {
    SCOPED_TRACE(c.tpl);
    // Clears the scene between the cases, so the second does not start with leftovers of the
    // first.
    Engine::instance().clear();
    auto* ac = SceneObject::create("start")->addComponent<AutoCreateInstance>();
    ac->objectTemplate = Resources::load<ObjectTemplate>(c.tpl);
    LogCapture log;
    SceneObject* made = ac->createObjectAndDeleteSelf();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines().front().find("holds a creator of itself"), std::string::npos) << log.lines().front();
    int depth = 0;
    // Follows first children only, which is enough to measure a chain of nested instances. The
    // limit is 3 levels for the template that holds itself and 5 for the one that goes through
    // another.
    for (SceneObject* o = made; o; o = o->childCount() ? o->child(0) : nullptr) ++depth;
    EXPECT_LE(depth, 2 * c.copies + 1) << "stopped at the first repeat";
    // The creator that would repeat stays as it is; expanding again is refused again.
    auto left = made->getComponentsInChildren<AutoCreateInstance>(true);
    EXPECT_FALSE(left.empty());
  }
}

TEST_F(DelayTest, AutoRotationTurnsAFullCircleInSixMinutesAndStopsAtScaleZero) {
  SceneObject* o = SceneObject::create("spinner");
  o->addComponent<AutoRotation>();
  frames(1, 0.25f);  // start frame
  glm::quat q0 = o->transform().localRotation();
  // 720 * 0.25 s = 180 s, and half a turn in that time is one degree a second about the y axis.
  frames(720, 0.25f);  // 180 s: half a turn
  // A quaternion and its negative describe the same rotation, so the absolute dot product is
  // compared: 1 means equal orientation whatever the sign.
  EXPECT_NEAR(std::abs(glm::dot(o->transform().localRotation(), q0 * glm::angleAxis(glm::radians(180.f), glm::vec3(0, 1, 0)))), 1, 1e-3);
  Time::setTimeScale(0);
  glm::quat q1 = o->transform().localRotation();
  frames(100, 0.25f);
  EXPECT_NEAR(std::abs(glm::dot(o->transform().localRotation(), q1)), 1, 1e-6);
}

}  // namespace
