/*
 * Checks how the content folder is found and what is said when there is none. The first test
 * builds a fresh directory tree for each row of its table and asks for the folder. The second uses
 * made-up paths and looks only at the candidate list and the message built from it. The last asks
 * the test binary for its own path.
 */
#include "app/ContentDir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/prefs/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Beside the program first, then the build's source tree; a folder without
// scenes in it does not count as content.
TEST(ContentDirTest, InstalledContentThenTheSourceTree) {
  struct Case {
    const char* name;
    bool installed;       // <prefix>/share/quartet/scenes exists
    bool installedEmpty;  // <prefix>/share/quartet exists, but holds no scenes
    bool builtIn;         // the source tree's assets/scenes exists
    bool knowsExe;
    const char* expected;  // "share", "src" or "" for nothing found
  } cases[] = {
      {"installed wins", true, false, true, true, "share"},
      {"installed alone", true, false, false, true, "share"},
      {"build folder", false, false, true, true, "src"},
      {"empty share folder", false, true, true, true, "src"},
      {"program unknown", true, false, true, false, "src"},
      {"nothing", false, true, false, true, ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path root = dir.path();
    const fs::path exe = root / "prefix" / "bin" / "quartet";
    const fs::path share = root / "prefix" / "share" / "quartet", src = root / "src" / "assets";
    fs::create_directories(exe.parent_path());
    if (c.installed) fs::create_directories(share / "scenes");
    // In the "empty share folder" row, a lookup that tested for share/quartet alone would stop
    // here and return it instead of src.
    if (c.installedEmpty) fs::create_directories(share);
    if (c.builtIn) fs::create_directories(src / "scenes");
    // The "program unknown" row has an installed tree on disk, but without the program's path it
    // cannot be reached, so src is expected.
    const std::string exeArg = c.knowsExe ? exe.string() : "";
    const std::optional<std::string> got = ContentDir::locate(exeArg, src.string());
    const std::string want = std::string(c.expected) == "share" ? share.string()
                             : std::string(c.expected) == "src" ? src.string()
                                                                : "";
    EXPECT_EQ(got.value_or(""), want) << c.name;
  }
}

TEST(ContentDirTest, TheMessageNamesEveryPlaceLookedAt) {
  // The installed candidate is worked out from the program's path: /opt/q/bin/quartet gives the
  // prefix /opt/q, then share/quartet below it.
  const auto looked = ContentDir::candidates("/opt/q/bin/quartet", "/src/assets");
  ASSERT_EQ(looked.size(), 2u);
  EXPECT_EQ(looked[0], "/opt/q/share/quartet");
  const std::string msg = ContentDir::notFound(looked);
  EXPECT_NE(msg.find("/opt/q/share/quartet"), std::string::npos) << msg;
  EXPECT_NE(msg.find("/src/assets"), std::string::npos) << msg;
  EXPECT_NE(msg.find("--assets"), std::string::npos) << msg;
  EXPECT_EQ(msg.find('\n'), std::string::npos) << "one line: " << msg;
}

TEST(ContentDirTest, TheRunningProgramKnowsItsOwnFile) {
  const std::string self = ContentDir::selfExe();
  ASSERT_FALSE(self.empty());
  EXPECT_TRUE(fs::path(self).is_absolute());
  // Tied to the name of the test binary; renaming that target means changing this line.
  EXPECT_EQ(fs::path(self).filename(), "quartet_tests");
}

}  // namespace
