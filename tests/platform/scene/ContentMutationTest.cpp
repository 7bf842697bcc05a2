// Seeded mutations of real templates: each one is built (and plays a few
// frames) or is refused with one error line. Never a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "SceneFixture.h"
#include "platform/base/Log.h"
#include "platform/prefs/TempDir.h"
#include "platform/scene/SceneObject.h"

namespace {

// Makes one to four random edits to its own copy of the text, each at a byte that exists at that
// moment. The loop also stops once an erase has emptied the text, since the modulo by its size
// would then divide by zero.
std::string mutate(std::string s, std::mt19937& rng) {
  static const char* tokens[] = {"1e400", "-1", "4294967296", "18446744073709551615", "[", "]", "{", "}", "\"\"",
                                 "null", "true", "0.0", "1e38", "-1e38", "\"prefabs/coin\"", "\"../x\"", ",", ":",
                                 "3e9", "[[[[[[[[", "\"#zz\"", "\"\\u0000\""};
  int edits = 1 + static_cast<int>(rng() % 4);
  for (int e = 0; e < edits && !s.empty(); ++e) {
    size_t at = rng() % s.size();
    switch (rng() % 4) {
      // 32 plus 0 to 94 stays within printable ASCII, 32 to 126.
      case 0: s[at] = static_cast<char>(32 + rng() % 95); break;
      // A count that runs past the end is fine: erase stops at the end of the string.
      case 1: s.erase(at, 1 + rng() % 16); break;
      case 2: s.insert(at, s.substr(rng() % s.size(), 1 + rng() % 24)); break;
      default: s.insert(at, tokens[rng() % std::size(tokens)]); break;
    }
  }
  return s;
}

// Works on a full copy of the default assets, so mutants are written beside real files they can
// refer to and the source folder is left alone.
class ContentMutation : public SceneFixture {
 protected:
  TempDir dir;
  void SetUp() override {
    SceneFixture::SetUp();
    std::filesystem::copy(QUARTET_DEFAULT_ASSETS, dir.path(), std::filesystem::copy_options::recursive);
    Resources::setRoot(dir.path());
    Resources::clearCache();
  }
  void TearDown() override {
    Resources::clearCache();
    SceneFixture::TearDown();
  }
};

class TemplateMutation : public ContentMutation, public ::testing::WithParamInterface<const char*> {};

TEST_P(TemplateMutation, EachMutantIsBuiltOrRefusedWithOneLine) {
  const std::string original = TempDir::read(dir.file(std::string(GetParam()) + ".json"));
  ASSERT_FALSE(original.empty());
  // The fixed seed repeats the same mutants on every run of a build, so the index printed on
  // failure is enough to find one again.
  std::mt19937 rng(20261224);
  int built = 0, refused = 0;
  for (int i = 0; i < 150; ++i) {
    std::string text = mutate(original, rng);
    TempDir::write(dir.file("prefabs/mutant.json"), text);
    // Every mutant reuses one path, so without this a cached earlier mutant could be built instead
    // of the text just written.
    Resources::clearCache();
    // Missing assets named by a mutant add their own lines; the refusal is one.
    int refusals = 0;
    // The sink holds a reference to this iteration's refusals, so it must be replaced before the
    // iteration ends. That is why the check below is an EXPECT: an ASSERT would return from the
    // test with the sink still installed.
    Log::Sink previous = Log::setSink([&](Log::Level level, const std::string& line) {
      if (level == Log::Level::Error && line.find("content error") != std::string::npos) ++refusals;
    });
    SceneObject* o = SceneObject::instantiate("prefabs/mutant");
    if (o) {
      ++built;
      frames(3);
    } else {
      ++refused;
      EXPECT_EQ(refusals, 1) << "mutant " << i << ":\n" << text;
    }
    // Whatever was built goes before the next round, so mutants do not pile up in the engine.
    Engine::instance().clear();
    Log::setSink(std::move(previous));
  }
  // Proves that the edits do damage templates. The built count is only recorded, because no
  // minimum is required of it.
  EXPECT_GT(refused, 0);
  RecordProperty("built", built);
}

TEST_F(ContentMutation, EachMutantSceneLoadsOrIsRefusedWithOneLine) {
  for (const char* scene : {"template", "menu"}) {
    const std::string original = TempDir::read(dir.file(std::string("scenes/") + scene + ".json"));
    ASSERT_FALSE(original.empty());
    // Seeded again for each scene, so one scene's mutants do not depend on how many numbers the
    // other one used.
    std::mt19937 rng(7);
    for (int i = 0; i < 60; ++i) {
      std::string text = mutate(original, rng);
      TempDir::write(dir.file("scenes/mutant.json"), text);
      Resources::clearCache();
      int refusals = 0;
      Log::Sink previous = Log::setSink([&](Log::Level level, const std::string& line) {
        if (level == Log::Level::Error && line.find("content error") != std::string::npos) ++refusals;
      });
      if (Engine::instance().loadScene("mutant"))
        frames(3);
      else
        EXPECT_EQ(refusals, 1) << scene << " mutant " << i << ":\n" << text;
      Engine::instance().clear();
      Log::setSink(std::move(previous));
    }
  }
}

// Test names may hold only letters, digits and underscores, so "prefabs/ui/progress" becomes
// "prefabs_ui_progress". The cast matters because isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Templates, TemplateMutation,
                         ::testing::Values("prefabs/coin", "prefabs/ui/set_buttons", "prefabs/ui/progress",
                                           "prefabs/balloongun/bullet", "prefabs/balloongun/enemy_1"),
                         [](const auto& tp) {
                           std::string n = tp.param;
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace
