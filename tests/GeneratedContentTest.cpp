#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "platform/prefs/TempDir.h"

// The committed generated content is what its generator writes today: each
// quick, deterministic generator runs into a temporary folder, and its files
// must be byte-identical to the committed ones and exactly those listed in
// assets/generated.txt. A hand edit of a generated file, or a generator
// changed without its output committed, fails here.

namespace fs = std::filesystem;

namespace {

// Generator and its arguments (as in "[gen_sprites --icons icons]": everything
// before the folder) → (output folder under assets/, files listed).
struct Section {
  std::string folder;
  std::set<std::string> files;
};

std::map<std::string, Section> readManifest() {
  std::ifstream in(std::string(QUARTET_SOURCE_DIR) + "/assets/generated.txt");
  std::map<std::string, Section> out;
  std::string line;
  Section* cur = nullptr;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      const std::string head = line.substr(1, line.size() - 2);
      const size_t cut = head.rfind(' ');
      cur = &out[head.substr(0, cut)];
      cur->folder = head.substr(cut + 1);
    } else if (cur) {
      cur->files.insert(line);
    }
  }
  return out;
}

std::string bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class GeneratedContentTest : public ::testing::TestWithParam<const char*> {};

TEST_P(GeneratedContentTest, CommittedFilesAreWhatTheGeneratorWrites) {
  const std::string gen = GetParam();
  auto manifest = readManifest();
  ASSERT_TRUE(manifest.count(gen)) << "assets/generated.txt has no [" << gen << " …] section";
  const Section& sec = manifest[gen];
  TempDir dir;
  const fs::path out = dir.path();
  fs::create_directories(out / "levels_element");  // the Balloon Gun's stages go there
  const std::string cmd = std::string(QUARTET_TOOLS_DIR) + "/" + gen + " " + out.string() + " > " +
                          dir.file("log.txt") + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << TempDir::read(dir.file("log.txt"));

  std::set<std::string> written;
  for (const auto& e : fs::recursive_directory_iterator(out)) {
    if (!e.is_regular_file()) continue;
    std::string rel = fs::relative(e.path(), out).string();
    if (rel == "log.txt") continue;
    written.insert(rel);
    const fs::path committed = fs::path(QUARTET_SOURCE_DIR) / "assets" / sec.folder / rel;
    EXPECT_TRUE(fs::exists(committed)) << committed << " is generated but not committed";
    if (fs::exists(committed)) {
      EXPECT_TRUE(bytes(e.path()) == bytes(committed))
          << committed << " differs from what " << gen << " writes (run the content target and commit)";
    }
  }
  EXPECT_EQ(written, sec.files) << "assets/generated.txt lists other files than " << gen << " writes";
}

INSTANTIATE_TEST_SUITE_P(Generators, GeneratedContentTest,
                         ::testing::Values("gen_balloongun_content", "gen_nogravity_levels", "gen_sprites",
                                           "gen_goshopping_content", "gen_balloonrace_content",
                                           "gen_sprites --icons"),
                         [](const auto& row) {
                           std::string name;
                           for (const char* c = row.param; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c)) || *c == '_') name += *c;
                           return name;
                         });

}  // namespace
