#include <gtest/gtest.h>

#include "SceneFixture.h"

#include <string>
#include <vector>

#include "app/DemoMain.h"
#include "core/AutoCreateInstance.h"
#include "platform/base/Log.h"
#include "platform/scene/SceneObject.h"

namespace {

class DemoMainTest : public SceneFixture {};

// The demo scene expands its creators when it starts. A creator inside
// another creator's object goes with that object (one log line) and the walk
// goes on to the rest, touching nothing freed (the sanitizer build and
// valgrind saw the old walk read the inner creator after it was freed).
TEST_F(DemoMainTest, StartExpandsEveryCreatorEvenWithOneInsideAnother) {
  SceneObject* nest = SceneObject::instantiate("prefabs/test/creator_in_creator", nullptr);
  ASSERT_NE(nest, nullptr);
  SceneObject::create("demo")->addComponent<DemoMain>();
  LogCapture log;
  frames(1);
  EXPECT_TRUE(nest->getComponentsInChildren<AutoCreateInstance>(true).empty());
  std::vector<std::string> kids;
  for (SceneObject* c : nest->children())
    if (!c->isDestroying()) kids.push_back(c->name);
  EXPECT_EQ(kids, (std::vector<std::string>{"crate", "crate"})) << "outer and after expanded, inner gone with outer";
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("\"inner\""), std::string::npos) << log.lines()[0];
}

}  // namespace
