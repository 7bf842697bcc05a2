// Content names of fields whose C++ names start with "_".
#include <gtest/gtest.h>

#include <filesystem>

#include "ContentFolderFixture.h"
#include "SceneFixture.h"
#include "core/Actions.h"
#include "platform/base/Log.h"
#include "platform/prefs/TempDir.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"

namespace {

class ContentNames : public ContentFolderFixture {};

// A field whose C++ name starts with "_" is set by its name without it ("_"
// keys are comments, so it could never be set and a wrong value passed).
TEST_F(ContentNames, UnderscoreFieldsAreSetByTheirNameWithoutIt) {
  struct Case {
    const char* key;
    std::string value;
    bool built, callbackOnce;
  } cases[] = {
      {"callbackOnce", "false", true, false},
      {"_callbackOnce", "false", true, true},  // a comment, as every "_" key
      {"callbackOnce", "\"abc\"", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + ": " + c.value);
    put("prefabs/under", std::string(R"({"name": "a", "components": [{"type": "Actions", ")") + c.key + "\": " + c.value + "}]}");
    Resources::clearCache();
    LogCapture log;
    SceneObject* o = SceneObject::instantiate("prefabs/under");
    EXPECT_EQ(o != nullptr, c.built);
    EXPECT_EQ(log.lines().size(), c.built ? 0u : 1u);
    if (o) {
      EXPECT_EQ(o->getComponent<Actions>()->_callbackOnce, c.callbackOnce);
      SceneObject::destroyImmediate(o);
    }
  }
}

}  // namespace
