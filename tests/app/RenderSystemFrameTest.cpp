// What the frame's cheaper paths must keep: the sky drawn after opaque
// things still fills all they leave (and lies under anything that needs it
// underneath), and mipmaps built on upload form a complete, averaged chain.
#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "GlFixture.h"
#include "platform/render/RenderTestScene.h"
#include "app/FrontEnd.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Texture.h"
#include "platform/scene/Resources.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRenderer.h"

namespace {

class RenderSystemFrameTest : public GlFixture<RenderTestScene> {
 protected:
  RenderSystemFrameTest() : GlFixture(64, 96) {}
  static Camera* camera(Camera::ClearFlags clear) {
    SceneObject* o = SceneObject::create("Main Camera");
    o->tag = "MainCamera";
    o->transform().setPosition({0, 0, -5});
    auto* c = o->addComponent<Camera>();
    c->clearFlags = clear;
    c->backgroundColor = Color(0, 0, 0, 1);
    return c;
  }
  static Material* quad(const Color& color, float scale, SceneObject** made = nullptr) {
    SceneObject* o = MeshRenderer::createPrimitive("quad");
    if (made) *made = o;
    o->transform().setLocalScale(glm::vec3(scale));
    Material* m = o->getComponent<MeshRenderer>()->material();
    m->shader = "unlit";
    m->color = color;
    return m;
  }
};

TEST_F(RenderSystemFrameTest, SkyFillsAroundOpaqueThingsAndLiesUnderThoseThatNeedIt) {
  camera(Camera::Skybox);
  frames(1);
  const Rgb skyMid = pixel(32, 48), skyCorner = pixel(1, 1);
  ASSERT_GT(skyMid.b, 100) << "the sky is drawn at all";

  Material* m = quad(Color(1, 0, 0, 1), 2.0f);
  frames(1);
  Rgb mid = pixel(32, 48), corner = pixel(1, 1);
  EXPECT_EQ(mid.r, 255);
  EXPECT_EQ(mid.b, 0);
  EXPECT_EQ(corner.r, skyCorner.r) << "the sky still fills what the quad leaves";
  EXPECT_EQ(corner.b, skyCorner.b);

  // Blended in the opaque queue: half red over the sky, not over a stale frame.
  m->setFloat("_SrcBlend", 5);
  m->setFloat("_DstBlend", 10);
  m->color = Color(1, 0, 0, 0.5f);
  ASSERT_FALSE(m->transparentQueue());
  frames(1);
  mid = pixel(32, 48);
  EXPECT_NEAR(mid.r, (255 + skyMid.r) / 2, 3);
  EXPECT_NEAR(mid.b, skyMid.b / 2, 3);

  // Opaque queue, but not writing depth: the sky must not paint over it.
  m->setFloat("_SrcBlend", 1);
  m->setFloat("_DstBlend", 0);
  m->color = Color(1, 0, 0, 1);
  m->setFloat("_ZWrite", 0);
  frames(1);
  EXPECT_EQ(pixel(32, 48).r, 255);
  EXPECT_EQ(pixel(32, 48).b, 0);
}

TEST_F(RenderSystemFrameTest, MipmapsFormACompleteChainOfMeans) {
  if (!epoxy_is_desktop_gl()) GTEST_SKIP() << "reading texture levels needs desktop GL";
  // A one-texel checker (level 1 of odd width): every coarser level is its grey.
  auto tex = std::make_shared<Texture>(6, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      uint8_t v = (x + y) % 2 ? 255 : 0;
      tex->setPixel(x, y, v, v, v, 255);
    }
  camera(Camera::SolidColor);
  SceneObject* shown = nullptr;
  Material* m = quad(Color(1), 2.0f, &shown);
  m->mainTexture = tex;
  frames(1);

  GLuint name = RenderSystem::instance().textureName(*tex);
  glBindTexture(GL_TEXTURE_2D, name);
  const int sizes[][2] = {{6, 4}, {3, 2}, {1, 1}};  // halved, rounded down
  for (int level = 1; level < 3; ++level) {
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    ASSERT_EQ(w, sizes[level][0]) << "level " << level;
    ASSERT_EQ(h, sizes[level][1]) << "level " << level;
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    for (size_t i = 0; i < px.size(); i += 4) {
      EXPECT_NEAR(px[i], 128, 1) << "level " << level;
      EXPECT_EQ(px[i + 3], 255) << "level " << level;
    }
  }
  glBindTexture(GL_TEXTURE_2D, 0);

  // Drawn a few pixels across, the minified checker reads grey (an incomplete
  // chain samples black).
  shown->transform().setLocalScale(glm::vec3(0.12f));
  frames(1);
  Rgb c = pixel(32, 48);
  EXPECT_NEAR(c.r, 128, 20);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A texture read from a file lets go of its pixels once uploaded and reads the
// same ones again when asked; an edited one keeps its own.
TEST_F(RenderSystemFrameTest, UploadedFileTexturesDropTheirPixelsAndReadThemBack) {
  std::shared_ptr<const Texture> fromFile = Resources::load<Texture>("sprites/coin");
  ASSERT_NE(fromFile, nullptr);
  const std::vector<uint8_t> decoded = fromFile->pixels();
  auto edited = Resources::load<Texture>("sprites/button");
  ASSERT_NE(edited, nullptr);
  edited->setPixel(0, 0, 1, 2, 3, 4);
  edited->markChanged();
  camera(Camera::SolidColor);
  quad(Color(1), 2.0f)->mainTexture = std::const_pointer_cast<Texture>(fromFile);
  quad(Color(1), 1.0f)->mainTexture = edited;
  frames(1);
  EXPECT_FALSE(fromFile->holdsPixels());
  EXPECT_TRUE(edited->holdsPixels());
  EXPECT_EQ(edited->pixel(0, 0), 0x01020304u);
  EXPECT_EQ(fromFile->pixels(), decoded);
  EXPECT_TRUE(fromFile->holdsPixels());

  // A new context uploads it again from the file.
  fromFile->releasePixelsIfReloadable();
  ASSERT_TRUE(openWindow());
  frames(1);
  EXPECT_NE(pixel(32, 48).r, -1);
  EXPECT_EQ(fromFile->pixels(), decoded);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A text's raster lets go of its pixels once uploaded too, and rasterises
// the same bytes as the GPU holds when they are asked for again.
TEST_F(RenderSystemFrameTest, UploadedTextRastersDropTheirPixelsAndMakeThemAgain) {
  camera(Camera::SolidColor);
  SceneObject* canvas = SceneObject::create("Canvas");
  canvas->transform().rect();
  canvas->addComponent<Canvas>()->renderMode = Canvas::ScreenSpaceOverlay;
  struct Row {
    const char* words;
    float outline;
  } rows[] = {{"Level 1", 0.0f}, {"Outlined", 3.0f}};
  std::vector<Text*> texts;
  for (const Row& row : rows) {
    SceneObject* o = SceneObject::create(row.words, canvas);
    o->transform().rect().sizeDelta = {200, 60};
    Text* t = o->addComponent<Text>();
    t->text = row.words;
    t->fontSize = 30;
    t->outlineDistance = row.outline;
    texts.push_back(t);
  }
  frames(1);
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(rows[i].words);
    const std::shared_ptr<Texture>& tex = texts[i]->raster();
    ASSERT_NE(tex, nullptr);
    EXPECT_FALSE(tex->holdsPixels());
    std::vector<uint8_t> onGpu(static_cast<size_t>(tex->width()) * static_cast<size_t>(tex->height()) * 4);
    glBindTexture(GL_TEXTURE_2D, tex->glName());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, onGpu.data());
    EXPECT_TRUE(tex->pixels() == onGpu);
    EXPECT_TRUE(tex->holdsPixels());
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The UI's buffers grow with a batch: a thousands-quad batch draws whole.
TEST_F(RenderSystemFrameTest, AUiBatchLargerThanTheFirstBuffersDrawsWhole) {
  camera(Camera::SolidColor);
  SceneObject* canvas = SceneObject::create("Canvas");
  canvas->transform().rect();
  canvas->addComponent<Canvas>()->renderMode = Canvas::ScreenSpaceOverlay;
  const int n = 3000;
  for (int i = 0; i < n; ++i) {
    SceneObject* o = SceneObject::create("q", canvas);
    RectData& r = o->transform().rect();
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 1};
    r.sizeDelta = {0, 0};
    // Greens first, the last one red: it shows only if the whole batch was drawn.
    o->addComponent<Image>()->color = i + 1 == n ? Color(1, 0, 0, 1) : Color(0, 1, 0, 1);
  }
  frames(1);
  EXPECT_EQ(UIRenderer::instance().lastQuads(), n);
  EXPECT_EQ(UIRenderer::instance().lastDrawCalls(), 1);
  Rgb c = pixel(32, 48);
  EXPECT_EQ(c.r, 255);
  EXPECT_EQ(c.g, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A quad joins an earlier batch of its texture only past quads it does not
// cover: the frame is the one drawing them one by one in order gives.
TEST_F(RenderSystemFrameTest, UiQuadsJoinAnEarlierBatchOnlyPastQuadsTheyDoNotCover) {
  struct Stripe {
    float x0, x1;
    bool textured;  // the green texture, else plain white tinted
    Color color;
  };
  struct Case {
    const char* name;
    std::vector<Stripe> stripes;
    int draws;
    std::vector<std::pair<int, Rgb>> expect;  // column, colour
  };
  const Color red(1, 0, 0, 1), blue(0, 0, 1, 1), white(1, 1, 1, 1);
  const std::vector<Case> cases = {
      {"apart: the blue joins the red", {{0.0f, 0.2f, false, red}, {0.3f, 0.5f, true, white}, {0.6f, 0.8f, false, blue}},
       2, {{6, {255, 0, 0}}, {25, {0, 255, 0}}, {45, {0, 0, 255}}}},
      {"blue over the green: drawn after it", {{0.0f, 0.5f, false, red}, {0.3f, 0.8f, true, white}, {0.4f, 0.6f, false, blue}},
       3, {{6, {255, 0, 0}}, {22, {0, 255, 0}}, {32, {0, 0, 255}}, {45, {0, 255, 0}}}},
      {"blue over the red only: joins it, after it", {{0.0f, 0.5f, false, red}, {0.6f, 0.9f, true, white}, {0.1f, 0.3f, false, blue}},
       2, {{3, {255, 0, 0}}, {13, {0, 0, 255}}, {48, {0, 255, 0}}}},
  };
  auto green = std::make_shared<Texture>(2, 2);
  for (size_t i = 0; i < green->pixels().size(); i += 4) {
    green->pixels()[i] = green->pixels()[i + 2] = 0;
    green->pixels()[i + 1] = green->pixels()[i + 3] = 255;
  }
  green->markChanged();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine::instance().clear();
    camera(Camera::SolidColor);
    SceneObject* canvas = SceneObject::create("Canvas");
    canvas->transform().rect();
    canvas->addComponent<Canvas>()->renderMode = Canvas::ScreenSpaceOverlay;
    for (const Stripe& s : c.stripes) {
      SceneObject* o = SceneObject::create("q", canvas);
      RectData& r = o->transform().rect();
      r.anchorMin = {s.x0, 0};
      r.anchorMax = {s.x1, 1};
      r.sizeDelta = {0, 0};
      Image* im = o->addComponent<Image>();
      im->color = s.color;
      if (s.textured) im->sprite = green;
    }
    frames(1);
    EXPECT_EQ(UIRenderer::instance().lastDrawCalls(), c.draws);
    for (const auto& [x, want] : c.expect) {
      Rgb got = pixel(x, 48);
      EXPECT_EQ(got.r, want.r) << "column " << x;
      EXPECT_EQ(got.g, want.g) << "column " << x;
      EXPECT_EQ(got.b, want.b) << "column " << x;
    }
  }
}

}  // namespace
