#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GlFixture.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Engine.h"
#include "platform/ui/UIRenderer.h"

// Software GL keeps megabytes for each program it has built, so the scene
// programs are built on first draw: a screen drawing no 3D object (the menu)
// builds none, and one that does builds what it draws with.

namespace {

struct Row {
  const char* scene;
  bool testContent;                   // tests/assets (else the game's assets/)
  std::vector<std::string> builds;    // each of these, at least
  bool only;                          // and nothing else
};

class ProgramsOnFirstUseTest : public GlFixture<>, public ::testing::WithParamInterface<Row> {
 protected:
  ProgramsOnFirstUseTest() : GlFixture(270, 480) {}
};

TEST_P(ProgramsOnFirstUseTest, AFrameBuildsOnlyTheProgramsItDrawsWith) {
  const Row& row = GetParam();
  if (!row.testContent) useGameContent();
  ASSERT_TRUE(Engine::instance().loadScene(row.scene));
  frames(3);
  ASSERT_GE(RenderSystem::instance().drawnFrame(), 0);
  const std::vector<std::string> built = RenderSystem::instance().builtPrograms();
  std::string list;
  for (const std::string& b : built) list += " [" + b + "]";
  for (const std::string& want : row.builds)
    EXPECT_TRUE(std::find(built.begin(), built.end(), want) != built.end()) << want << " not built; built:" << list;
  if (row.only) {
    EXPECT_EQ(built.size(), row.builds.size()) << "built:" << list;
  }
}

class MenuBackdropTest : public GlFixture<> {
 protected:
  MenuBackdropTest() : GlFixture(270, 480) {}
};

// What the menu saves by clearing to a colour is only right while its
// backdrop hides everything behind it: a sky there would not show.
TEST_F(MenuBackdropTest, TheMenuLooksTheSameOverASky) {
  useGameContent();
  std::vector<uint8_t> frame[2];
  for (int sky = 0; sky < 2; ++sky) {
    // A label's edge can come out a level apart with its place in the shared
    // pages, so both frames pack their labels from empty pages.
    UIRenderer::instance().forgetKept();
    ASSERT_TRUE(Engine::instance().loadScene("menu"));
    ASSERT_NE(Camera::main(), nullptr);
    ASSERT_EQ(Camera::main()->clearFlags, Camera::SolidColor);
    if (sky) Camera::main()->clearFlags = Camera::Skybox;
    frames(3);
    int w = 0, h = 0;
    ASSERT_TRUE(RenderSystem::instance().readPixels(frame[sky], w, h));
  }
  EXPECT_TRUE(frame[0] == frame[1]);
}

// The menu's full-screen backdrop covers the view: it clears to a colour and
// draws UI only. UI over a sky builds the sky alone; the demo scene draws
// lit meshes with shadows besides.
INSTANTIATE_TEST_SUITE_P(Scenes, ProgramsOnFirstUseTest,
                         ::testing::Values(Row{"menu", false, {}, true}, Row{"golden_ui", true, {"sky"}, true},
                                           Row{"render_demo", false, {"sky", "untextured standard", "shadow"}, false}),
                         [](const auto& row) { return std::string(row.param.scene); });

}  // namespace
