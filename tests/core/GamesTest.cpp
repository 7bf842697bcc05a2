#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "core/Games.h"

namespace {

namespace fs = std::filesystem;
const fs::path kRoot = QUARTET_SOURCE_DIR;

std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each row names what exists: its scene, its code folder, its card's texts in
// every string table, its badge; scenes are told apart and colours are colours.
TEST(GamesTest, EveryRowNamesWhatExists) {
  std::set<std::string> scenes;
  const std::regex colour("#[0-9A-Fa-f]{6}");
  for (const char* lang : {"en", "zh-Hans", "es"}) {
    const nlohmann::json table = nlohmann::json::parse(readFile(kRoot / "assets/text" / (std::string(lang) + ".json")));
    for (const Games::Game& g : Games::all()) {
      SCOPED_TRACE(std::string(g.scene) + " in " + lang);
      if (!g.onMenu) continue;
      for (const char* key : {g.label, g.pitch, g.tab}) EXPECT_TRUE(table.contains(key)) << key;
      for (const Games::Record& r : g.upgrades) EXPECT_TRUE(table.contains(r.label)) << r.label;
    }
  }
  for (const Games::Game& g : Games::all()) {
    SCOPED_TRACE(g.scene);
    EXPECT_TRUE(scenes.insert(g.scene).second) << "twice in the table";
    EXPECT_NE(std::string(g.scene), "menu");
    EXPECT_TRUE(fs::exists(kRoot / "assets/scenes" / (std::string(g.scene) + ".json")));
    if (*g.folder) {
      EXPECT_TRUE(fs::is_directory(kRoot / "src" / g.folder));
    }
    if (!g.onMenu) continue;
    EXPECT_TRUE(std::regex_match(g.colour, colour)) << g.colour;
    EXPECT_TRUE(fs::exists(kRoot / "assets" / (std::string(g.badge) + ".json"))) << g.badge;
  }
}

// The build's list of game libraries (read by CMake, which cannot read the
// table) is the table's code folders.
TEST(GamesTest, TheBuildsListIsTheTablesFolders) {
  const std::string text = readFile(kRoot / "CMakeLists.txt");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, std::regex(R"re(set\(QUARTET_GAMES([^)]*)\))re")))
      << "CMakeLists.txt has no set(QUARTET_GAMES ...)";
  std::istringstream names(m[1].str());
  std::set<std::string> built, table;
  for (std::string n; names >> n;) built.insert(n);
  for (const Games::Game& g : Games::all())
    if (*g.folder) table.insert(g.folder);
  EXPECT_EQ(built, table);
}

}  // namespace
