/*
 * Drives the settings panel prefab by handing its own children to onBtnClicked, then reads back
 * which children are active, where they stand and what the GlobalData store holds. Every name
 * passed to the panel's callback collects in one list, so a test can check both what was reported
 * and in which order. The sliding steps are spread over frames, so the tests advance time in 0.02
 * s frames and count them against the delays. The store outlives a single test and is therefore
 * emptied before and after each one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneFixture.h"
#include "core/GlobalData.h"
#include "platform/base/Time.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "core/Actions.h"
#include "ui/SetButtons.h"

namespace {

// The game's settings panel template under a canvas.
class SetButtonsTest : public SceneFixture {
 protected:
  // The store is emptied before the panel is instantiated, so the panel starts from the defaults
  // and not from an earlier test's switches. A failed ASSERT here makes gtest skip the test body,
  // so the tests may use panel and set unchecked.
  void SetUp() override {
    SceneFixture::SetUp();
    Resources::setRoot(QUARTET_DEFAULT_ASSETS);
    GlobalData::deleteAll();
    SceneObject* canvas = SceneObject::create("Canvas");
    canvas->addComponent<Canvas>();
    panel = SceneObject::instantiate("prefabs/ui/set_buttons", canvas);
    ASSERT_NE(panel, nullptr);
    set = panel->getComponent<SetButtons>();
    ASSERT_NE(set, nullptr);
    set->setCallback([this](const std::string& n) { reported.push_back(n); });
    frames(1);
  }
  void TearDown() override {
    GlobalData::deleteAll();
    SceneFixture::TearDown();
  }
  SceneObject* child(const std::string& p) const { return panel->findChild(p); }
  // Reads the object's own flag, not its parents': btn_sound/yes can be on while btn_sound itself
  // is hidden, as in the first test.
  bool on(const std::string& p) const { return child(p)->activeSelf(); }
  void press(const std::string& b) { set->onBtnClicked(child(b)); }

  SceneObject* panel = nullptr;
  SetButtons* set = nullptr;
  std::vector<std::string> reported;
};

TEST_F(SetButtonsTest, StartsClosedWithTheGearAndBothSwitchesOn) {
  EXPECT_FALSE(set->_isSetButtonShown);
  EXPECT_FALSE(on("btn_sound"));
  EXPECT_FALSE(on("btn_restart"));
  EXPECT_TRUE(on("btn_set/set"));
  EXPECT_FALSE(on("btn_set/pause"));
  EXPECT_TRUE(on("btn_sound/yes"));
  EXPECT_FALSE(on("btn_sound/no"));
  EXPECT_TRUE(on("btn_shake/yes"));
  EXPECT_FALSE(on("btn_shake/no"));
}

TEST_F(SetButtonsTest, SwitchesToggleTheStoreAndTheirIconsAndAreReported) {
  press("btn_sound");
  // The stored value runs opposite to the icon: 1 goes with "no" and 0 with "yes". The fallback of
  // -1 tells a missing key from a stored 0.
  EXPECT_EQ(GlobalData::intByKey("play_sound", -1), 1);
  EXPECT_FALSE(on("btn_sound/yes"));
  EXPECT_TRUE(on("btn_sound/no"));
  press("btn_shake");
  press("btn_shake");
  EXPECT_EQ(GlobalData::intByKey("phone_vibrate", -1), 0);
  EXPECT_TRUE(on("btn_shake/yes"));
  press("btn_sound");
  EXPECT_EQ(GlobalData::intByKey("play_sound", -1), 0);
  EXPECT_TRUE(on("btn_sound/yes"));
  EXPECT_EQ(reported, (std::vector<std::string>{"btn_sound", "btn_shake", "btn_shake", "btn_sound"}));
}

TEST_F(SetButtonsTest, StaggeredPopOutRunsInRealTimeWhileThePauseHoldsGameTime) {
  Time::setTimeScale(0);
  const double gameTime = Time::time();
  press("btn_set");
  EXPECT_TRUE(set->_isSetButtonShown);
  EXPECT_EQ(reported, (std::vector<std::string>{"btn_set"}));
  EXPECT_FALSE(on("btn_sound")) << "nothing moves during the call";
  const glm::vec3 soundShown(70, -245, 0), restartShown(70, -405, 0);

  frames(1, 0.02f);  // the first button's zero delay is over
  EXPECT_TRUE(on("btn_sound"));
  EXPECT_FALSE(on("btn_restart"));
  EXPECT_FLOAT_EQ(child("btn_sound")->getComponent<Actions>()->duration, 0.1f);
  // Two frames make 0.04 s, short of the 0.05 s delay; the third makes 0.06 s and brings restart
  // out.
  frames(1, 0.02f);
  EXPECT_FALSE(on("btn_restart")) << "0.05 s after the first";
  frames(1, 0.02f);
  EXPECT_TRUE(on("btn_restart"));
  frames(10, 0.02f);
  EXPECT_EQ(child("btn_sound")->transform().localPosition(), soundShown) << "slid out from under the gear";
  EXPECT_EQ(child("btn_restart")->transform().localPosition(), restartShown);
  EXPECT_EQ(Time::time(), gameTime) << "all of it in real time";

  frames(3, 0.02f);
  EXPECT_TRUE(on("btn_home")) << "the home button last, 0.05 s after restart";
  frames(10, 0.02f);
  const glm::vec3 homeShown(70, -565, 0);
  EXPECT_EQ(child("btn_home")->transform().localPosition(), homeShown);

  // Hiding goes the other way round: home first, then restart 0.05 s later.
  press("btn_set");
  frames(1, 0.02f);
  EXPECT_TRUE(on("btn_home")) << "tucked away by its tween, then hidden";
  frames(1, 0.02f);
  EXPECT_GT(child("btn_home")->transform().localPosition().y, homeShown.y) << "moving in";
  EXPECT_EQ(child("btn_restart")->transform().localPosition(), restartShown) << "not yet";
  // Each holds the frame, counted from the hiding press, at which the button was first seen off.
  // Zero means not yet, so a button that never hides fails the lower bounds below.
  int homeGone = 0, restartGone = 0, soundGone = 0;
  for (int f = 3; f <= 24; ++f) {
    frames(1, 0.02f);
    if (!homeGone && !on("btn_home")) homeGone = f;
    if (!restartGone && !on("btn_restart")) restartGone = f;
    if (!soundGone && !on("btn_sound")) soundGone = f;
  }
  // The 0.1 s tween takes five frames after the first one, hence 6, with one frame of slack. The
  // 0.05 s stagger is 2.5 frames, hence gaps of 2 or 3.
  EXPECT_GE(homeGone, 6) << "after its 0.1 s tween";
  EXPECT_LE(homeGone, 7);
  EXPECT_GE(restartGone - homeGone, 2) << "0.05 s apart";
  EXPECT_LE(restartGone - homeGone, 3);
  EXPECT_GE(soundGone - restartGone, 2);
  EXPECT_LE(soundGone - restartGone, 3);
  EXPECT_FALSE(set->_isSetButtonShown);
}

TEST_F(SetButtonsTest, RestartNoAdsAndThePauseGearCloseAtOnce) {
  press("btn_set");
  frames(20, 0.02f);
  ASSERT_TRUE(on("btn_restart"));
  press("btn_restart");
  // No frame has run since the press, so the buttons must be hidden within the call itself,
  // without the staggered tweens.
  EXPECT_FALSE(on("btn_restart"));
  EXPECT_FALSE(on("btn_sound"));

  press("btn_set");
  frames(20, 0.02f);
  SceneObject* noAds = SceneObject::create("btn_no_ads", panel);
  set->onBtnClicked(noAds);
  EXPECT_FALSE(on("btn_sound"));
  EXPECT_EQ(reported.back(), "btn_no_ads");

  press("btn_set");
  set->showPauseButton(true);  // while the pop-out is still pending
  EXPECT_TRUE(on("btn_set/pause"));
  EXPECT_FALSE(on("btn_set/set"));
  EXPECT_FALSE(set->_isSetButtonShown);
  // 0.4 s is longer than the whole pop-out, so a step left over from the press would have shown
  // itself by now.
  frames(20, 0.02f);
  EXPECT_FALSE(on("btn_sound")) << "a pending step of the closed panel does not reopen it";
  EXPECT_FALSE(on("btn_restart"));
  EXPECT_EQ(reported, (std::vector<std::string>{"btn_set", "btn_restart", "btn_set", "btn_no_ads", "btn_set"}));
}

}  // namespace
