// Damaged or hostile content: one clear line, never a crash, a hang or a
// value the code does not know.
#include <gtest/gtest.h>

#include <filesystem>

#include "SceneFixture.h"
#include "platform/base/Log.h"
#include "platform/prefs/TempDir.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TemplateLoader.h"
#include "platform/ui/Text.h"

namespace {

std::string nested(int levels, const std::string& leaf) {
  std::string s;
  for (int i = 0; i < levels; ++i) s += "{\"name\": \"n\", \"children\": [";
  s += leaf;
  for (int i = 0; i < levels; ++i) s += "]}";
  return s;
}

struct BadContent {
  const char* name;
  std::string json;
  const char* error;  // a fragment of the one error line
};

class ContentHardening : public SceneFixture, public ::testing::WithParamInterface<BadContent> {
 protected:
  TempDir dir;
  void SetUp() override {
    SceneFixture::SetUp();
    std::filesystem::create_directories(dir.file("prefabs"));
    Resources::setRoot(dir.path());
    Resources::clearCache();
  }
  void TearDown() override {
    Resources::clearCache();
    SceneFixture::TearDown();
  }
  void put(const std::string& res, const std::string& text) { TempDir::write(dir.file(res + ".json"), text); }
};

TEST_P(ContentHardening, RefusedWithOneLine) {
  put("prefabs/bad", GetParam().json);
  LogCapture log;
  EXPECT_EQ(SceneObject::instantiate("prefabs/bad"), nullptr);
  ASSERT_EQ(log.lines().size(), 1u) << (log.lines().empty() ? "" : log.lines()[0]);
  EXPECT_NE(log.lines()[0].find(GetParam().error), std::string::npos) << log.lines()[0];
  EXPECT_NE(log.lines()[0].find("prefabs/bad"), std::string::npos) << log.lines()[0];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContentHardening,
    ::testing::Values(
        BadContent{"HugeNumber", R"({"name": "a", "position": [0, 1e400, 0]})", "out of range"},
        BadContent{"HugeNumberInComment", R"({"name": "a", "_note": 1e400})", "out of range"},
        BadContent{"DeepChildren", nested(50000, "{}"), "nested deeper than"},
        BadContent{"DeepChildrenBadLeaf", nested(10000, "{\"bogus\": 1}"), "nested deeper than"},
        BadContent{"DeepArrayInField",
                   R"({"name": "a", "components": [{"type": "Text", "text": )" + std::string(100000, '[') +
                       std::string(100000, ']') + "}]}",
                   "nested deeper than"},
        BadContent{"LayerPastInt32", R"({"name": "a", "layer": 4294967296})", "unknown layer"},
        BadContent{"LayerPastInt64", R"({"name": "a", "layer": 18446744073709551615})", "unknown layer"},
        BadContent{"EnumPastItsValues",
                   R"({"name": "a", "components": [{"type": "ParticleSystem", "simulationSpace": 18446744073709551615}]})",
                   "out of range"},
        BadContent{"EnumNegative", R"({"name": "a", "components": [{"type": "ParticleSystem", "shape": -1}]})",
                   "out of range"},
        BadContent{"IntFieldWraps", R"({"name": "a", "components": [{"type": "Text", "fontSize": 3000000000}]})",
                   "out of range"},
        BadContent{"FloatFieldPastFloat", R"({"name": "a", "components": [{"type": "Text", "lineSpacing": 1e300}]})",
                   "out of range"},
        BadContent{"WholeNumberFromHugeDouble",
                   R"({"name": "a", "components": [{"type": "ParticleSystem", "maxParticles": 3e9}]})", "out of range"},
        BadContent{"ScalePastFloat", R"({"name": "a", "scale": 1e300})", "out of range"}),
    [](const auto& tp) { return std::string(tp.param.name); });

// A value that would size a buffer is clamped with a warning; the object is built.
TEST_F(ContentHardening, AllocationSizesAreClampedWithAWarning) {
  put("prefabs/big",
      R"({"name": "a", "components": [{"type": "Text", "text": "Hi", "outlineDistance": 100000},
                                       {"type": "ParticleSystem", "maxParticles": 2000000000}]})");
  LogCapture log;
  SceneObject* o = SceneObject::instantiate("prefabs/big");
  ASSERT_NE(o, nullptr);
  EXPECT_FLOAT_EQ(o->getComponent<Text>()->outlineDistance, 64.0f);
  EXPECT_EQ(o->getComponent<ParticleSystem>()->maxParticles, 100000);
  EXPECT_EQ(log.count("clamped"), 2) << (log.lines().empty() ? "" : log.lines()[0]);
}

TEST_F(ContentHardening, ATemplateThatFailsToBuildIsReportedOnce) {
  put("prefabs/broken", R"({"name": "a", "components": [{"type": "NoSuchComponent"}]})");
  LogCapture log;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(SceneObject::instantiate("prefabs/broken"), nullptr);
  EXPECT_EQ(log.lines().size(), 1u);
}

}  // namespace
