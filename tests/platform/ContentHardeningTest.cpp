// Damaged or hostile content: one clear line, never a crash, a hang or a
// value the code does not know.
#include <gtest/gtest.h>

#include <filesystem>

#include "ContentFolderFixture.h"
#include "SceneFixture.h"
#include "platform/base/Log.h"
#include "platform/prefs/TempDir.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TemplateLoader.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Resources.h"
#include "platform/ui/Text.h"

namespace {

// Wraps leaf in that many objects, each the only child of the one outside it: nested(2, "{}")
// gives {"name": "n", "children": [{"name": "n", "children": [{}]}]}. The leaf is pasted in as raw
// text, so it must be valid JSON itself for the whole to parse.
std::string nested(int levels, const std::string& leaf) {
  std::string s;
  for (int i = 0; i < levels; ++i) s += "{\"name\": \"n\", \"children\": [";
  s += leaf;
  for (int i = 0; i < levels; ++i) s += "]}";
  return s;
}

// The name becomes the end of the test's name, so it must be unique in the list and hold only
// characters gtest accepts there, with no spaces or dashes.
struct BadContent {
  const char* name;
  std::string json;
  const char* error;  // a fragment of the one error line
};

// The TEST_F cases further down share this fixture but run without a parameter, so they must not
// call GetParam().
class ContentHardening : public ContentFolderFixture, public ::testing::WithParamInterface<BadContent> {};

TEST_P(ContentHardening, RefusedWithOneLine) {
  put("prefabs/bad", GetParam().json);
  LogCapture log;
  EXPECT_EQ(SceneObject::instantiate("prefabs/bad"), nullptr);
  // Stops the test here unless there is exactly one line, because the checks below index the
  // first. The message is also built when nothing was logged, hence its own test for empty.
  ASSERT_EQ(log.lines().size(), 1u) << (log.lines().empty() ? "" : log.lines()[0]);
  EXPECT_NE(log.lines()[0].find(GetParam().error), std::string::npos) << log.lines()[0];
  EXPECT_NE(log.lines()[0].find("prefabs/bad"), std::string::npos) << log.lines()[0];
}

// The numbers sit just past a type's range. 4294967296 is 2^32 and would turn into layer 0 if cut
// to 32 bits; 18446744073709551615 is 2^64 - 1 and would turn into -1. 1e400 is too big for a
// double, while 1e300 fits a double but not a float. DeepChildrenBadLeaf has a second mistake at
// the bottom, and the depth must be the one reported.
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

// A value that would size a buffer or a loop is clamped with a warning
// naming the field; the object is built.
TEST_F(ContentHardening, AllocationSizesAreClampedWithAWarning) {
  // The limit is an upper one except for SplineRoad's step, where a smaller value means more work,
  // so 1e-30 is raised to 0.05.
  struct Case {
    const char *type, *field;
    double value, clamped;
  } cases[] = {
      {"Text", "outlineDistance", 100000, 64},
      {"ParticleSystem", "maxParticles", 2000000000, 100000},
      {"Projectile", "ballCount", 100000000, 200},
      {"ToolkitMain", "rowCount", 10000000, 10000},
      {"ToolkitMain", "curveSamples", 2147483647, 256},
      {"SplinePath", "samplesPerSegment", 1e9, 256},
      {"DrawableImage", "Pen_Width", 1e9, 256},
      {"SplineRoad", "step", 1e-30, 0.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + "." + c.field);
    Json comp = {{"type", c.type}, {c.field, c.value}};
    put("prefabs/big", Json{{"name", "a"}, {"components", Json::array({comp})}}.dump());
    // Every round writes the same path, so the template kept from the round before has to be
    // dropped.
    Resources::clearCache();
    LogCapture log;
    SceneObject* o = SceneObject::instantiate("prefabs/big");
    ASSERT_NE(o, nullptr);
    const ComponentType* t = ComponentRegistry::find(c.type);
    // Finds the component by its registered type, not its position, so others on the object do not
    // matter.
    ASSERT_NE(t, nullptr);
    Component* live = nullptr;
    for (auto& x : o->components())
      if (ComponentRegistry::find(typeid(*x)) == t) live = x.get();
    ASSERT_NE(live, nullptr);
    // Here write reads the live component's field back out as JSON. The tolerance allows for 0.05
    // having no exact binary form.
    EXPECT_NEAR(t->field(c.field)->write(live, {}).get<double>(), c.clamped, 1e-6);
    EXPECT_EQ(log.count("clamped"), 1);
    EXPECT_EQ(log.count(std::string("field \"components/0/") + c.field), 1);
    SceneObject::destroyImmediate(o);
  }
}

// Templates that fan out (each listing ten of the next) stay inside the
// nesting limit and would ask for 10^6 objects: one line, nothing built.
TEST_F(ContentHardening, AFanOutPastTheObjectBudgetIsRefusedWithOneLine) {
  // fan5 lists ten leaves and each lower number lists ten of the next, so fan0 comes to 10^6
  // leaves.
  for (int level = 0; level < 6; ++level) {
    Json children = Json::array();
    for (int i = 0; i < 10; ++i)
      children.push_back(level == 5 ? Json{{"name", "leaf"}} : Json{{"template", "prefabs/fan" + std::to_string(level + 1)}});
    put("prefabs/fan" + std::to_string(level), Json{{"name", "n"}, {"children", children}}.dump());
  }
  LogCapture log;
  EXPECT_EQ(SceneObject::instantiate("prefabs/fan0"), nullptr);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.contains("more than 100000 objects in one build")) << log.lines()[0];
  // Well inside the budget, the same fan-out builds.
  Resources::clearCache();
  // fan2 comes to 1 + 10 + 100 + 1000 + 10000 = 11111 objects.
  EXPECT_NE(SceneObject::instantiate("prefabs/fan2"), nullptr);
}

TEST_F(ContentHardening, ATemplateThatFailsToBuildIsReportedOnce) {
  put("prefabs/broken", R"({"name": "a", "components": [{"type": "NoSuchComponent"}]})");
  LogCapture log;
  // One capture spans all five tries: each returns null, but only the first may log.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(SceneObject::instantiate("prefabs/broken"), nullptr);
  EXPECT_EQ(log.lines().size(), 1u);
}

// A field naming an asset that does not load warns at the first build of
// the template, not at every one.
TEST_F(ContentHardening, AMissingAssetInAFieldIsReportedOnce) {
  put("prefabs/lost", R"({"name": "a", "components": [{"type": "MeshRenderer", "material": "materials/nowhere"}]})");
  LogCapture log;
  for (int i = 0; i < 5; ++i) SceneObject::destroyImmediate(SceneObject::instantiate("prefabs/lost"));
  // Counted over five builds, so repeating both lines each time would give 10.
  EXPECT_EQ(log.count("materials/nowhere"), 2) << "the missing file, and the field that names it: " << ::testing::PrintToString(log.lines());
}

}  // namespace
