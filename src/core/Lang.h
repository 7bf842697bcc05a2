#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// Every word the player reads, in the player's language. One string table
// per language in content ("text/en", "text/zh-Hans", "text/es"); keys name
// the meaning. An entry is a text with named placeholders ("Level {level}")
// or, where the words change with a number, an object of plural forms
// ({"one": "{coins} coin", "other": "{coins} coins"}) chosen by the first
// number given. A key the language lacks is read from English (one log line
// per key). A table that does not load is one content error and the game
// plays in English.
class Lang {
 public:
  static constexpr const char* ENGLISH = "en";
  // The languages offered, in the order the settings button cycles them.
  static constexpr const char* LANGUAGES[] = {"en", "zh-Hans", "es"};

  using Value = std::variant<int64_t, std::string>;
  using Args = std::vector<std::pair<std::string, Value>>;

  static bool isLanguage(const std::string& code);
  // The language of a locale tag ("zh_CN", "es-MX", "en-US", "zh-Hant"), or
  // "" when none of ours.
  static std::string fromLocale(const std::string& tag);
  // The language to play in: `forced` (--lang) if given, else the stored
  // global "language" if it is one of ours, else the first of `locales`
  // that is, else English.
  static std::string choose(const std::string& forced, const std::vector<std::string>& locales);

  // The language in use.
  static const std::string& language();
  // Loads the language's table and re-reads every keyed text of the running
  // scene. An unknown code or a table that fails to load leaves English.
  static void setLanguage(const std::string& code);
  // The next language of LANGUAGES, stored as the global "language" and set.
  static std::string cycleLanguage();

  // The entry for `key` with its placeholders filled in.
  static std::string text(const std::string& key, const Args& args = {});
  // "1st", "2nd" in English, "1.º" in Spanish, "第1名" in Chinese.
  static std::string ordinal(int64_t n);
  // A whole number as the language writes it (digit groups).
  static std::string number(int64_t n);
  // A number with `digits` decimals, with the language's decimal mark.
  static std::string decimal(double v, int digits);
  // Re-reads every keyed text (`Text::key`) under the running scene's roots.
  static void refreshTexts();

  // The keys of a language's table as stored, or nothing if it does not load
  // (tests check every table against English).
  static std::vector<std::string> keysOf(const std::string& code);
  // The entry's texts (one, or each plural form) as stored, without
  // substitution; empty when the table lacks the key.
  static std::vector<std::string> formsOf(const std::string& code, const std::string& key);

  // Back to English with nothing cached (tests).
  static void reset();
};
