/*
 * Builds objects from JSON templates, from a live object and from a scene file, then reads back
 * transforms, component fields and references. Settings carries the values, and references are
 * compared as live pointers, which shows the instance a path was resolved in. Failed loads must
 * return nothing, log a single line and leave no roots behind. The expected values mirror the
 * content under prefabs/test, so the two have to change together.
 */
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "platform/base/Log.h"
#include "platform/scene/Layers.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TemplateLoader.h"
#include "platform/scene/TestComponents.h"

namespace {

using TemplateTest = SceneFixture;

TEST_F(TemplateTest, BuildsObjectsWithTransformFieldsAndChildPathRefs) {
  SceneObject* o = SceneObject::instantiate("prefabs/test/crate");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->name, "crate");
  EXPECT_EQ(o->tag, "Player");
  EXPECT_EQ(o->layer, Layers::nameToLayer("enemy"));
  EXPECT_NEAR(o->transform().position().y, 2, 1e-5);
  EXPECT_NEAR(o->transform().eulerAngles().y, 90, 1e-3);
  auto* s = o->getComponent<Settings>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->count, 3);
  EXPECT_EQ(s->label, "box");
  // Colour channels are held as floats from 0 to 1, so 128 of 255 reads as about 0.502.
  EXPECT_NEAR(s->tint.g, 128 / 255.0f, 1e-5);
  SceneObject* handle = o->findChild("lid/handle");
  ASSERT_NE(handle, nullptr);
  EXPECT_FALSE(handle->activeSelf());
  // The field's type decides what a path yields: target holds the object itself, peer the Settings
  // component on the object.
  EXPECT_EQ(s->target.get(), handle);
  EXPECT_EQ(s->peer.get(), o->findChild("lid")->getComponent<Settings>());
}

TEST_F(TemplateTest, NestedTemplatesTakeOverridesAndKeepTheirOwnRefs) {
  SceneObject* st = SceneObject::instantiate("prefabs/test/stack");
  ASSERT_NE(st, nullptr);
  SceneObject* bottom = st->findChild("bottom");
  SceneObject* top = st->findChild("top");
  ASSERT_TRUE(bottom && top);
  EXPECT_NEAR(top->transform().position().y, 5, 1e-5) << "root override of position";
  auto* lidS = bottom->findChild("lid")->getComponent<Settings>();
  EXPECT_EQ(lidS->count, 42);
  EXPECT_EQ(lidS->target.get(), st) << "override refs resolve in the outer file";
  // The two instances differ here, so an override given to bottom must not leak into top.
  EXPECT_TRUE(bottom->findChild("lid/handle")->activeSelf());
  EXPECT_FALSE(top->findChild("lid/handle")->activeSelf());
  EXPECT_EQ(top->findChild("lid")->getComponent<Settings>()->count, 7);
  // The nested template's own refs point inside its own instance.
  EXPECT_EQ(top->getComponent<Settings>()->target.get(), top->findChild("lid/handle"));
}

// One load that must fail, with the pieces of text its log line has to contain.
struct BrokenCase {
  const char* path;
  std::vector<std::string> fragments;
};

TEST_F(TemplateTest, BrokenOrMissingFilesLogOneLineAndGiveNothing) {
  const BrokenCase cases[] = {
      {"prefabs/test/broken_field", {"broken_field.json", "line 5", "components/0/count", "expected a number"}},
      {"prefabs/test/unknown_type", {"unknown_type.json", "line 5", "NoSuchThing"}},
      {"prefabs/test/not_json", {"not_json.json", "line 4", "not valid JSON"}},
      {"prefabs/test/loop", {"loop", "nested too deep"}},
      {"prefabs/test/missing", {"missing template", "prefabs/test/missing"}},
      {"../outside", {"refused resource path"}},
  };
  for (const auto& c : cases) {
    LogCapture log;
    EXPECT_EQ(SceneObject::instantiate(c.path), nullptr) << c.path;
    // Stopping here on a wrong count also protects the lines()[0] in the loop below, which needs
    // at least one line.
    ASSERT_EQ(log.lines().size(), 1u) << c.path << ": " << (log.lines().empty() ? "" : log.lines()[0]);
    for (auto& f : c.fragments) EXPECT_TRUE(log.contains(f)) << c.path << " lacks " << f << ": " << log.lines()[0];
  }
  EXPECT_TRUE(Engine::instance().roots().empty()) << "nothing half-built is left in the scene";
}

TEST_F(TemplateTest, CopyRemapsInternalRefsAndKeepsExternalOnes) {
  SceneObject* outside = SceneObject::create("outside");
  SceneObject* o = SceneObject::instantiate("prefabs/test/crate");
  // This reference leaves the copied tree while the root's target stays inside it, so the copy has
  // to tell the two apart.
  o->findChild("lid")->getComponent<Settings>()->target = outside;
  o->getComponent<Settings>()->list = {4, 5};
  SceneObject* copy = SceneObject::instantiate(o);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, o);
  auto* s = copy->getComponent<Settings>();
  EXPECT_EQ(s->count, 3);
  EXPECT_EQ(s->list, (std::vector<int>{4, 5}));
  EXPECT_EQ(s->target.get(), copy->findChild("lid/handle"));
  EXPECT_EQ(copy->findChild("lid")->getComponent<Settings>()->target.get(), outside);
  EXPECT_NEAR(glm::distance(copy->transform().position(), o->transform().position()), 0, 1e-5);
  EXPECT_FALSE(copy->findChild("lid/handle")->activeSelf());
}

TEST_F(TemplateTest, SceneFileRefsStartWithARootName) {
  ASSERT_TRUE(Engine::instance().loadScene("refs"));
  SceneObject* a = SceneObject::find("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->getComponent<Settings>()->target.get(), SceneObject::find("b/inner"));
  EXPECT_EQ(Engine::instance().sceneName(), "refs");
  LogCapture log;
  EXPECT_FALSE(Engine::instance().loadScene("nope"));
  EXPECT_EQ(log.lines().size(), 1u);
  // A failed load does not bring the previous scene back: the objects of "refs" are gone too.
  EXPECT_TRUE(Engine::instance().roots().empty());
}

TEST_F(TemplateTest, LineOfFindsKeysInNestedStructures) {
  std::string text = "{\n \"a\": [\n  1,\n  {\"b\":\n   2}\n ]\n}";
  EXPECT_EQ(TemplateLoader::lineOf(text, "/a"), 2);
  EXPECT_EQ(TemplateLoader::lineOf(text, "/a/1/b"), 4);
  EXPECT_EQ(TemplateLoader::lineOf(text, "/a/0"), 3);
  EXPECT_EQ(TemplateLoader::lineOf(text, "/zzz"), 0);
}

}  // namespace
