/*
 * Checks how Layers takes layer names and tags from settings/layers.json, with both good and
 * broken files. loadFrom writes a text into a temporary folder, makes that folder the resource
 * root and reloads, so each call replaces the names of the one before.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "SceneFixture.h"
#include "platform/base/Log.h"
#include "platform/prefs/TempDir.h"
#include "platform/scene/Layers.h"

namespace {

class LayersTest : public SceneFixture {
 protected:
  // Reads the names from a content folder holding only this layers file.
  void loadFrom(const std::string& json) {
    std::filesystem::create_directories(dir.file("settings"));
    TempDir::write(dir.file("settings/layers.json"), json);
    Resources::setRoot(dir.path());
    Layers::loadSettings();
  }
  TempDir dir;
};

TEST_F(LayersTest, TheGamesNamesComeFromItsSettings) {
  useGameContent();
  Layers::loadSettings();
  EXPECT_EQ(Layers::nameToLayer("Default"), 0);
  EXPECT_EQ(Layers::nameToLayer("ground"), 6);
  EXPECT_EQ(Layers::layerToName(21), "house");
  EXPECT_TRUE(Layers::isKnownTag("MainCamera"));
  EXPECT_TRUE(Layers::isKnownTag("coin"));

  // A name's place in the list is its layer number: "floor" is the seventh entry and so becomes 6.
  // "mine" sits at 0, which belongs to the engine's "Default", and is dropped.
  loadFrom(R"({"layers": ["mine", "x", "y", "z", "w", "v", "floor"], "tags": ["gem"]})");
  EXPECT_EQ(Layers::nameToLayer("floor"), 6);
  EXPECT_EQ(Layers::nameToLayer("ground"), -1);
  EXPECT_EQ(Layers::nameToLayer("Default"), 0);  // the engine's own names stay
  EXPECT_EQ(Layers::nameToLayer("mine"), -1);
  EXPECT_TRUE(Layers::isKnownTag("gem"));
  EXPECT_TRUE(Layers::isKnownTag("Untagged"));
}

TEST_F(LayersTest, ABrokenFileLogsOnceAndLeavesTheEnginesNames) {
  // One sample per kind of damage: no JSON at all, a string where a list belongs, a number among
  // the names, and an empty tag.
  const char* broken[] = {
      "not json",
      R"({"layers": "ground"})",
      R"({"layers": ["Default", 3]})",
      R"({"tags": [""]})",
  };
  for (const char* json : broken) {
    SCOPED_TRACE(json);
    LogCapture log;
    loadFrom(json);
    EXPECT_EQ(log.count("settings/layers.json"), 1);
    // No sample mentions "UI", so finding it at 5 shows that the engine's names survive a failed
    // load.
    EXPECT_EQ(Layers::nameToLayer("UI"), 5);
    EXPECT_EQ(Layers::nameToLayer("ground"), -1);
  }
}

}  // namespace
