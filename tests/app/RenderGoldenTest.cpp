#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GlFixture.h"
#include "app/FrontEnd.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/StaticBatcher.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRenderer.h"

// Whole frames against committed images, byte for byte: Mesa's software GL
// draws the same frame every time, so any change in what the renderer draws
// shows here. After an intended change, run the test with
// QUARTET_UPDATE_GOLDEN=1 to rewrite the images, look at them, and commit them.

namespace {

struct Golden {
  const char* scene;
  bool testContent;  // tests/assets (else the game's assets/)
  int frames;
};

class RenderGoldenTest : public GlFixture<>, public ::testing::WithParamInterface<Golden> {
 protected:
  RenderGoldenTest() : GlFixture(270, 480) {}
  // The row's scene after its frames, as RGBA rows top first.
  void drawGolden(const Golden& g, std::vector<uint8_t>& px, int& w, int& h) {
    if (!g.testContent) useGameContent();
    ASSERT_TRUE(Engine::instance().loadScene(g.scene));
    frames(g.frames);
    ASSERT_TRUE(RenderSystem::instance().readPixels(px, w, h));
  }
  static std::string goldenFile(const Golden& g) {
    return std::string(QUARTET_TEST_ASSETS) + "/golden/" + g.scene + ".png";
  }
};

TEST_P(RenderGoldenTest, FrameMatchesTheCommittedImage) {
  const Golden& g = GetParam();
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_NO_FATAL_FAILURE(drawGolden(g, px, w, h));
  const std::string file = goldenFile(g);
  const char* update = std::getenv("QUARTET_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    ASSERT_TRUE(stbi_write_png(file.c_str(), w, h, 4, px.data(), w * 4)) << file;
    GTEST_SKIP() << "wrote " << file;
  }
  int gw = 0, gh = 0, n = 0;
  stbi_set_flip_vertically_on_load(0);
  unsigned char* ref = stbi_load(file.c_str(), &gw, &gh, &n, 4);
  ASSERT_NE(ref, nullptr) << "no golden image " << file << " (QUARTET_UPDATE_GOLDEN=1 writes it)";
  ASSERT_EQ(gw, w);
  ASSERT_EQ(gh, h);
  size_t differing = 0, first = px.size();
  for (size_t i = 0; i < px.size(); i += 4)
    if (px[i] != ref[i] || px[i + 1] != ref[i + 1] || px[i + 2] != ref[i + 2] || px[i + 3] != ref[i + 3]) {
      ++differing;
      if (first == px.size()) first = i / 4;
    }
  stbi_image_free(ref);
  EXPECT_EQ(differing, 0u) << "pixels differ from " << file << "; first at x " << first % static_cast<size_t>(w)
                           << ", y " << first / static_cast<size_t>(w) << " from the top";
}

// How far `px` strays from the reference frame `ref` (both w x h RGBA):
// wherever `ref` is flat (its 5 x 5 neighbourhood spans fewer than kEdge
// levels) a pixel must keep within that neighbourhood's colours; only edges,
// where sampling blends the sides, may differ.
struct Stray {
  size_t outside = 0;    // pixels unlike their flat neighbourhood
  size_t differing = 0;  // pixels that differ at all (beyond rounding)
  int firstX = -1, firstY = -1;
};
Stray strayFrom(const std::vector<uint8_t>& px, const uint8_t* ref, int w, int h) {
  constexpr int kSame = 3;   // levels of rounding
  constexpr int kReach = 2;  // a thin line's blend spreads over its neighbours
  constexpr int kEdge = 24;  // levels across a neighbourhood that make an edge
  auto at = [&](const uint8_t* img, int x, int y, int c) {
    return static_cast<int>(img[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4 +
                                static_cast<size_t>(c)]);
  };
  Stray out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool off = false, differs = false;
      for (int c = 0; c < 3; ++c) {
        int v = at(px.data(), x, y, c);
        differs = differs || std::abs(v - at(ref, x, y, c)) > kSame;
        int lo = 255, hi = 0;
        for (int dy = -kReach; dy <= kReach; ++dy)
          for (int dx = -kReach; dx <= kReach; ++dx) {
            int r = at(ref, std::clamp(x + dx, 0, w - 1), std::clamp(y + dy, 0, h - 1), c);
            lo = std::min(lo, r);
            hi = std::max(hi, r);
          }
        // Away from edges the very colour; on an edge, a sliver thinner than
        // a pixel may show whole or not at all, so any colour goes.
        off = off || (hi - lo < kEdge && (v < lo - kSame || v > hi + kSame));
      }
      out.differing += differs;
      if (off && out.outside++ == 0) {
        out.firstX = x;
        out.firstY = y;
      }
    }
  return out;
}

// The low-quality path (no multisampling and coarser small round meshes, as
// on software GL) draws the same frame as the committed 4x images but for
// the edges.
TEST_P(RenderGoldenTest, LowQualityDrawsTheSameSceneSaveTheEdges) {
  const Golden& g = GetParam();
  RenderSystem::instance().applyQuality(RenderSystem::Quality::Low);
  ASSERT_EQ(RenderSystem::instance().msaaSamples(), 0);
  ASSERT_TRUE(RenderSystem::instance().meshDetailByScreenSize());
  ASSERT_EQ(RenderSystem::instance().shadowMapSize(), 1024);
  ASSERT_TRUE(RenderSystem::instance().cheapLighting());
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_NO_FATAL_FAILURE(drawGolden(g, px, w, h));
  const std::string file = goldenFile(g);
  int gw = 0, gh = 0, n = 0;
  stbi_set_flip_vertically_on_load(0);
  unsigned char* ref = stbi_load(file.c_str(), &gw, &gh, &n, 4);
  ASSERT_NE(ref, nullptr) << file;
  ASSERT_EQ(gw, w);
  ASSERT_EQ(gh, h);
  const Stray st = strayFrom(px, ref, w, h);
  stbi_image_free(ref);
  // A few strays: where a silhouette's step falls against a faint one.
  EXPECT_LE(st.outside, px.size() / 4 / 1000) << "pixels unlike their neighbourhood in " << file << "; first at x "
                                              << st.firstX << ", y " << st.firstY << " from the top";
  // Only edges may differ: a small share of the frame.
  EXPECT_LT(st.differing, px.size() / 4 / 20) << st.differing << " of " << px.size() / 4 << " pixels differ";
}

// Small round things drawn coarser (the Balloon Gun's enemies' eyes, knots,
// far balloons, in view and in the shadow map) change only their outlines:
// the same frame with full meshes differs from it at edges alone, and with
// fewer triangles.
TEST_F(RenderGoldenTest, CoarserSmallMeshesChangeOnlyOutlines) {
  useGameContent();
  RenderSystem& rs = RenderSystem::instance();
  rs.applyQuality(RenderSystem::Quality::Low);
  ASSERT_TRUE(Engine::instance().loadScene("balloongun"));
  frames(30);
  int w = 0, h = 0;
  auto draw = [&](bool coarser, std::vector<uint8_t>& px) {
    rs.setMeshDetailByScreenSize(coarser);
    rs.drawFrame();
    EXPECT_TRUE(rs.readPixels(px, w, h));
    return rs.lastFrame();
  };
  std::vector<uint8_t> full, coarse;
  const RenderSystem::Stats inFull = draw(false, full);
  const RenderSystem::Stats coarser = draw(true, coarse);
  EXPECT_EQ(inFull.coarserDraws, 0);
  EXPECT_GT(coarser.coarserDraws, 20);
  EXPECT_LT(coarser.triangles, inFull.triangles * 9 / 10);
  const Stray st = strayFrom(coarse, full.data(), w, h);
  EXPECT_LE(st.outside, coarse.size() / 4 / 1000) << "first at x " << st.firstX << ", y " << st.firstY;
  EXPECT_LT(st.differing, coarse.size() / 4 / 50) << st.differing << " pixels differ";
}

// The Balloon Gun's stage scenery, merged, draws the frame it draws part by
// part (but for rounding where a vertex lands), with fewer draw calls; a
// merged part that moves draws where it moved to at once.
using StaticBatchingTest = RenderGoldenTest;

TEST_F(StaticBatchingTest, MergedSceneryDrawsTheSameFrameAndFollowsAMove) {
  useGameContent();
  RenderSystem& rs = RenderSystem::instance();
  rs.setInstancing(false);  // the merging's own saving, not the copies drawn together
  ASSERT_TRUE(Engine::instance().loadScene("balloongun"));
  frames(30);
  auto draw = [&](bool batching, std::vector<uint8_t>& px) {
    rs.setStaticBatching(batching);
    for (int i = 0; i <= (batching ? StaticBatcher::kSettleUpdates : 0); ++i) rs.drawFrame();
    int w = 0, h = 0;
    EXPECT_TRUE(rs.readPixels(px, w, h));
    return rs.lastFrame();
  };
  auto differing = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int by) {
    size_t n = 0;
    for (size_t i = 0; i + 3 < a.size(); i += 4)
      for (size_t c = 0; c < 3; ++c)
        if (std::abs(int(a[i + c]) - int(b[i + c])) > by) {
          ++n;
          break;
        }
    return n;
  };
  std::vector<uint8_t> merged, apart;
  const RenderSystem::Stats withBatches = draw(true, merged);
  const RenderSystem::Stats without = draw(false, apart);
  ASSERT_GT(withBatches.batchedRenderers, 10);
  EXPECT_EQ(without.batchedRenderers, 0);
  EXPECT_LT(withBatches.drawCalls + withBatches.batchedRenderers / 2, without.drawCalls);
  EXPECT_LE(differing(merged, apart, 3), merged.size() / 4 / 1000);

  draw(true, merged);
  // The largest merged part: its move shows.
  MeshRenderer* part = nullptr;
  float size = 0.0f;
  for (Renderer* r : Renderer::all())
    if (r->kind() == Renderer::Kind::Mesh && rs.drawsMerged(*static_cast<MeshRenderer*>(r)) &&
        glm::length(r->bounds().extents) > size) {
      part = static_cast<MeshRenderer*>(r);
      size = glm::length(r->bounds().extents);
    }
  ASSERT_NE(part, nullptr);
  part->transform().translate({1.5f, 0.4f, 0.0f}, true);
  std::vector<uint8_t> movedMerged, movedApart;
  rs.setStaticBatching(true);
  rs.drawFrame();  // the first frame after the move
  int w = 0, h = 0;
  ASSERT_TRUE(rs.readPixels(movedMerged, w, h));
  draw(false, movedApart);
  EXPECT_GT(differing(movedMerged, merged, 3), 100u) << "the move does not show";
  EXPECT_EQ(differing(movedMerged, movedApart, 0), 0u);
}

// A faded-out veil over the whole screen (the games' black screen between
// fades) costs no drawing, and changes nothing, until it shows.
TEST_F(RenderGoldenTest, AFadedOutVeilIsNotDrawn) {
  ASSERT_TRUE(Engine::instance().loadScene("golden_ui"));
  frames(2);
  RenderSystem& rs = RenderSystem::instance();
  std::vector<uint8_t> before, after;
  int w = 0, h = 0;
  ASSERT_TRUE(rs.readPixels(before, w, h));
  const int quads = UIRenderer::instance().lastQuads();
  auto canvases = Canvas::sortedForDrawing();
  ASSERT_FALSE(canvases.empty());
  SceneObject* veil = SceneObject::create("dark_screen", canvases.front()->gameObject());
  RectData& r = veil->transform().rect();
  r.anchorMin = {0, 0};
  r.anchorMax = {1, 1};
  r.sizeDelta = {0, 0};
  Image* img = veil->addComponent<Image>();
  img->color = Color(0, 0, 0, 0);
  frames(1);
  ASSERT_TRUE(rs.readPixels(after, w, h));
  EXPECT_EQ(UIRenderer::instance().lastQuads(), quads);
  EXPECT_EQ(after, before);
  img->color = Color(0, 0, 0, 0.5f);
  frames(1);
  ASSERT_TRUE(rs.readPixels(after, w, h));
  EXPECT_EQ(UIRenderer::instance().lastQuads(), quads + 1);
  EXPECT_NE(after, before);
}

// The UI keeps last frame's vertices in GL and sends only a changed frame: a
// frame after each kind of change is the frame drawn from nothing.
// Labels draw from shared atlas pages: the default ones, and pages so small
// that they fill, labels are evicted and slots reused, and some labels fit
// no page and draw from their own texture.
class UiChangeTest : public GlFixture<>, public ::testing::WithParamInterface<int> {
 protected:
  UiChangeTest() : GlFixture(270, 480) {}
};

TEST_P(UiChangeTest, AChangedUiDrawsAsIfDrawnFromNothing) {
  const int pageSide = GetParam();
  if (pageSide) UIRenderer::instance().setAtlasPages(pageSide, 3);
  struct Restore {
    ~Restore() { UIRenderer::instance().setAtlasPages(TextAtlas::kPageSide, TextAtlas::kMaxPages); }
  } restore;
  ASSERT_TRUE(Engine::instance().loadScene("golden_ui"));
  SceneObject* canvas = Canvas::sortedForDrawing().at(0)->gameObject();
  // A list in a masked view and a button, as the menus have.
  SceneObject* view = SceneObject::create("view", canvas);
  RectData& vr = view->transform().rect();
  vr.sizeDelta = {300, 200};
  vr.anchoredPosition = {0, -250};
  view->addComponent<RectMask>();
  SceneObject* list = SceneObject::create("list", view);
  list->transform().rect().sizeDelta = {280, 600};
  for (int i = 0; i < 6; ++i) {
    SceneObject* row = SceneObject::create("row" + std::to_string(i), list);
    RectData& r = row->transform().rect();
    r.sizeDelta = {260, 80};
    r.anchoredPosition = {0, 250.0f - 100.0f * static_cast<float>(i)};
    row->addComponent<Image>()->color = Color(0.2f * static_cast<float>(i % 5), 0.5f, 1.0f - 0.15f * i, 1.0f);
  }
  SceneObject* btn = SceneObject::create("btn", canvas);
  btn->transform().rect().sizeDelta = {240, 90};
  btn->transform().rect().anchoredPosition = {0, 350};
  btn->addComponent<Image>()->color = Color(1, 0.6f, 0.2f, 1);
  Button* button = btn->addComponent<Button>();
  frames(3);

  SceneObject* panel = SceneObject::find("Canvas/panel");
  ASSERT_NE(panel, nullptr);
  auto text = [&](const char* name) { return SceneObject::find("Canvas/panel/" + std::string(name))->getComponent<Text>(); };
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"a label's words", [&] { text("title")->text = "Another title"; }},
      {"a label's colour", [&] { text("caption")->color = Color(1, 0, 0, 1); }},
      {"a button held", [&] { button->setPointerState(true, true); }},
      {"the button let go", [&] { button->setPointerState(false, false); }},
      {"the list scrolled", [&] { list->transform().rect().anchoredPosition += glm::vec2(0, 130); }},
      {"a panel hidden", [&] { panel->setActive(false); }},
      {"the panel shown", [&] { panel->setActive(true); }},
      {"an image moved", [&] { SceneObject::find("Canvas/corner")->transform().rect().anchoredPosition += glm::vec2(-40, 20); }},
      {"a label grown past its slot", [&] { text("caption")->text = "A caption that has grown a great deal longer"; }},
      {"labels added", [&] {
         for (int i = 0; i < 12; ++i) {
           SceneObject* o = SceneObject::create("extra" + std::to_string(i), canvas);
           o->transform().rect().sizeDelta = {300, 60};
           o->transform().rect().anchoredPosition = {-200.0f + 40.0f * static_cast<float>(i % 3), -420.0f + 60.0f * i};
           Text* t = o->addComponent<Text>();
           t->text = "Label " + std::to_string(i * 37);
           t->fontSize = 30 + 2 * i;
           t->color = Color(1, 1, 0.2f * static_cast<float>(i % 5), 1);
         }
       }},
      {"a label removed and another in its place",
       [&] {
         SceneObject::destroyImmediate(SceneObject::find("Canvas/extra3"));
         SceneObject* o = SceneObject::create("again", canvas);
         o->transform().rect().sizeDelta = {300, 60};
         o->transform().rect().anchoredPosition = {150, -240};
         Text* t = o->addComponent<Text>();
         t->text = "Back";
         t->fontSize = 36;
       }},
      {"a counter gaining a digit", [&] { text("title")->text = "Another title 2"; }},
      {"a counter ticking in its own raster", [&] { text("title")->text = "Another title 5"; }},
      {"the screen resized", [&] { Screen::setSize(240, 480); }},
      {"nothing", [] {}},
  };
  RenderSystem& rs = RenderSystem::instance();
  std::vector<uint8_t> before, kept, fresh;
  int w = 0, h = 0;
  for (const Change& c : changes) {
    ASSERT_TRUE(rs.readPixels(before, w, h));
    c.apply();
    frames(30);  // a held button eases in over frames
    ASSERT_TRUE(rs.readPixels(kept, w, h));
    UIRenderer::instance().forgetKept();
    frames(1);
    ASSERT_TRUE(rs.readPixels(fresh, w, h));
    EXPECT_TRUE(kept == fresh) << c.what;
    if (std::string(c.what) != "nothing") {
      EXPECT_TRUE(kept != before) << c.what << " shows";
    }
  }
}

// Lit meshes with shadows, fog, transparency, particles and lines (the game's
// demo scene); two cameras with a sky, a solid-colour inset and ortho; the UI.
INSTANTIATE_TEST_SUITE_P(AtlasPages, UiChangeTest, ::testing::Values(0, 64),
                         [](const auto& row) { return row.param ? "Side" + std::to_string(row.param) : std::string("Default"); });

INSTANTIATE_TEST_SUITE_P(Frames, RenderGoldenTest,
                         ::testing::Values(Golden{"render_demo", false, 4}, Golden{"golden_cameras", true, 2},
                                           Golden{"golden_ui", true, 2}),
                         [](const auto& row) { return std::string(row.param.scene); });

}  // namespace
