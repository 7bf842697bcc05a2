#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GlRequired.h"
#include "SceneFixture.h"
#include "app/FrontEnd.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Engine.h"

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

class RenderGoldenTest : public SceneFixture, public ::testing::WithParamInterface<Golden> {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    front = FrontEnd::create();
    if (!front || !front->open(270, 480, false)) SKIP_WITHOUT_GL("no OpenGL context could be made");
    RenderSystem::instance().setDrawEveryFrame(true);
  }
  void TearDown() override {
    Engine::instance().clear();
    front.reset();
    SceneFixture::TearDown();
  }
  std::unique_ptr<FrontEnd> front;
};

TEST_P(RenderGoldenTest, FrameMatchesTheCommittedImage) {
  const Golden& g = GetParam();
  if (!g.testContent) useGameContent();
  ASSERT_TRUE(Engine::instance().loadScene(g.scene));
  frames(g.frames);
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(RenderSystem::instance().readPixels(px, w, h));
  const std::string file = std::string(QUARTET_TEST_ASSETS) + "/golden/" + g.scene + ".png";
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

// Lit meshes with shadows, fog, transparency, particles and lines (the game's
// demo scene); two cameras with a sky, a solid-colour inset and ortho; the UI.
INSTANTIATE_TEST_SUITE_P(Frames, RenderGoldenTest,
                         ::testing::Values(Golden{"render_demo", false, 4}, Golden{"golden_cameras", true, 2},
                                           Golden{"golden_ui", true, 2}),
                         [](const auto& row) { return std::string(row.param.scene); });

}  // namespace
