/*
 * Checks how anchors, pivot, size and anchored position become screen rectangles, and how canvas
 * scaling, a camera and moves made by code affect them. Rectangles are x, y, width and height in
 * pixels, with y running up from the bottom-left corner. The table covers single rectangles at the
 * reference size, where one unit is one pixel; the other tests nest objects, resize the screen or
 * change transforms. Those that read a local position back call sync or a layout pass first, since
 * that brings the transform and the anchored position into line.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "UiFixture.h"
#include "platform/render/Camera.h"
#include "platform/ui/UISystem.h"

namespace {

// One rectangle and where it must land. The size is added to the span between the anchors: with
// equal anchors it is the plain size, while -96 across a full width of 1080 leaves 984, a margin
// of 48 on each side.
struct LayoutCase {
  const char* what;
  glm::vec2 anchorMin, anchorMax, pivot, size, pos;
  Rect expected;  // on a 1080 x 1920 screen
};

class RectLayoutTest : public UiFixture, public ::testing::WithParamInterface<LayoutCase> {};

// Compares each side within a tolerance, because scale factors and camera projection bring
// rounding; what names the failing case.
void expectRect(const Rect& got, const Rect& want, const char* what, float tol = 0.01f) {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.width, want.width, tol) << what;
  EXPECT_NEAR(got.height, want.height, tol) << what;
}

TEST_P(RectLayoutTest, PlacesRectangleByAnchorsAndPivot) {
  const LayoutCase& c = GetParam();
  SceneObject* canvas = makeCanvas();
  SceneObject* o = makeRect("o", canvas, c.anchorMin, c.anchorMax, c.pivot, c.size, c.pos);
  expectRect(RectLayout::screenRect(o), c.expected, c.what);
}

// With equal anchors, an edge is the anchor point plus the position less pivot times size. The
// top-right case gives 1080 - 48 - 300 = 732 and 1920 - 48 - 110 = 1762. Test names are built from
// the index because the labels contain spaces and punctuation, which GoogleTest does not accept in
// names.
INSTANTIATE_TEST_SUITE_P(
    Anchors, RectLayoutTest,
    ::testing::Values(
        LayoutCase{"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {0, 0}, {440, 910, 200, 100}},
        LayoutCase{"offset from the centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {100, -50}, {540, 860, 200, 100}},
        LayoutCase{"top-right corner, pivot in the corner", {1, 1}, {1, 1}, {1, 1}, {300, 110}, {-48, -48}, {732, 1762, 300, 110}},
        LayoutCase{"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-96, -96}, {0, 0}, {48, 48, 984, 1824}},
        LayoutCase{"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 200}, {0, 50}, {0, 50, 1080, 200}},
        LayoutCase{"pivot bottom-left at the centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400}, {0, 0}, {540, 960, 400, 400}}),
    [](const auto& tp) { return "case" + std::to_string(tp.index); });

class RectLayoutBehaviour : public UiFixture {};

TEST_F(RectLayoutBehaviour, NestedRectanglesUseTheirParentsRectangle) {
  SceneObject* canvas = makeCanvas();
  // With its pivot at the bottom-left, the panel covers 540 to 940 across and 960 to 1360 up. The
  // corner therefore starts at 940 - 100 = 840 and 1360 - 100 = 1260.
  SceneObject* panel = makeRect("panel", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400}, {0, 0});
  SceneObject* corner = makeRect("corner", panel, {1, 1}, {1, 1}, {1, 1}, {100, 100}, {0, 0});
  SceneObject* fill = makeRect("fill", panel, {0, 0}, {1, 0.5f}, {0.5f, 0.5f}, {-20, 0}, {0, 0});
  expectRect(RectLayout::screenRect(corner), {840, 1260, 100, 100}, "corner");
  expectRect(RectLayout::screenRect(fill), {550, 960, 380, 200}, "lower half less 10 a side");
}

TEST_F(RectLayoutBehaviour, ScalerKeepsLayoutAcrossScreenSizes) {
  SceneObject* canvas = makeCanvas();
  SceneObject* coins = makeRect("coins", canvas, {1, 1}, {1, 1}, {1, 1}, {300, 110}, {-48, -48});
  SceneObject* mid = makeRect("mid", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 200}, {0, 0});

  Screen::setSize(540, 960);  // half the reference: half-size everything
  EXPECT_FLOAT_EQ(canvas->getComponent<Canvas>()->scaleFactor(), 0.5f);
  // The margin of 48 halves to 24, so x is 540 - 24 - 150 = 366 and y is 960 - 24 - 55 = 881.
  expectRect(RectLayout::screenRect(coins), {366, 881, 150, 55}, "phone, corner");
  expectRect(RectLayout::screenRect(mid), {220, 430, 100, 100}, "phone, centre");

  Screen::setSize(1280, 720);  // landscape: the whole height shows, more at the sides
  // The smaller ratio wins: 720 / 1920 = 0.375 against 1280 / 1080, about 1.19. Below, 348 is the
  // width 300 plus the margin 48, and 158 is 110 plus 48.
  float s = 720.0f / 1920.0f;
  EXPECT_FLOAT_EQ(canvas->getComponent<Canvas>()->scaleFactor(), s);
  expectRect(RectLayout::screenRect(coins), {1280 - 348 * s, 720 - 158 * s, 300 * s, 110 * s}, "landscape, corner");
  EXPECT_NEAR(RectLayout::size(canvas).y, 1920.0f, 0.01f);

  Screen::setSize(450, 975);  // a tall phone: the whole width stays, more shows above and below
  EXPECT_FLOAT_EQ(canvas->getComponent<Canvas>()->scaleFactor(), 450.0f / 1080.0f);
  EXPECT_NEAR(RectLayout::size(canvas).x, 1080.0f, 0.01f);
  // In canvas units the height grows to 975 * 1080 / 450 = 2340, more than the reference 1920.
  EXPECT_NEAR(RectLayout::size(canvas).y, 975.0f * 1080.0f / 450.0f, 0.05f);
  expectRect(RectLayout::screenRect(coins), {450 - 348 * 450.0f / 1080, 975 - 158 * 450.0f / 1080,
                                             300 * 450.0f / 1080, 110 * 450.0f / 1080}, "tall, corner");

  // No frame runs between the following changes, so the scale factor has to reflect new settings
  // and screen sizes at once.
  auto* scaler = canvas->getComponent<CanvasScaler>();
  scaler->screenMatchMode = CanvasScaler::MatchWidthOrHeight;
  scaler->matchWidthOrHeight = 1;  // always the height: the tall phone loses its sides
  EXPECT_FLOAT_EQ(canvas->getComponent<Canvas>()->scaleFactor(), 975.0f / 1920.0f);
  Screen::setSize(1280, 720);
  scaler->matchWidthOrHeight = 0;  // always the width
  EXPECT_FLOAT_EQ(canvas->getComponent<Canvas>()->scaleFactor(), 1280.0f / 1080.0f);
  scaler->matchWidthOrHeight = 0.5f;  // halfway in log space
  // The geometric mean of the two ratios: the root of 1.185 * 0.375 is about 0.667.
  EXPECT_NEAR(canvas->getComponent<Canvas>()->scaleFactor(), std::sqrt(1280.0f / 1080 * 720.0f / 1920), 1e-5);
  // Shrink takes the larger ratio, 1.19 and not 0.375, so the canvas never exceeds the reference
  // size in units.
  scaler->screenMatchMode = CanvasScaler::Shrink;
  EXPECT_FLOAT_EQ(canvas->getComponent<Canvas>()->scaleFactor(), 1280.0f / 1080.0f);
}

TEST_F(RectLayoutBehaviour, OverlayWorldSpaceIsScreenPixels) {
  Screen::setSize(540, 960);
  SceneObject* canvas = makeCanvas();
  // Anchored at the bottom-left corner, so its position is also its distance from the screen's
  // origin.
  SceneObject* o = makeRect("o", canvas, {0, 0}, {0, 0}, {0.5f, 0.5f}, {100, 100}, {200, 300});
  RectLayout::sync(o);
  glm::vec3 p = o->transform().position();
  EXPECT_NEAR(p.x, 100, 1e-3);  // (200, 300) units at half scale
  EXPECT_NEAR(p.y, 150, 1e-3);
  EXPECT_EQ(RectLayout::screenRect(o).center(), glm::vec2(100, 150));
}

TEST_F(RectLayoutBehaviour, LocalPositionAndAnchoredPositionStayInStep) {
  SceneObject* canvas = makeCanvas();
  SceneObject* o = makeRect("o", canvas, {1, 0}, {1, 0}, {0.5f, 0.5f}, {100, 100}, {-100, 100});
  RectLayout::sync(o);
  // Anchored at the bottom-right corner, which is (540, -960) from the canvas centre.
  EXPECT_EQ(glm::vec2(o->transform().localPosition()), glm::vec2(440, -860));

  o->transform().setLocalPosition({400, -800, 0});  // code moves it (a tween)
  RectLayout::sync(o);
  // The local position less the anchor: 400 - 540 = -140 and -800 + 960 = 160.
  EXPECT_EQ(o->transform().rect().anchoredPosition, glm::vec2(-140, 160));

  o->transform().rect().anchoredPosition = {-50, 50};  // content-style change
  // This time the rectangle changed and the transform did not, so the value flows the other way.
  // Sync has to notice which side moved since the last call.
  RectLayout::sync(o);
  EXPECT_EQ(glm::vec2(o->transform().localPosition()), glm::vec2(490, -910));

  // A resize moves it with its anchor, keeping the anchored offset.
  Screen::setSize(2160, 3840);
  UISystem::layoutAll();
  EXPECT_EQ(o->transform().rect().anchoredPosition, glm::vec2(-50, 50));
  // The screen is now twice the reference, so the offset of 50 units becomes 100 pixels from each
  // edge.
  EXPECT_EQ(RectLayout::screenRect(o).center(), glm::vec2(2160 - 100, 100));
}

TEST_F(RectLayoutBehaviour, ObjectPlacedByCodeBeforeItsFirstLayoutKeepsItsPlace) {
  SceneObject* canvas = makeCanvas();
  SceneObject* tip = makeRect("tip", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0});
  // Set before any layout has run. The first pass must read this as a move and not overwrite it
  // with the anchored position of zero.
  tip->transform().setLocalPosition({0, 200, 0});
  frames(1);
  EXPECT_EQ(tip->transform().rect().anchoredPosition, glm::vec2(0, 200));
  EXPECT_EQ(RectLayout::screenRect(tip).center(), centre({0, 200}));
}

TEST_F(RectLayoutBehaviour, ScaleAndRotationOfTheTransformApply) {
  SceneObject* canvas = makeCanvas();
  SceneObject* o = makeRect("o", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 40}, {0, 0});
  o->transform().setLocalScale({2, 2, 1});
  // Scaling works about the central pivot: 200 x 80 around (540, 960) starts at (440, 920).
  expectRect(RectLayout::screenRect(o), {440, 920, 200, 80}, "doubled");
  o->transform().setLocalScale({1, 1, 1});
  o->transform().setLocalEulerAngles({0, 0, 90});
  // The result is the upright box around the turned rectangle, so width and height swap.
  expectRect(RectLayout::screenRect(o), {520, 910, 40, 100}, "quarter turn");
}

TEST_F(RectLayoutBehaviour, CameraCanvasFillsTheCameraView) {
  SceneObject* camObj = SceneObject::create("Main Camera");
  camObj->tag = "MainCamera";
  camObj->addComponent<Camera>();
  SceneObject* canvas = makeCanvas(Canvas::ScreenSpaceCamera);
  SceneObject* corner = makeRect("corner", canvas, {1, 1}, {1, 1}, {1, 1}, {300, 110}, {-48, -48});
  // Wider tolerance, as the corners go through the camera's projection.
  expectRect(RectLayout::screenRect(corner), {732, 1762, 300, 110}, "same place as overlay", 0.1f);
  glm::vec2 local;
  // The middle of the screen has to come out as the canvas's local origin.
  ASSERT_TRUE(RectLayout::screenPointToLocalPoint(canvas, {540, 960}, Camera::main(), local));
  EXPECT_NEAR(local.x, 0, 1e-2);
  EXPECT_NEAR(local.y, 0, 1e-2);
}

TEST_F(RectLayoutBehaviour, HierarchyOrderIsDepthFirst) {
  SceneObject* a = SceneObject::create("a");
  SceneObject* a1 = SceneObject::create("a1", a);
  SceneObject* a1x = SceneObject::create("a1x", a1);
  SceneObject* a2 = SceneObject::create("a2", a);
  SceneObject* b = SceneObject::create("b");
  // The full order is a, a1, a1x, a2, b: a parent precedes its children, and a whole subtree
  // precedes the next sibling. An object is not before itself, as a sort comparison requires.
  EXPECT_TRUE(RectLayout::hierarchyBefore(a, a1));
  EXPECT_TRUE(RectLayout::hierarchyBefore(a1x, a2));
  EXPECT_TRUE(RectLayout::hierarchyBefore(a2, b));
  EXPECT_FALSE(RectLayout::hierarchyBefore(b, a1x));
  EXPECT_FALSE(RectLayout::hierarchyBefore(a, a));
}

}  // namespace
