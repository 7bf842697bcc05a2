/*
 * Gives images of known size a 100 x 50 sprite and checks the corners, texture coordinates and
 * colours of the quads from populate. Positions are relative to the image's centre, so a width of
 * 400 runs from -200 to 200. The vector is cleared before each further call, so counts and indices
 * refer to one result.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/render/Texture.h"

namespace {

class ImageTest : public UiFixture {
 protected:
  Image* image(glm::vec2 size) {
    Image* i = makeImage("img", makeCanvas(), {0, 0}, size);
    i->sprite = std::make_shared<Texture>(100, 50);
    return i;
  }
};

TEST_F(ImageTest, FilledShowsTheFractionFromItsOrigin) {
  Image* img = image({400, 100});
  img->type = Image::Filled;
  img->fillAmount = 0.25f;
  std::vector<UIQuad> q;
  img->populate(q, 1);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_FLOAT_EQ(q[0].pos[0].x, -200);
  // A quarter of 400 is 100, so the quad ends at -200 + 100.
  EXPECT_FLOAT_EQ(q[0].pos[2].x, -100);
  EXPECT_FLOAT_EQ(q[0].uv[2].x, 0.25f);

  img->fillOrigin = 1;  // from the right
  q.clear();
  img->populate(q, 1);
  // The last 100 units now remain, from 100 to 200, with u starting at 1 - 0.25.
  EXPECT_FLOAT_EQ(q[0].pos[0].x, 100);
  EXPECT_FLOAT_EQ(q[0].uv[0].x, 0.75f);

  img->fillAmount = 0;
  q.clear();
  img->populate(q, 1);
  EXPECT_TRUE(q.empty());
}

TEST_F(ImageTest, SlicedKeepsItsCornersAndShrinksThemWhenSmall) {
  Image* img = image({400, 100});
  img->type = Image::Sliced;
  img->border = {20, 10, 20, 10};
  std::vector<UIQuad> q;
  img->populate(q, 1);
  ASSERT_EQ(q.size(), 9u);
  EXPECT_FLOAT_EQ(q[0].pos[2].x - q[0].pos[0].x, 20);  // bottom-left corner as in the sprite
  // The border of 20 over the sprite's width of 100 gives 0.2; the middle keeps 400 - 20 - 20 =
  // 360.
  EXPECT_FLOAT_EQ(q[0].uv[2].x, 0.2f);
  EXPECT_FLOAT_EQ(q[4].pos[2].x - q[4].pos[0].x, 360);  // the middle stretches

  // Drawn tiny, the middle samples a band as thin as it is drawn (no mip blur).
  q.clear();
  img->populate(q, 0.1f);
  ASSERT_EQ(q.size(), 9u);
  // At scale 0.1 the middle is (100 - 10 - 10) * 0.1 = 8 pixels high, hence 8 of the sprite's 50
  // rows, centred on v = 0.5.
  EXPECT_NEAR(q[4].uv[1].y - q[4].uv[0].y, 8.0f / 50.0f, 1e-5);
  EXPECT_NEAR(q[4].uv[1].y + q[4].uv[0].y, 1.0f, 1e-5);

  img->transform().rect().sizeDelta = {20, 100};
  q.clear();
  img->populate(q, 1);
  // The side borders want 40 but the image is 20 wide, so the rightmost corner must stay at 20 /
  // 2.
  float w = 0;
  for (auto& quad : q) w = std::max(w, quad.pos[2].x);
  EXPECT_FLOAT_EQ(w, 10) << "borders shrink to fit";
}

TEST_F(ImageTest, PreserveAspectFitsTheSpriteAndGradientRunsBottomToTop) {
  Image* img = image({400, 400});
  img->preserveAspect = true;
  img->gradient = true;
  img->color = {1, 0, 0, 1};
  img->gradientTop = {0, 0, 1, 1};
  std::vector<UIQuad> q;
  img->populate(q, 1);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_FLOAT_EQ(q[0].pos[0].y, -100);  // 2:1 sprite in a square
  EXPECT_FLOAT_EQ(q[0].pos[2].y, 100);
  // The gradient spans the full box from -200 to 200. The sprite's bottom at -100 is a quarter of
  // the way up, leaving 0.75 red; its top is three quarters up, giving 0.75 blue.
  EXPECT_FLOAT_EQ(q[0].col[0].r, 0.75f);  // the box spans the middle half
  EXPECT_FLOAT_EQ(q[0].col[1].b, 0.75f);
}

}  // namespace
