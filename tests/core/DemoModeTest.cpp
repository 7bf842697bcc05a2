#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "core/DemoMode.h"
#include "platform/base/Ref.h"
#include "platform/scene/SceneObject.h"

namespace {

class DemoModeTest : public SceneFixture {};

// The kept canvas is always what a search by name would find: never one
// switched off, being destroyed or renamed, and the next one once it goes.
TEST_F(DemoModeTest, TheKeptCanvasIsTheOneASearchWouldFind) {
  SceneObject::create("World");
  SceneObject* canvas = SceneObject::create("Canvas");
  Ref<SceneObject> known;
  EXPECT_EQ(DemoMode::canvas(known), canvas);
  EXPECT_EQ(known.get(), canvas);

  canvas->setActive(false);
  EXPECT_EQ(DemoMode::canvas(known), nullptr);
  canvas->setActive(true);
  EXPECT_EQ(DemoMode::canvas(known), canvas);

  canvas->name = "Old";
  EXPECT_EQ(DemoMode::canvas(known), nullptr);
  canvas->name = "Canvas";

  SceneObject* next = SceneObject::create("Canvas");
  SceneObject::destroy(canvas);
  EXPECT_EQ(DemoMode::canvas(known), next) << "one being destroyed is not kept";
  frames(1);
  EXPECT_EQ(DemoMode::canvas(known), next);
  EXPECT_EQ(DemoMode::canvas(known), SceneObject::find("Canvas"));
}

}  // namespace
