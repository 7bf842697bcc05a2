/*
 * Checks that a rendering mode sets a material's blend factors, depth writing, shader keywords and
 * queue together. The modes are applied both directly through Utils and by loading a material file
 * that names its mode. For the second path the fixture makes a temporary content folder and points
 * Resources at it, so the file has to be written before it is loaded.
 */
#include <filesystem>

#include "core/Utils.h"
#include "platform/prefs/TempDir.h"
#include "platform/render/Material.h"
#include "platform/render/RenderTestScene.h"
#include "platform/scene/Resources.h"

namespace {

// Materials written to a temporary content folder.
class UtilsRenderTest : public RenderTestScene {
 protected:
  void SetUp() override {
    RenderTestScene::SetUp();
    std::filesystem::create_directories(dir.file("materials"));
    Resources::setRoot(dir.path());
  }
  void material(const std::string& name, const std::string& json) {
    TempDir::write(dir.file("materials/" + name + ".json"), json);
  }
  TempDir dir;
};

TEST_F(UtilsRenderTest, RenderingModesSetBlendDepthKeywordsAndQueue) {
  struct Row {
    Utils::RenderingMode mode;
    int src, dst, zwrite;
    bool test, blend, premul;
    int queue;
  };
  // At most one of the three keywords is on in a row, so a switch must also turn off the one the
  // previous mode had set.
  const Row rows[] = {
      {Utils::RenderingMode::Opaque, 1, 0, 1, false, false, false, Material::kGeometryQueue},
      {Utils::RenderingMode::Cutout, 1, 0, 1, true, false, false, 2450},
      {Utils::RenderingMode::Fade, 5, 10, 0, false, true, false, 3000},
      {Utils::RenderingMode::Transparent, 1, 10, 0, false, false, true, 3000},
  };
  // One material serves all 16 pairs, so anything a mode fails to reset shows up in the next one.
  Material m;
  // Every order of switching ends in the same state for the target mode.
  for (const Row& from : rows)
    for (const Row& r : rows) {
      // The trace holds both modes in one number, the starting mode in the tens and the target in
      // the units.
      SCOPED_TRACE(static_cast<int>(from.mode) * 10 + static_cast<int>(r.mode));
      Utils::SetMaterialRenderingMode(&m, from.mode);
      Utils::SetMaterialRenderingMode(&m, r.mode);
      EXPECT_EQ(m.getInt("_SrcBlend"), r.src);
      EXPECT_EQ(m.getInt("_DstBlend"), r.dst);
      EXPECT_EQ(m.getInt("_ZWrite"), r.zwrite);
      EXPECT_EQ(m.isKeywordEnabled("_ALPHATEST_ON"), r.test);
      EXPECT_EQ(m.isKeywordEnabled("_ALPHABLEND_ON"), r.blend);
      EXPECT_EQ(m.isKeywordEnabled("_ALPHAPREMULTIPLY_ON"), r.premul);
      EXPECT_EQ(m.renderQueue(), r.queue);
      EXPECT_EQ(m.transparentQueue(), r.queue == 3000);
    }
  // The last pair of the loop ends in Transparent, hence 3000.
  EXPECT_EQ(m.rawRenderQueue(), 3000);
  Utils::SetMaterialRenderingMode(&m, Utils::RenderingMode::Opaque);
  EXPECT_EQ(m.rawRenderQueue(), -1);  // back to the shader's own queue
  // Any other value changes nothing; no material is no crash.
  Utils::SetMaterialRenderingMode(&m, Utils::RenderingMode::Fade);
  // 7 is none of the four modes in the table, so the values of Fade set just before must remain.
  Utils::SetMaterialRenderingMode(&m, static_cast<Utils::RenderingMode>(7));
  EXPECT_EQ(m.getInt("_SrcBlend"), 5);
  EXPECT_EQ(m.renderQueue(), 3000);
  Utils::SetMaterialRenderingMode(nullptr, Utils::RenderingMode::Fade);
  // The file's "mode" goes through the same table.
  material("faded", R"({"mode": "fade"})");
  auto f = Resources::load<Material>("materials/faded");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->getInt("_DstBlend"), 10);
  EXPECT_TRUE(f->blends());
  EXPECT_EQ(f->renderQueue(), 3000);
}

}  // namespace
