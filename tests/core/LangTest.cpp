#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "SceneFixture.h"
#include "core/GlobalData.h"
#include "core/Lang.h"
#include "platform/base/Log.h"
#include "platform/scene/ObjectTemplate.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TemplateLoader.h"
#include "platform/ui/Text.h"

namespace {

class LangTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    useGameContent();
  }
  // A content folder whose text/ holds these tables (name -> file text).
  static std::string contentWith(const std::map<std::string, std::string>& tables) {
    const std::string dir = testing::TempDir() + "lang_" + testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/text");
    for (const auto& [name, text] : tables) std::ofstream(dir + "/text/" + name + ".json") << text;
    return dir;
  }
};

std::set<std::string> placeholders(const std::string& s) {
  std::set<std::string> out;
  static const std::regex re(R"(\{([a-z_]+)\})");
  for (std::sregex_iterator it(s.begin(), s.end(), re), end; it != end; ++it) out.insert((*it)[1]);
  return out;
}

// The game's tables agree: the same keys everywhere, and every placeholder of
// an English entry is in each of its translations' forms (a translation may
// drop no number and invent no name).
TEST_F(LangTest, EveryTableHasEveryKeyAndTheEnglishPlaceholders) {
  const std::vector<std::string> english = Lang::keysOf(Lang::ENGLISH);
  ASSERT_GT(english.size(), 50u);
  for (const char* lang : Lang::LANGUAGES) {
    SCOPED_TRACE(lang);
    const std::vector<std::string> keys = Lang::keysOf(lang);
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()), std::set<std::string>(english.begin(), english.end()));
    for (const std::string& key : english) {
      std::set<std::string> want;
      for (const std::string& f : Lang::formsOf(Lang::ENGLISH, key)) want.merge(placeholders(f));
      const std::vector<std::string> forms = Lang::formsOf(lang, key);
      ASSERT_FALSE(forms.empty()) << key;
      for (const std::string& f : forms) {
        EXPECT_FALSE(f.empty()) << key;
        EXPECT_EQ(placeholders(f), want) << key << ": \"" << f << "\"";
      }
    }
  }
}

// Every key the game names (content's "key" fields, code's Lang::text calls
// and the records' label and format lists) is in the English table, so no
// screen ever shows a bare key.
TEST_F(LangTest, EveryKeyTheGameNamesIsInTheTables) {
  const std::vector<std::string> keys = Lang::keysOf(Lang::ENGLISH);
  const std::set<std::string> known(keys.begin(), keys.end());
  const std::string root = QUARTET_SOURCE_DIR;
  static const std::regex inContent(R"re("key": *"([^"]+)")re");
  static const std::regex inList(R"re("(?:labels|formats)": *\[([^\]]*)\])re");
  static const std::regex listItem(R"re("([^"]+)")re");
  static const std::regex inCode(R"re(Lang::text\("([^"]+)")re");
  static const std::regex constant(R"re(constexpr const char\* [A-Z_]+ = "([a-z_]+\.[a-z_.]+)";)re");
  int named = 0;
  auto check = [&](const std::string& key, const std::string& file) {
    ++named;
    EXPECT_TRUE(known.count(key)) << "\"" << key << "\" in " << file;
  };
  for (const char* dir : {"/assets", "/src"}) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(root + dir)) {
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".json" && ext != ".cpp" && ext != ".h")) continue;
      if (e.path().parent_path().filename() == "text") continue;
      std::ifstream in(e.path());
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const std::string file = e.path().string();
      if (ext == ".json") {
        for (std::sregex_iterator it(text.begin(), text.end(), inContent), end; it != end; ++it) check((*it)[1], file);
        for (std::sregex_iterator it(text.begin(), text.end(), inList), end; it != end; ++it) {
          const std::string list = (*it)[1];
          for (std::sregex_iterator i(list.begin(), list.end(), listItem); i != end; ++i) check((*i)[1], file);
        }
      } else {
        for (const std::regex* re : {&inCode, &constant})
          for (std::sregex_iterator it(text.begin(), text.end(), *re), end; it != end; ++it) check((*it)[1], file);
      }
    }
  }
  EXPECT_GT(named, 100);
}

// Placeholders by name, plural forms, ordinal places and numbers as each
// language writes them.
TEST_F(LangTest, FillsPlaceholdersWithTheLanguagesPluralsOrdinalsAndNumbers) {
  struct Case {
    const char* lang;
    std::string got, want;
  };
  auto in = [](const char* lang, auto f) {
    Lang::setLanguage(lang);
    return f();
  };
  auto reward = [](int64_t n) { return Lang::text("balloonrace.reward", {{"coins", n}}); };
  const Case cases[] = {
      {"en", in("en", [] { return Lang::text("common.level", {{"level", int64_t{14}}}); }), "Level 14"},
      {"zh-Hans", in("zh-Hans", [] { return Lang::text("common.level", {{"level", int64_t{14}}}); }), "关卡 14"},
      {"zh-Hans", in("zh-Hans", [] { return Lang::text("goshopping.crew", {{"count", int64_t{39}}}); }), "队员\n(39)"},
      {"en", in("en", [] { return Lang::text("goshopping.crew", {{"count", int64_t{39}}}); }), "Crew\n(39)"},
      {"en", in("en", [&] { return reward(1); }), "+1 coin"},
      {"en", in("en", [&] { return reward(3); }), "+3 coins"},
      {"es", in("es", [&] { return reward(1); }), "+1 moneda"},
      {"es", in("es", [&] { return reward(0); }), "+0 monedas"},
      {"zh-Hans", in("zh-Hans", [&] { return reward(1); }), "+1 金币"},
      {"es", in("es", [] { return Lang::decimal(1.25, 1); }), "1,2"},
      {"en", in("en", [] { return Lang::text("balloonrace.factors", {{"stage", "1.4"}, {"place", "1.25"}}); }),
       "stage x1.4   place x1.25"},
      {"en", in("en", [] { return Lang::ordinal(1) + Lang::ordinal(2) + Lang::ordinal(3) + Lang::ordinal(4); }),
       "1st2nd3rd4th"},
      {"en", in("en", [] { return Lang::ordinal(11) + Lang::ordinal(12) + Lang::ordinal(13) + Lang::ordinal(21) +
                                  Lang::ordinal(112); }),
       "11th12th13th21st112th"},
      {"es", in("es", [] { return Lang::text("balloonrace.place", {{"place", Lang::ordinal(1)}}); }), "¡1.º puesto!"},
      {"zh-Hans", in("zh-Hans", [] { return Lang::text("balloonrace.place", {{"place", Lang::ordinal(2)}}); }),
       "第2名！"},
      {"en", in("en", [] { return Lang::number(1234567) + " " + Lang::number(-1500) + " " + Lang::number(999); }),
       "1,234,567 -1,500 999"},
      {"es", in("es", [] { return Lang::number(1500) + " " + Lang::number(12345); }), "1500 12.345"},
      {"es", in("es", [] { return Lang::text("records.value_level", {{"value", int64_t{10000}}}); }), "Nivel 10.000"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.lang;
}

// A key a language lacks shows the English, with one log line however often
// it is read; a table that does not load is one content error and English.
TEST_F(LangTest, MissingKeysAndBrokenTablesFallBackToEnglish) {
  Resources::setRoot(contentWith({{"en", R"({"a": "Apple", "b": "Box {n}"})"},
                                  {"es", R"({"a": "Manzana"})"},
                                  {"zh-Hans", R"({"a": "苹果", )"}}));
  LogCapture log;
  Lang::setLanguage("es");
  EXPECT_EQ(Lang::language(), "es");
  EXPECT_EQ(Lang::text("a"), "Manzana");
  EXPECT_EQ(Lang::text("b", {{"n", int64_t{2}}}), "Box 2");
  EXPECT_EQ(Lang::text("b", {{"n", int64_t{3}}}), "Box 3");
  EXPECT_EQ(log.count("\"b\" is missing in \"text/es\""), 1);
  EXPECT_EQ(Lang::text("nowhere"), "nowhere");
  EXPECT_EQ(Lang::text("nowhere"), "nowhere");
  EXPECT_EQ(log.count("\"nowhere\" is missing"), 2) << "once for Spanish, once for English";
  log.clear();
  Lang::setLanguage("zh-Hans");
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("content error in \"text/zh-Hans\""), std::string::npos) << log.lines()[0];
  EXPECT_EQ(Lang::language(), "en");
  EXPECT_EQ(Lang::text("a"), "Apple");
  Lang::setLanguage("fr");
  EXPECT_EQ(Lang::language(), "en");
}

// The language to play in: --lang, else the stored global "language", else
// the first of the device's locales that the game has, else English.
TEST_F(LangTest, ChoosesTheCommandLineThenTheStoreThenTheDevice) {
  struct Case {
    const char* forced;
    const char* stored;  // null: none
    std::vector<std::string> locales;
    const char* want;
  } cases[] = {
      {"", nullptr, {}, "en"},
      {"", nullptr, {"fr-FR", "zh_CN.UTF-8", "es"}, "zh-Hans"},
      {"", nullptr, {"es-MX"}, "es"},
      {"", nullptr, {"zh-TW"}, "zh-Hans"},
      {"", nullptr, {"C", "de"}, "en"},
      {"", "es", {"zh-CN"}, "es"},
      {"", "klingon", {"zh-CN"}, "zh-Hans"},
      {"en", "es", {"zh-CN"}, "en"},
  };
  for (const Case& c : cases) {
    GlobalData::deleteAll();
    if (c.stored) GlobalData::setString(GlobalData::KEY_LANGUAGE, c.stored);
    EXPECT_EQ(Lang::choose(c.forced, c.locales), c.want) << c.forced << " / " << (c.stored ? c.stored : "-");
  }
  // Global, not a game's: a game's scope leaves it where the menu put it.
  GlobalData::setScope("goshopping");
  GlobalData::setString(GlobalData::KEY_LANGUAGE, "es");
  GlobalData::setScope("");
  EXPECT_EQ(GlobalData::stringByKey(GlobalData::KEY_LANGUAGE, ""), "es");
}

// Content names a key instead of the words; the label reads again at each
// change of language, until words given later (an override) replace it.
TEST_F(LangTest, KeyedLabelsReadTheirTextAgainWhenTheLanguageChanges) {
  ObjectTemplate keyed;
  keyed.resourcePath = "test";
  keyed.json = Json::parse(R"({"name": "labels", "children": [
      {"name": "keyed", "components": [{"type": "Text", "key": "common.play"}]},
      {"name": "worded", "components": [{"type": "Text", "key": "common.play", "text": "Go!"}]}]})");
  SceneObject* root = TemplateLoader::instantiate(keyed, nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(textOf(root, "keyed"), "Play");
  EXPECT_EQ(textOf(root, "worded"), "Go!");
  Lang::setLanguage("zh-Hans");
  EXPECT_EQ(textOf(root, "keyed"), "开始");
  EXPECT_EQ(textOf(root, "worded"), "Go!");
  Lang::setLanguage("es");
  EXPECT_EQ(textOf(root, "keyed"), "Jugar");
}

}  // namespace
