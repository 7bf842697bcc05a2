/*
 * Paints on an image through pointer input and checks the result pixel by pixel. A press on the
 * image starts a stroke, held moves extend it, and the callback gets 0 for the press and 1 for the
 * release. A dab is a square reaching the pen width to each side of its centre pixel, so width 10
 * paints 21 x 21. The tests count painted pixels inside and outside expected boxes to find both
 * gaps and strays.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/UiFixture.h"
#include "platform/render/Texture.h"
#include "ui/DrawableImage.h"

namespace {

// A 200 x 100 drawable image at the centre of a 1080 x 1920 screen: pixel
// (x, y) of the image is screen (440 + x, 910 + y).
class DrawableImageTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    canvas = makeCanvas();
    image = makeImage("paper", canvas, {0, 0}, {200, 100});
    draw = image->gameObject()->addComponent<DrawableImage>();
    // Set before the first input, so each test sees its reports from the start.
    draw->setCallback([this](int v) { calls.push_back(v); });
    frames(1);
  }
  static glm::vec2 screenOfPixel(float x, float y) { return {440 + x, 910 + y}; }
  // Pixels are packed as RGBA with alpha in the low byte, so opaque black counts as painted and
  // the cleared canvas does not.
  bool painted(int x, int y) const { return (draw->drawable_texture->pixel(x, y) & 0xff) != 0; }
  int paintedCount() const {
    int n = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) n += painted(x, y);
    return n;
  }
  // Pixels painted inside the box [x0, x1] x [y0, y1], and outside it.
  std::pair<int, int> inAndOut(int x0, int y0, int x1, int y1) const {
    int in = 0, out = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) {
        if (!painted(x, y)) continue;
        (x >= x0 && x <= x1 && y >= y0 && y <= y1 ? in : out)++;
      }
    return {in, out};
  }
  SceneObject* canvas = nullptr;
  Image* image = nullptr;
  DrawableImage* draw = nullptr;
  std::vector<int> calls;
};

TEST_F(DrawableImageTest, ATapPaintsOneSquareAndReportsPressAndRelease) {
  EXPECT_EQ(DrawableImage::drawable.get(), draw);
  EXPECT_EQ(draw->pixelWidth(), 200);
  EXPECT_EQ(draw->pixelHeight(), 100);
  EXPECT_EQ(paintedCount(), 0) << "cleared to transparent at creation";
  Input::queueDown(screenOfPixel(100, 50));
  frames(1);
  EXPECT_EQ(calls, std::vector<int>{0});
  Input::queueUp(screenOfPixel(100, 50));
  frames(1);
  EXPECT_EQ(calls, (std::vector<int>{0, 1}));
  // Columns 90 to 110 and rows 40 to 60, 21 of each, with nothing outside.
  EXPECT_EQ(inAndOut(90, 40, 110, 60), std::make_pair(21 * 21, 0));
  EXPECT_EQ(draw->drawable_texture->pixel(100, 50), 0x000000ffu) << "black pen";
  // The release at the same spot adds no second point.
  ASSERT_EQ(draw->getPoints().size(), 1u);
  EXPECT_EQ(draw->getPoints()[0], glm::vec3(540, 960, 0)) << "world position: overlay pixels";
}

TEST_F(DrawableImageTest, PenSizeAndColourSetTheDab) {
  draw->Pen_Width = 2;
  draw->Pen_Colour = Color(1, 0, 0, 1);
  tapAt(screenOfPixel(20, 30));
  // Width 2 reaches from 18 to 22 and from 28 to 32: 5 x 5 = 25.
  EXPECT_EQ(inAndOut(18, 28, 22, 32), std::make_pair(25, 0));
  EXPECT_EQ(draw->drawable_texture->pixel(20, 30), 0xff0000ffu);
}

TEST_F(DrawableImageTest, DabsAtTheEdgesStayInsideTheImage) {
  // Marks go into a working copy of the pixels: read it first, mark, then apply to the texture.
  draw->readPixels();
  draw->MarkPixelsToColour({3, 50}, 10, Color(0, 0, 0, 1));
  draw->ApplyMarkedPixelChanges();
  // Unclipped, the dab would span x -7 to 13; 14 columns remain.
  EXPECT_EQ(inAndOut(0, 40, 13, 60), std::make_pair(14 * 21, 0)) << "no wrap into the row before";

  draw->ResetCanvas();
  // Read again after the reset, or the working copy would still hold the first dab.
  draw->readPixels();
  draw->MarkPixelsToColour({199, 99}, 10, Color(0, 0, 0, 1));  // the top-right corner
  draw->ApplyMarkedPixelChanges();
  // Only 189 to 199 and 89 to 99 are left, 11 each way.
  EXPECT_EQ(inAndOut(189, 89, 199, 99), std::make_pair(11 * 11, 0));
}

TEST_F(DrawableImageTest, HeldDragsAreJoinedIntoOneStroke) {
  Input::queueDown(screenOfPixel(20, 50));
  frames(1);
  // A jump of 160 pixels in one frame. The two dabs alone would leave x 31 to 169 bare.
  Input::queueMove(screenOfPixel(180, 50));
  frames(1);
  Input::queueUp(screenOfPixel(180, 50));
  frames(1);
  auto [in, out] = inAndOut(10, 40, 190, 60);
  EXPECT_EQ(out, 0);
  for (int x = 10; x <= 170; ++x) EXPECT_TRUE(painted(x, 50)) << x << ": a gap in the stroke";
  EXPECT_EQ(draw->getPoints().size(), 2u);
}

TEST_F(DrawableImageTest, LeavingTheImageBreaksTheStrokeAndAPressBesideItDrawsNothing) {
  Input::queueDown(screenOfPixel(40, 20));
  frames(1);
  Input::queueMove(screenOfPixel(40, 160));  // above the image
  frames(1);
  Input::queueMove(screenOfPixel(160, 80));  // back in elsewhere
  frames(1);
  Input::queueUp(screenOfPixel(160, 80));
  frames(1);
  // With just two dabs, what lies outside one box is the other dab, so the sums equal the total. A
  // pixel outside both boxes would be counted twice and break the equality.
  EXPECT_EQ(inAndOut(30, 10, 50, 30).second + inAndOut(150, 70, 170, 90).second, paintedCount())
      << "two dabs, no line from the exit to the re-entry";
  EXPECT_EQ(paintedCount(), 2 * 21 * 21);
  EXPECT_EQ(calls, (std::vector<int>{0, 1}));

  calls.clear();
  draw->ResetCanvas();
  EXPECT_TRUE(draw->getPoints().empty());
  Input::queueDown(screenOfPixel(-40, 50));  // beside the image
  frames(1);
  // The pointer enters the image while held, but the press began beside it, so no stroke may
  // start.
  Input::queueMove(screenOfPixel(100, 50));
  frames(1);
  Input::queueMove(screenOfPixel(120, 50));
  frames(1);
  Input::queueUp(screenOfPixel(120, 50));
  frames(1);
  EXPECT_EQ(paintedCount(), 0);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(draw->getPoints().empty());
}

TEST_F(DrawableImageTest, ResetFillsWithTheResetColourAndSpritesArePaintedOnACopy) {
  auto sprite = std::make_shared<Texture>(64, 32);
  SceneObject* o = makeRect("copy", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {64, 32}, {0, 400});
  auto obj = o;
  obj->addComponent<Image>()->sprite = sprite;
  // Inactive while the component is added, so the reset colour is set before the canvas is first
  // filled.
  obj->setActive(false);
  auto* d = obj->addComponent<DrawableImage>();
  d->Reset_Colour = Color(0, 0, 1, 1);
  obj->setActive(true);  // comes to life with the settings in place
  ASSERT_NE(d->drawable_texture, sprite);
  // The Image now shows the private copy, so painting becomes visible without changing the sprite
  // others may share.
  EXPECT_EQ(obj->getComponent<Image>()->sprite, d->drawable_texture);
  EXPECT_EQ(sprite->pixel(5, 5), 0u) << "the shared sprite is untouched";
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(d->drawable_texture->pixel(x, y), 0x0000ffffu);
  // The image is centred here, so the tap lands on its middle pixel, (32, 16).
  tapAt(centre({0, 400}));
  EXPECT_EQ(d->drawable_texture->pixel(32, 16), 0x000000ffu);
  d->ResetCanvas();
  EXPECT_EQ(d->drawable_texture->pixel(32, 16), 0x0000ffffu);
  EXPECT_TRUE(d->getPoints().empty());
}

}  // namespace
