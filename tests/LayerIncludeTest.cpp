#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/Games.h"

// Every quoted include of src/ and tests/ follows the layer order written in
// docs/architecture.md (the ```layers block), so a dependency pointing up or
// across is caught by the build's tests, not by a link error months later.

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = QUARTET_SOURCE_DIR;

struct Layer {
  int rank;
  int line;    // folders of one line share it
  bool apart;  // folders on this line may not include each other
};

// Folder → layer, from the docs' block (```layers for src/, ```platform-layers
// for the sub-folders of src/platform/). Empty when the block is missing.
std::map<std::string, Layer> readLayerTable(std::string& err, const std::string& name = "layers") {
  std::ifstream in(kRoot / "docs/architecture.md");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string open = "```" + name + "\n";
  size_t a = text.find(open);
  size_t b = a == std::string::npos ? a : text.find("```", a + open.size());
  std::map<std::string, Layer> table;
  if (b == std::string::npos) {
    err = "docs/architecture.md has no ```" + name + " block";
    return table;
  }
  std::istringstream block(text.substr(a + open.size(), b - a - open.size()));
  std::string row;
  int rank = 0;
  while (std::getline(block, row)) {
    size_t colon = row.find(':');
    if (colon == std::string::npos) continue;
    bool apart = row.substr(0, colon).find("apart") != std::string::npos;
    std::istringstream folders(row.substr(colon + 1));
    std::string f;
    while (folders >> f) table[f] = {rank, rank, apart};
    // Every game's folder sits on the games line, named there or not.
    if (apart)
      for (const Games::Game& g : Games::all())
        if (*g.folder) table[g.folder] = {rank, rank, true};
    ++rank;
  }
  return table;
}

std::vector<std::string> quotedIncludes(const fs::path& file) {
  static const std::regex re(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::ifstream in(file);
  std::vector<std::string> out;
  std::string line;
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_search(line, m, re)) out.push_back(m[1]);
  return out;
}

// The first folder of a path relative to src/ or tests/; "" for files at the top.
std::string topFolder(const fs::path& rel) {
  auto it = rel.begin();
  if (it == rel.end()) return "";
  fs::path first = *it;
  return ++it == rel.end() ? "" : first.string();
}

struct Target {
  std::string folder;  // the layer folder it belongs to; "" = none (a root test helper)
  bool known = false;  // found in src/ or tests/
};

// Where an include resolves: beside the including file, then tests/ (test
// helpers, for test files), then src/, as the compiler looks.
Target resolve(const fs::path& including, const std::string& inc, bool fromTests) {
  fs::path beside = including.parent_path() / inc;
  auto place = [](const fs::path& p, const fs::path& base) {
    return Target{topFolder(fs::relative(fs::weakly_canonical(p), base)), true};
  };
  const fs::path src = kRoot / "src", tests = kRoot / "tests";
  if (fs::exists(beside)) return place(beside, fromTests ? tests : src);
  if (fromTests && fs::exists(tests / inc)) return place(tests / inc, tests);
  if (fs::exists(src / inc)) return place(src / inc, src);
  return {};
}

// Why `from` (a layer folder) may not include `to`; nothing when it may.
std::optional<std::string> refusal(const std::map<std::string, Layer>& table, const std::string& from,
                                   const std::string& to) {
  if (to.empty() || to == from) return std::nullopt;
  auto f = table.find(from), t = table.find(to);
  if (t == table.end()) return to + "/ is not in the layer table";
  if (f == table.end()) return std::nullopt;  // reported once for the folder itself
  if (t->second.rank > f->second.rank) return from + "/ may not include the higher layer " + to + "/";
  if (t->second.line == f->second.line && f->second.apart) return from + "/ may not include its neighbour " + to + "/";
  return std::nullopt;
}

std::vector<std::string> violations(const std::map<std::string, Layer>& table) {
  std::vector<std::string> out;
  for (const char* treeName : {"src", "tests"}) {
    const fs::path tree = kRoot / treeName;
    const bool isTests = std::string(treeName) == "tests";
    for (const auto& e : fs::recursive_directory_iterator(tree)) {
      const fs::path& p = e.path();
      if (!e.is_regular_file() || (p.extension() != ".h" && p.extension() != ".cpp")) continue;
      fs::path rel = fs::relative(p, tree);
      std::string from = topFolder(rel);
      if (from.empty()) {
        // main.cpp starts the app; root test helpers serve every layer's tests;
        // the test runner and the whole-tree checks at the root use any layer.
        if (!isTests) from = "app";
        else if (p.extension() == ".h") from = "platform";
        else continue;
      }
      if (!table.count(from)) {
        out.push_back(std::string(treeName) + "/" + from + "/ is not in the layer table of docs/architecture.md");
        continue;
      }
      for (const std::string& inc : quotedIncludes(p)) {
        Target t = resolve(p, inc, isTests);
        if (!t.known) continue;  // a third-party header in quotes
        if (auto why = refusal(table, from, t.folder))
          out.push_back(std::string(treeName) + "/" + rel.string() + " includes \"" + inc + "\": " + *why);
      }
    }
  }
  // One line per folder missing from the table is enough.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The same rules inside platform/, by sub-folder: src/platform/X and
// tests/platform/X are folder X. Tests at the top of tests/platform/ check the
// layer as a whole and may include any of it; test helpers (such as
// prefs/TempDir.h) may be included from any sub-folder.
std::vector<std::string> platformViolations(const std::map<std::string, Layer>& table) {
  std::vector<std::string> out;
  auto subFolder = [](const fs::path& p, const fs::path& base) -> std::optional<std::string> {
    fs::path rel = fs::relative(fs::weakly_canonical(p), base);
    auto it = rel.begin();
    if (it == rel.end() || *it != "platform" || ++it == rel.end()) return std::nullopt;
    fs::path second = *it;
    return ++it == rel.end() ? std::string() : second.string();
  };
  const fs::path src = kRoot / "src", tests = kRoot / "tests";
  for (const fs::path& tree : {src, tests}) {
    const bool isTests = tree == tests;
    if (!fs::exists(tree / "platform")) continue;
    for (const auto& e : fs::recursive_directory_iterator(tree / "platform")) {
      const fs::path& p = e.path();
      if (!e.is_regular_file() || (p.extension() != ".h" && p.extension() != ".cpp")) continue;
      std::string from = subFolder(p, tree).value_or("");
      const std::string name = fs::relative(p, kRoot).string();
      if (from.empty()) {
        if (!isTests) out.push_back(name + " is outside every sub-folder of src/platform/");
        continue;
      }
      if (!table.count(from)) {
        out.push_back((isTests ? "tests/platform/" : "src/platform/") + from +
                      "/ is not in the platform-layers table of docs/architecture.md");
        continue;
      }
      for (const std::string& inc : quotedIncludes(p)) {
        // Test helpers are placed by the outer table only; what is checked
        // here is which of platform's own code a file builds on.
        fs::path beside = p.parent_path() / inc;
        if (isTests && (fs::exists(beside) || fs::exists(tests / inc))) continue;
        std::optional<std::string> to;
        if (fs::exists(beside)) to = subFolder(beside, src);
        else if (fs::exists(src / inc)) to = subFolder(src / inc, src);
        if (!to) continue;  // outside platform/: the outer table's business
        if (auto why = refusal(table, from, *to)) out.push_back(name + " includes \"" + inc + "\": " + *why);
      }
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

TEST(LayerIncludeTest, EveryIncludeFollowsTheLayerOrder) {
  std::string err;
  auto table = readLayerTable(err);
  ASSERT_FALSE(table.empty()) << err;
  for (const char* f : {"platform", "core", "camera", "app"}) ASSERT_TRUE(table.count(f)) << f;
  std::vector<std::string> bad = violations(table);
  std::string all;
  for (const auto& b : bad) all += "\n  " + b;
  EXPECT_TRUE(bad.empty()) << bad.size() << " include(s) against the layer order:" << all;
}

TEST(LayerIncludeTest, PlatformsSubFoldersFollowTheirOwnOrder) {
  std::string err;
  auto table = readLayerTable(err, "platform-layers");
  ASSERT_FALSE(table.empty()) << err;
  for (const char* f : {"base", "scene", "physics", "render"}) ASSERT_TRUE(table.count(f)) << f;
  for (const auto& d : fs::directory_iterator(kRoot / "src/platform")) {
    if (!d.is_directory()) continue;
    EXPECT_TRUE(table.count(d.path().filename().string())) << d.path().filename();
  }
  std::vector<std::string> bad = platformViolations(table);
  std::string all;
  for (const auto& b : bad) all += "\n  " + b;
  EXPECT_TRUE(bad.empty()) << bad.size() << " include(s) against platform's order:" << all;
}

// The docs' games line names no folder the table of games does not have
// (the table's folders are kept apart whether the line names them or not).
TEST(LayerIncludeTest, TheGamesLineNamesOnlyGamesOfTheTable) {
  std::string err;
  auto table = readLayerTable(err);
  ASSERT_FALSE(table.empty()) << err;
  for (const auto& [folder, layer] : table)
    if (layer.apart) {
      bool known = false;
      for (const Games::Game& g : Games::all()) known = known || folder == g.folder;
      EXPECT_TRUE(known) << folder << "/ is on the games line but not a game of src/core/Games.cpp";
    }
}

// The rules themselves, on a small table.
TEST(LayerIncludeTest, RefusesUpwardAndSidewaysIncludes) {
  const std::map<std::string, Layer> table = {
      {"low", {0, 0, false}}, {"mid", {1, 1, false}}, {"mid2", {1, 1, false}},
      {"gameA", {2, 2, true}}, {"gameB", {2, 2, true}}, {"top", {3, 3, false}}};
  struct Case {
    const char* from;
    const char* to;
    bool allowed;
  } cases[] = {
      {"mid", "low", true},     {"low", "mid", false},   {"mid", "mid2", true}, {"gameA", "gameB", false},
      {"gameA", "gameA", true}, {"top", "gameB", true},  {"gameB", "top", false}, {"low", "", true},
      {"top", "unknown", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(!refusal(table, c.from, c.to).has_value(), c.allowed) << c.from << " -> " << c.to;
}

}  // namespace
