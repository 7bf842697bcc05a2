/*
 * Plays queued touches and timed frames against the on-screen joystick and three kinds of touch
 * tip, and checks what is shown, where it stands and when it goes away. Input takes effect in the
 * frame after it is queued, so each touch is followed by a frame before anything is checked. One
 * button shared by all tests separates the two behaviours: the joystick and the path tip ignore
 * touches on it, while the slide and tap tips react to them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/ui/UiFixture.h"
#include "paths/XLinePath.h"
#include "platform/ui/Button.h"
#include "ui/JoystickTip.h"
#include "ui/SlideTip.h"
#include "ui/TapToStartTip.h"
#include "ui/TouchDot.h"

namespace {

class TouchTipsTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    canvas = makeCanvas();
    // A button at the left edge, as the settings buttons would be.
    button = makeImage("btn", canvas, {-400, 0}, {200, 200})->gameObject();
    button->addComponent<Button>();
  }
  glm::vec2 onButton() const { return centre({-400, 0}); }
  SceneObject* canvas = nullptr;
  SceneObject* button = nullptr;
};

TEST_F(TouchTipsTest, JoystickReportsTheVectorFromRingToDot) {
  // Anchored to all four corners with no extra size, so the joystick's area covers the whole
  // canvas.
  SceneObject* area = makeRect("joystick", canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  auto* ring = makeImage("ring", area, {0, 0}, {200, 200});
  auto* knob = makeImage("dot", area, {0, 0}, {80, 80});
  auto* stick = area->addComponent<TouchDot>();
  stick->circle = Ref<SceneObject>(ring->gameObject());
  stick->dot = Ref<SceneObject>(knob->gameObject());
  stick->awake();  // the fields are set after it was added
  frames(1);
  EXPECT_FALSE(ring->gameObject()->activeSelf());
  EXPECT_FALSE(knob->gameObject()->activeSelf());

  Input::queueDown(centre({100, 50}));
  frames(1);
  EXPECT_TRUE(ring->gameObject()->activeSelf());
  EXPECT_TRUE(knob->gameObject()->activeSelf());
  EXPECT_EQ(ring->gameObject()->transform().localPosition(), glm::vec3(100, 50, 0));
  EXPECT_EQ(knob->gameObject()->transform().localPosition(), glm::vec3(100, 50, 0)) << "the dot starts on the ring";
  EXPECT_EQ(stick->getDirection(), glm::vec3(0));

  Input::queueMove(centre({140, 80}));
  frames(1);
  // The plain offset in canvas units, not a unit vector: (140 - 100, 80 - 50) = (40, 30).
  EXPECT_EQ(stick->getDirection(), glm::vec3(40, 30, 0));
  EXPECT_EQ(knob->gameObject()->transform().localPosition(), glm::vec3(140, 80, 0));
  Input::queueUp(centre({140, 80}));
  frames(1);
  EXPECT_FALSE(ring->gameObject()->activeSelf());
  EXPECT_FALSE(knob->gameObject()->activeSelf());
  EXPECT_EQ(stick->getDirection(), glm::vec3(40, 30, 0)) << "kept after the finger lifts";

  // A touch that starts on a button shows nothing, even dragged off it.
  Input::queueDown(onButton());
  frames(1);
  Input::queueMove(centre({300, -200}));
  frames(1);
  EXPECT_FALSE(ring->gameObject()->activeSelf());
  // The ignored touch must also leave the vector of the previous drag as it was.
  EXPECT_EQ(stick->getDirection(), glm::vec3(40, 30, 0));
  Input::queueUp(centre({300, -200}));
  frames(1);
}

TEST_F(TouchTipsTest, HandWalksThePathOverAndOverUntilTheGameAreaIsTouched) {
  SceneObject* tip = makeRect("tip", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 400}, {0, 0});
  SceneObject* hand = makeImage("hand", tip, {0, 0}, {100, 100})->gameObject();
  hand->getComponent<Image>()->raycastTarget = false;
  SceneObject* route = SceneObject::create("path", tip);
  // The three points make a leg of 300 along x and then one of 100 upwards. The unequal legs show
  // whether the hand moves by length or by point.
  SceneObject::create("a", route)->transform().setLocalPosition({-150, 0, 0});
  SceneObject::create("b", route)->transform().setLocalPosition({150, 0, 0});
  SceneObject::create("c", route)->transform().setLocalPosition({150, 100, 0});
  auto* path = route->addComponent<XLinePath>();  // 400 long
  path->useLocalPosition = true;
  // The line is built from route's children, so this comes after all three points exist.
  path->updateChildToLinePath();
  auto* jt = tip->addComponent<JoystickTip>();
  jt->path = Ref<XLinePath>(path);
  ASSERT_EQ(jt->_hand.get(), hand);

  auto handAt = [&] { return hand->transform().localPosition(); };
  auto near = [](glm::vec3 a, glm::vec3 b) { return glm::distance(a, b) < 1e-3f; };
  frames(1, 0.25f);
  // A pass takes 3 s at constant speed, so 0.25 s covers a twelfth of 400, about 33.3.
  EXPECT_PRED2(near, handAt(), glm::vec3(-150 + 400 * (0.25f / 3), 0, 0));
  frames(5, 0.25f);  // 1.5 s: halfway along by length
  EXPECT_PRED2(near, handAt(), glm::vec3(50, 0, 0));
  frames(6, 0.25f);  // 3 s: back at the start
  EXPECT_PRED2(near, handAt(), glm::vec3(-150, 0, 0));
  // 2.25 s of 3 s is three quarters of 400, that is 300, which is exactly the corner at b.
  frames(9, 0.25f);  // 5.25 s = 2.25 s into the second pass
  EXPECT_PRED2(near, handAt(), glm::vec3(150, 0, 0));

  tapAt(onButton());
  EXPECT_TRUE(tip->activeSelf()) << "a tap on a button leaves it running";
  // This point lies outside both the button and the tip's own 400 by 400 area, so a touch need not
  // hit the tip to close it.
  tapAt(centre({0, 500}));
  EXPECT_FALSE(tip->activeSelf());
}

TEST_F(TouchTipsTest, SlideAndTapTipsGoAtTheFirstTouchEvenOnAButton) {
  using Make = std::function<bool*(SceneObject*)>;
  // Each entry adds its component and returns the address of that component's hasTouched, so one
  // loop can test two separate types. The pointer stays usable after the touch because the tip is
  // switched off, not destroyed.
  const std::pair<const char*, Make> kinds[] = {
      {"slide", [](SceneObject* o) { return &o->addComponent<SlideTip>()->hasTouched; }},
      {"tap to start", [](SceneObject* o) { return &o->addComponent<TapToStartTip>()->hasTouched; }},
  };
  for (auto& [what, make] : kinds) {
    SCOPED_TRACE(what);
    SceneObject* tip = makeRect("tip", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 100}, {0, 300});
    bool* touched = make(tip);
    frames(3);
    EXPECT_FALSE(*touched);
    EXPECT_TRUE(tip->activeSelf());
    Input::queueDown(onButton());
    frames(1);
    // The finger is still down here: the press alone ends the tip, without waiting for the
    // release.
    EXPECT_TRUE(*touched);
    EXPECT_FALSE(tip->activeSelf());
    // Lifts the finger so that the next kind starts with no touch held.
    Input::queueUp(onButton());
    frames(1);
  }
}

}  // namespace
