/*
 * Checks how UI text is measured, fitted, aligned and drawn, and how the fonts beneath it reuse
 * their open faces. The component tests build labels under one canvas and either read their
 * preferred sizes or call populate, which fills a list with a quad and leaves a raster whose
 * pixels can be inspected. The font tests call Font directly with a Spec and need no scene. They
 * count open faces, so the order of their calls matters: a face opened by an earlier line is part
 * of the next count.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "UiFixture.h"
#include "platform/render/Texture.h"
#include "platform/ui/Font.h"
#include "platform/ui/Text.h"

namespace {

class TextTest : public UiFixture {
 protected:
  // The first call in a test makes the canvas and later calls share it. Labels are named t0, t1
  // and so on, and all sit centred on the canvas, one over another, which is harmless because
  // nothing here is drawn to the screen. The rectangle size matters only to the best-fit and
  // alignment tests.
  Text* makeText(const std::string& s, int size, glm::vec2 rectSize = {600, 200}) {
    if (!m_canvas) m_canvas = makeCanvas();
    SceneObject* o = makeRect("t" + std::to_string(m_n++), m_canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f},
                              rectSize, {0, 0});
    Text* t = o->addComponent<Text>();
    t->text = s;
    t->fontSize = size;
    return t;
  }
  // Pixels are four bytes each with alpha last, so the walk starts at byte 3 and steps by 4. Alpha
  // must exceed 128, which leaves out the fainter half of the smoothed glyph edges.
  static int opaquePixels(const Texture& t) {
    int n = 0;
    for (size_t i = 3; i < t.pixels().size(); i += 4) n += t.pixels()[i] > 128;
    return n;
  }
  SceneObject* m_canvas = nullptr;
  int m_n = 0;
};

TEST_F(TextTest, WidthGrowsWithTextAndFontSize) {
  float shortW = makeText("Play", 48)->preferredWidth();
  float longW = makeText("Play again", 48)->preferredWidth();
  float bigW = makeText("Play", 96)->preferredWidth();
  EXPECT_GT(shortW, 40);
  // Ten characters against four would give 2.5 for equal widths; 1.8 leaves room for the narrow
  // letters and the space.
  EXPECT_GT(longW, shortW * 1.8f);
  EXPECT_NEAR(bigW / shortW, 2.0f, 0.15f);
  EXPECT_EQ(makeText("", 48)->preferredWidth(), 0);
}

TEST_F(TextTest, ChineseTextMeasuresAndRendersFromTheCjkFont) {
  for (uint32_t cp : Font::decodeUtf8("关卡队员")) EXPECT_TRUE(Font::hasGlyph(cp, Font::Spec{})) << cp;
  Text* level = makeText("关卡", 64);
  Text* crew = makeText("队员", 64);
  EXPECT_GT(level->preferredWidth(), 64);  // two full-width glyphs
  EXPECT_GT(crew->preferredWidth(), 64);

  std::vector<UIQuad> quads;
  ASSERT_NE(level->populate(quads, 1.0f), nullptr);
  ASSERT_EQ(quads.size(), 1u);
  const Texture& tex = *level->raster();
  EXPECT_GT(opaquePixels(tex), 300);
  // Different characters draw differently: real glyphs, not missing-glyph boxes.
  crew->populate(quads, 1.0f);
  // The quad list was not cleared before the second populate, since only the two rasters are
  // compared here.
  EXPECT_NE(level->raster()->pixels(), crew->raster()->pixels());
}

TEST_F(TextTest, MixedLatinAndCjkMeasuresBothParts) {
  float latin = makeText("Level 3", 48)->preferredWidth();
  float cjk = makeText("关卡", 48)->preferredWidth();
  float mixed = makeText("Level 3 关卡", 48)->preferredWidth();
  EXPECT_GT(mixed, latin + cjk);  // plus the space
}

TEST_F(TextTest, LinesStackAndTheWidestLineCounts) {
  Text* one = makeText("Perfect", 72);
  Text* two = makeText("Perfect\nLeap!", 72);
  // The tolerance lets two lines take 1.6 to 2.4 times the height of one, because line spacing
  // need not equal the height of a single line.
  EXPECT_NEAR(two->preferredHeight(), 2 * one->preferredHeight(), one->preferredHeight() * 0.4f);
  // "Leap!" is narrower than "Perfect", so the first line alone sets the width.
  EXPECT_FLOAT_EQ(two->preferredWidth(), one->preferredWidth());
}

TEST_F(TextTest, OutlinePadsTheRasterOnEverySide) {
  Text* plain = makeText("Go", 64);
  Text* outlined = makeText("Go", 64);
  outlined->outlineDistance = 5;
  std::vector<UIQuad> q;
  plain->populate(q, 1.0f);
  outlined->populate(q, 1.0f);
  // A distance of 5 adds 5 pixels on the left and 5 on the right, hence 10; the height grows the
  // same way.
  EXPECT_EQ(outlined->raster()->width(), plain->raster()->width() + 10);
  EXPECT_EQ(outlined->raster()->height(), plain->raster()->height() + 10);
  EXPECT_GT(opaquePixels(*outlined->raster()), opaquePixels(*plain->raster()));
}

TEST_F(TextTest, RasterisesAtTheOnScreenPixelSize) {
  Text* t = makeText("Coins", 48);
  std::vector<UIQuad> q;
  t->populate(q, 1.0f);
  int w1 = t->raster()->width();
  // Emptied so that q[0] below is the quad of the second call.
  q.clear();
  t->populate(q, 2.0f);  // the canvas is drawn twice as big
  // Rounding of the glyphs at each size keeps this from being exact: with w1 at 120, widths from
  // 236 to 244 pass.
  EXPECT_NEAR(t->raster()->width(), 2 * w1, 4);
  // The quad keeps its size in UI units.
  float quadW = q[0].pos[2].x - q[0].pos[0].x;
  // Corners 0 and 2 are diagonal, so their x difference is the width. At scale 2 a raster of 240
  // pixels still covers 120 units.
  EXPECT_NEAR(quadW, w1, 3);
}

TEST_F(TextTest, BestFitShrinksALongLabelToItsRectangle) {
  Text* t = makeText("No-gravity race", 72, {300, 100});
  EXPECT_EQ(t->effectiveFontSize(), 72) << "off by default";
  t->bestFit = true;
  int fitted = t->effectiveFontSize();
  EXPECT_LT(fitted, 72);
  // The fitted size is measured again through the font, so the check does not rely on the fitting
  // code's own arithmetic.
  EXPECT_LE(Font::measure(t->text, t->spec(fitted)).x, 300);
  t->minFontSize = 60;
  // The minimum wins over the fit: the size stops at 60 even where the text would need a smaller
  // one.
  EXPECT_EQ(t->effectiveFontSize(), 60);
  t->text = "Go";
  EXPECT_EQ(t->effectiveFontSize(), 72) << "short texts keep their size";
  // A changed rectangle fits again (the size is kept per text and rectangle).
  t->text = "No-gravity race";
  t->minFontSize = 10;
  int wide = t->effectiveFontSize();
  t->transform().rect().sizeDelta = {150, 100};
  int narrow = t->effectiveFontSize();
  EXPECT_LT(narrow, wide);
  EXPECT_LE(Font::measure(t->text, t->spec(narrow)).x, 150);
  // Back to the first rectangle: the size kept for the narrow one must not be handed out here.
  t->transform().rect().sizeDelta = {300, 100};
  EXPECT_EQ(t->effectiveFontSize(), wide);
}

// A plain text's colour is its vertices' (an animated colour draws the same
// raster); an outlined text bakes the fill beside its outline, so its raster
// follows the colour. Either way the drawn colour is the one set.
TEST_F(TextTest, ColourChangesTintPlainTextsAndRedrawOutlinedOnes) {
  for (bool outlined : {false, true}) {
    Text* t = makeText("Level 3", 48);
    if (outlined) t->outlineDistance = 3;
    t->color = Color(1, 0, 0, 1);
    std::vector<UIQuad> q;
    const Texture* first = t->populate(q, 1.0f);
    ASSERT_NE(first, nullptr);
    // Both calls return the same texture object, so the pointer cannot show a redraw; the version
    // number can.
    const uint64_t version = first->version();
    t->color = Color(0, 0.5f, 1, 0.8f);
    q.clear();
    const Texture* second = t->populate(q, 1.0f);
    ASSERT_EQ(q.size(), 1u);
    ASSERT_EQ(second, first);
    // An outlined text must have a new version and a plain one must keep the old, so the
    // comparison result has to equal the flag itself.
    EXPECT_EQ(second->version() != version, outlined) << (outlined ? "outlined" : "plain");
    // The middle of a glyph stroke (opaque, and bluer than the dark outline):
    // the fill as drawn, raster times vertex colour.
    const auto& px = second->pixels();
    // Indexes point at alpha bytes, so i - 1 is blue, i - 2 green and i - 3 red. Among equally
    // opaque pixels the bluest wins, which picks the fill over the outline, as the new colour has
    // full blue.
    size_t best = 3;
    for (size_t i = 3; i < px.size(); i += 4)
      if (px[i] > px[best] || (px[i] == px[best] && px[i - 1] > px[best - 1])) best = i;
    // The colour may sit in either factor, in the vertices for a plain text or in the raster for
    // an outlined one, so only the product can be checked for both.
    glm::vec3 drawn = glm::vec3(px[best - 3], px[best - 2], px[best - 1]) / 255.0f * glm::vec3(q[0].col[0]);
    EXPECT_NEAR(drawn.r, 0.0f, 0.02f);
    EXPECT_NEAR(drawn.g, 0.5f, 0.02f);
    EXPECT_NEAR(drawn.b, 1.0f, 0.02f);
    EXPECT_NEAR(q[0].col[0].a, 0.8f, 1e-5f);
  }
}

struct AlignCase {
  int alignment;
  int edge;  // -1 left/bottom edge, 0 centred, 1 right/top edge
  // The same scale for y, which points up: -1 is the bottom edge and 1 the top.
  int vedge;
};

class TextAlignTest : public TextTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(TextAlignTest, PlacesTheBlockInsideTheRectangle) {
  Text* t = makeText("Hi", 48, {600, 200});
  t->alignment = GetParam().alignment;
  std::vector<UIQuad> q;
  t->populate(q, 1.0f);
  ASSERT_EQ(q.size(), 1u);
  // Corner 0 is the lower left and corner 2 the upper right, in units from the centre of the
  // rectangle. A 600 x 200 rectangle therefore runs from -300 to 300 and from -100 to 100.
  float x0 = q[0].pos[0].x, x1 = q[0].pos[2].x, y0 = q[0].pos[0].y, y1 = q[0].pos[2].y;
  switch (GetParam().edge) {
    case -1: EXPECT_NEAR(x0, -300, 1); break;
    case 0: EXPECT_NEAR(x0 + x1, 0, 1); break;
    case 1: EXPECT_NEAR(x1, 300, 1); break;
  }
  switch (GetParam().vedge) {
    case -1: EXPECT_NEAR(y0, -100, 1); break;
    case 0: EXPECT_NEAR(y0 + y1, 0, 1); break;
    case 1: EXPECT_NEAR(y1, 100, 1); break;
  }
}

INSTANTIATE_TEST_SUITE_P(NineWays, TextAlignTest,
                         ::testing::Values(AlignCase{Text::UpperLeft, -1, 1}, AlignCase{Text::UpperCenter, 0, 1},
                                           AlignCase{Text::MiddleCenter, 0, 0}, AlignCase{Text::MiddleRight, 1, 0},
                                           AlignCase{Text::LowerLeft, -1, -1}, AlignCase{Text::LowerRight, 1, -1}));

TEST(FontTest, ManySizesInTurnKeepMeasuringAndDrawingTheSame) {
  // A scale tween asks for a new pixel size every frame: the same faces
  // serve them all, and a size comes back exactly as it was.
  Font::Spec spec;
  spec.size = 48;
  glm::ivec2 first = Font::measure("Level 关卡", spec);
  Font::Raster firstRaster, r;
  ASSERT_TRUE(Font::rasterise("Go 关", spec, 0, {1, 1, 1, 1}, {0, 0, 0, 1}, 2, firstRaster));
  // Counted after both texts have been used, so the faces they need are already open and the loop
  // must add none.
  const int faces = Font::openFaces();
  // Steps through 33 sizes, from 8 to 392.
  for (int px = 8; px < 400; px += 12) {
    spec.size = px;
    ASSERT_GT(Font::measure("Level 关卡", spec).x, 0) << px;
    ASSERT_TRUE(Font::rasterise("Go 关", spec, 0, {1, 1, 1, 1}, {0, 0, 0, 1}, 2, r)) << px;
  }
  EXPECT_EQ(Font::openFaces(), faces);
  spec.size = 48;
  EXPECT_EQ(Font::measure("Level 关卡", spec), first);
  ASSERT_TRUE(Font::rasterise("Go 关", spec, 0, {1, 1, 1, 1}, {0, 0, 0, 1}, 2, r));
  EXPECT_EQ(r.width, firstRaster.width);
  EXPECT_EQ(r.height, firstRaster.height);
  // Compared inside EXPECT_TRUE so that a failure does not print both byte arrays.
  EXPECT_TRUE(r.rgba == firstRaster.rgba);
}

TEST(FontTest, FallbackFacesOpenOnlyForCharactersThatNeedThem) {
  Font::Spec spec;
  spec.size = 337;  // a size nothing else asks for
  // The counts below are absolute, so they hold only if no face has been opened at this size
  // before.
  ASSERT_EQ(Font::openFaces(spec.size), 0);
  EXPECT_GT(Font::measure("Play again", spec).x, 0);
  EXPECT_EQ(Font::openFaces(spec.size), 1);
  Font::Raster r;
  ASSERT_TRUE(Font::rasterise("Go", spec, 0, {1, 1, 1, 1}, {0, 0, 0, 1}, 2, r));
  EXPECT_EQ(Font::openFaces(spec.size), 2);  // and its outlined twin
  // Chinese needs the CJK face; the runs of each face still measure.
  const int latin = Font::measure("Level ", spec).x;
  // Two full-width characters add about two font sizes, so asking for more than one leaves a wide
  // margin.
  EXPECT_GT(Font::measure("Level 关卡", spec).x, latin + spec.size);
  EXPECT_EQ(Font::openFaces(spec.size), 3);
}

TEST(FontTest, Utf8RoundTripsAndBadBytesBecomeReplacementCharacters) {
  std::string s = "a关😀";
  auto cps = Font::decodeUtf8(s);
  // The characters take 1, 3 and 4 bytes, so 8 bytes decode to 3 code points.
  ASSERT_EQ(cps.size(), 3u);
  EXPECT_EQ(cps[1], 0x5173u);
  EXPECT_EQ(Font::encodeUtf8(cps), s);
  // 0xff can never begin a sequence, and 0xe5 announces two more bytes that "y" does not supply.
  // Each bad byte becomes one U+FFFD, and "y" survives as itself.
  auto bad = Font::decodeUtf8(std::string("x\xff\xe5y"));
  EXPECT_EQ(bad, (std::vector<uint32_t>{'x', 0xFFFD, 0xFFFD, 'y'}));
}

}  // namespace
