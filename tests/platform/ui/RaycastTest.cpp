/*
 * Checks which graphic a screen point hits and how a button turns presses and releases into
 * clicks. The raycast tests build small image trees and query them directly. The button tests
 * queue pointer input, run frames so it is handled, then read a click counter. Points are offsets
 * from the screen centre with y up, so an image at {100, 0} sized {200, 200} covers x 0 to 200 and
 * y -100 to 100.
 */
#include <gtest/gtest.h>

#include <any>

#include "UiFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/Text.h"
#include "platform/ui/UI.h"

namespace {

class RaycastTest : public UiFixture {};

TEST_F(RaycastTest, PicksTheTopmostTargetInDrawOrder) {
  SceneObject* canvas = makeCanvas();
  Image* back = makeImage("back", canvas, {0, 0}, {400, 400});
  Image* front = makeImage("front", canvas, {100, 0}, {200, 200});
  Image* child = makeImage("child", back->gameObject(), {-100, 0}, {100, 100});  // drawn before "front"
  // x 150 lies in both "back" (-200 to 200) and "front" (0 to 200), so only draw order decides.
  EXPECT_EQ(UI::raycast(centre({150, 0})), front);
  EXPECT_EQ(UI::raycast(centre({-100, 0})), child);
  EXPECT_EQ(UI::raycast(centre({-150, 150})), back);
  EXPECT_EQ(UI::raycast(centre({300, 0})), nullptr);
  // The full list runs from the topmost graphic down.
  EXPECT_EQ(UI::raycastAll(centre({150, 0})), (std::vector<Graphic*>{front, back}));
}

TEST_F(RaycastTest, IgnoresNonTargetsInactiveObjectsAndDisabledGraphics) {
  SceneObject* canvas = makeCanvas();
  Image* back = makeImage("back", canvas, {0, 0}, {400, 400});
  Image* glass = makeImage("glass", canvas, {0, 0}, {400, 400});
  // "glass" is drawn over "back" and covers it fully, so "back" can only win if the flag is
  // honoured.
  glass->raycastTarget = false;
  EXPECT_EQ(UI::raycast(centre()), back);

  Image* hidden = makeImage("hidden", canvas, {0, 0}, {400, 400});
  hidden->gameObject()->setActive(false);
  EXPECT_EQ(UI::raycast(centre()), back);

  Image* off = makeImage("off", canvas, {0, 0}, {400, 400});
  off->setEnabled(false);
  EXPECT_EQ(UI::raycast(centre()), back);

  // Texts catch nothing unless asked to.
  SceneObject* label = makeRect("label", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 400}, {0, 0});
  label->addComponent<Text>()->text = "Hello";
  EXPECT_EQ(UI::raycast(centre()), back);

  canvas->setActive(false);
  EXPECT_EQ(UI::raycast(centre()), nullptr);
}

TEST_F(RaycastTest, HigherSortingOrderAndOverlayCanvasesAreOnTop) {
  SceneObject* low = makeCanvas(Canvas::ScreenSpaceOverlay, "Canvas");
  SceneObject* high = makeCanvas(Canvas::ScreenSpaceOverlay, "Popup");
  Image* a = makeImage("a", low, {0, 0}, {200, 200});
  Image* b = makeImage("b", high, {0, 0}, {200, 200});
  // Neither canvas sets a sorting order, so the one created later wins the tie.
  EXPECT_EQ(UI::raycast(centre()), b);
  low->getComponent<Canvas>()->sortingOrder = 5;
  EXPECT_EQ(UI::raycast(centre()), a);
}

TEST_F(RaycastTest, MaskClipsWhatLiesOutsideIt) {
  SceneObject* canvas = makeCanvas();
  Image* view = makeImage("view", canvas, {0, 0}, {200, 200});
  view->gameObject()->addComponent<RectMask>();
  // The row spans y 50 to 150 and the view ends at y 100. The point at 80 is inside both; 130 is
  // on the row but past the mask.
  Image* row = makeImage("row", view->gameObject(), {0, 100}, {200, 100});  // half outside, above
  EXPECT_EQ(UI::raycast(centre({0, 80})), row);
  EXPECT_EQ(UI::raycast(centre({0, 130})), nullptr);
}

TEST_F(RaycastTest, TargetResolverNamesTheCentreOfActiveObjects) {
  SceneObject* canvas = makeCanvas();
  // Stretched anchors with zero size make the panel fill the canvas, so the button's offset still
  // counts from the screen centre: (640, 660).
  SceneObject* panel = makeRect("normal", canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  makeImage("btn_play", panel, {100, -300}, {300, 120});
  auto p = Input::resolveTarget("Canvas/normal/btn_play");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(*p, centre({100, -300}));
  panel->setActive(false);
  EXPECT_FALSE(Input::resolveTarget("Canvas/normal/btn_play").has_value());
  EXPECT_FALSE(Input::resolveTarget("Canvas/normal/nothing").has_value());
}

class ButtonTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    canvas = makeCanvas();
    image = makeImage("btn_play", canvas, {0, 0}, {300, 120});
    button = image->gameObject()->addComponent<Button>();
    button->onClick.add([this] { ++clicks; });
    // One frame runs before any input, so the tests start from a button already in the scene.
    frames(1);
  }
  SceneObject* canvas = nullptr;
  Image* image = nullptr;
  Button* button = nullptr;
  int clicks = 0;
};

TEST_F(ButtonTest, ClicksOnPressAndReleaseOverIt) {
  tapAt(centre({100, 20}));
  EXPECT_EQ(clicks, 1);
  // Further frames without input must not repeat the click.
  frames(3);
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, NoClickWhenPressOrReleaseIsElsewhere) {
  Input::queueDown(centre());
  frames(1);
  // The button reaches only 60 units above its centre, so 400 is well clear of it.
  Input::queueMove(centre({0, 400}));
  Input::queueUp(centre({0, 400}));
  frames(2);
  EXPECT_EQ(clicks, 0) << "released off the button";

  Input::queueDown(centre({0, 400}));
  frames(1);
  Input::queueMove(centre());
  Input::queueUp(centre());
  frames(2);
  EXPECT_EQ(clicks, 0) << "pressed off the button";

  // Leaving and coming back while held still clicks.
  Input::queueDown(centre());
  frames(1);
  Input::queueMove(centre({0, 400}));
  frames(1);
  Input::queueMove(centre());
  Input::queueUp(centre());
  frames(2);
  // The count carries over from the two failed attempts, so 1 means only this last gesture
  // clicked.
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, CoveredOrNotInteractableButtonsDoNotClick) {
  button->interactable = false;
  tapAt(centre());
  EXPECT_EQ(clicks, 0);
  // Restored so that the cover alone can stop the next tap.
  button->interactable = true;
  // A later sibling is drawn on top. It has no Button, so the tap ends there and does not fall
  // through.
  makeImage("cover", canvas, {0, 0}, {600, 600});
  tapAt(centre());
  EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonTest, ClickOnAChildGraphicCountsForTheButton) {
  // The icon lies within the button and is drawn over it, so the tap hits the icon first and has
  // to be passed up to the parent's Button.
  Image* icon = makeImage("icon", image->gameObject(), {-100, 0}, {80, 80});
  (void)icon;
  tapAt(centre({-100, 0}));
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, SendsItsMessageWithItselfToTheClickTarget) {
  SceneObject* target = SceneObject::create("controller");
  auto* receiver = target->addComponent<RectMask>();  // any component can take messages
  SceneObject* got = nullptr;
  // any_cast throws unless the message holds exactly a SceneObject*, so the argument's type is
  // checked too.
  receiver->registerMessage("onBtnClicked", [&](const std::any& a) { got = std::any_cast<SceneObject*>(a); });
  button->clickTarget = Ref<SceneObject>(target);
  tapAt(centre());
  EXPECT_EQ(got, button->gameObject());
}

TEST_F(ButtonTest, PressLookDarkensAndShrinksWhileHeld) {
  Input::queueDown(centre());
  // The look changes over several frames, so it gets ten to pass the thresholds below.
  frames(10);
  EXPECT_TRUE(button->isPressed());
  EXPECT_LT(image->tint.r, 0.9f);
  EXPECT_LT(button->visualScale(), 1.0f);
  EXPECT_EQ(image->transform().localScale(), glm::vec3(1.0f));  // a look only
  Input::queueUp(centre());
  // Ten frames must also be enough to return to exactly 1, not just close to it.
  frames(10);
  EXPECT_FALSE(button->isPressed());
  EXPECT_FLOAT_EQ(image->tint.r, 1.0f);
  EXPECT_FLOAT_EQ(button->visualScale(), 1.0f);
}

}  // namespace
