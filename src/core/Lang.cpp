/*
 * Turns a key and its arguments into the text to show. A lookup tries the table of the language in
 * use, then English; the plural form is picked by the rules of the language that supplied the
 * entry, and the placeholders are filled last. One state object holds the language, its table, the
 * English table and the warnings given. Setting a language swaps that table and then refreshes the
 * keyed texts, which come back in through a lookup function registered at program start.
 */
#include "core/Lang.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "core/GlobalData.h"
#include "platform/base/Log.h"
#include "platform/scene/ContentJson.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"

namespace {

// `language` names something other than English only while `table` is loaded; setLanguage keeps
// the two in step, and languageOf relies on it.
struct State {
  std::string language = Lang::ENGLISH;
  std::optional<Json> table;    // the language's own (empty for English)
  std::optional<Json> english;  // loaded on first use
  bool englishTried = false;
  std::set<std::string> warned;  // "code/key" already logged as missing
};
// A function-local static is built on first use, so a lookup made during static initialisation
// still finds it constructed.
State& state() {
  static State s;
  return s;
}

std::string tablePath(const std::string& code) { return "text/" + code; }

// One content error line for a table that does not load.
std::optional<Json> loadTable(const std::string& code, bool quiet = false) {
  const std::string path = tablePath(code);
  std::optional<std::string> file = Resources::find(path, {".json"});
  std::optional<std::string> text;
  if (file) {
    text = Resources::readText(path, ".json");
  } else if (std::error_code ec; !std::filesystem::is_directory(Resources::root() + "/text", ec)) {
    // A content folder without texts of its own (a test's, a small mod's)
    // speaks with the game's.
    file = Resources::defaultRoot() + "/" + path + ".json";
    std::ifstream in(*file, std::ios::binary);
    if (in) text = std::string(std::istreambuf_iterator<char>(in), {});
  }
  // `quiet` serves keysOf and formsOf, which report a failed load through an empty result instead
  // of a log line.
  auto fail = [&](const std::string& why) -> std::optional<Json> {
    if (!quiet)
      Log::error("content error in \"" + path + "\" (" + (file ? *file : Resources::root() + "/" + path + ".json") +
                 "): " + why + "; playing in English");
    return std::nullopt;
  };
  // Reached when the content root has a text folder but not this table. On the default-root path
  // `file` is set whether or not it exists, so a missing file there ends in the next failure
  // instead.
  if (!file) return fail("no such string table");
  if (!text) return fail("cannot be read");
  Json j;
  std::string err;
  int line = 0;
  if (!ContentJson::parse(*text, j, err, line))
    return fail((line > 0 ? "line " + std::to_string(line) + ": " : std::string()) + err);
  if (!j.is_object()) return fail("expected an object of keys");
  return j;
}

const Json* englishTable() {
  State& s = state();
  if (!s.englishTried) {
    // Set before the load, so a broken English table is read and reported once, not at every
    // lookup.
    s.englishTried = true;
    s.english = loadTable(Lang::ENGLISH);
  }
  return s.english ? &*s.english : nullptr;
}

// A usable entry: a text, or an object of plural forms holding "other".
const Json* entryIn(const Json* table, const std::string& key) {
  // Keys starting with "_" are never entries; keysOf leaves them out as well.
  if (!table || key.empty() || key[0] == '_') return nullptr;
  auto it = table->find(key);
  if (it == table->end()) return nullptr;
  if (it->is_string()) return &*it;
  // pickForm falls back to "other" without checking for it, so an object lacking that text must be
  // turned away here.
  if (it->is_object() && it->contains("other") && (*it)["other"].is_string()) return &*it;
  return nullptr;
}

// The pointer leads into the tables held by the state, so use it before setLanguage or reset
// replaces them.
const Json* entry(const std::string& key) {
  State& s = state();
  if (s.table) {
    if (const Json* e = entryIn(&*s.table, key)) return e;
    // insert reports true only the first time, which limits the log to one line per language and
    // key.
    if (s.warned.insert(s.language + "/" + key).second)
      Log::warning("text: \"" + key + "\" is missing in \"" + tablePath(s.language) + "\"; showing the English");
  }
  if (const Json* e = entryIn(englishTable(), key)) return e;
  if (s.warned.insert(std::string(Lang::ENGLISH) + "/" + key).second)
    Log::warning("text: \"" + key + "\" is missing in \"" + tablePath(Lang::ENGLISH) + "\"");
  return nullptr;
}

// CLDR plural categories of the three languages (whole numbers).
std::string cardinalForm(const std::string& lang, int64_t n) {
  // Chinese has a single form. In the other two, 1 gives "one", while 0, 2 and -1 give "other".
  if (lang == "zh-Hans") return "other";
  return n == 1 ? "one" : "other";
}
std::string ordinalForm(const std::string& lang, int64_t n) {
  if (lang != Lang::ENGLISH) return "other";
  // The sign goes first because % keeps it in C++. 21 has d = 1, h = 21 and gives "one"; 11 and
  // 111 both have h = 11 and fall through to "other", as 12 and 13 do.
  const int64_t a = n < 0 ? -n : n, d = a % 10, h = a % 100;
  if (d == 1 && h != 11) return "one";
  if (d == 2 && h != 12) return "two";
  if (d == 3 && h != 13) return "few";
  return "other";
}

std::string pickForm(const Json& e, const std::string& form) {
  if (e.is_string()) return e.get<std::string>();
  auto it = e.find(form);
  if (it != e.end() && it->is_string()) return it->get<std::string>();
  return e["other"].get<std::string>();
}

// The language the entry came from decides the plural rule.
std::string languageOf(const std::string& key) {
  State& s = state();
  // If the Chinese table lacks a key, the English entry is shown, and the number 1 must then pick
  // its "one" form, which the Chinese rule would never choose.
  return s.table && entryIn(&*s.table, key) ? s.language : std::string(Lang::ENGLISH);
}

// Makes one pass over the pattern, so braces inside an inserted value are not expanded. A name
// without an argument, or a "{" that is never closed, stays in the text as written.
std::string fill(const std::string& pattern, const Lang::Args& args) {
  std::string out;
  out.reserve(pattern.size());
  for (size_t i = 0; i < pattern.size();) {
    if (pattern[i] == '{') {
      size_t close = pattern.find('}', i + 1);
      if (close != std::string::npos) {
        const std::string name = pattern.substr(i + 1, close - i - 1);
        auto it = std::find_if(args.begin(), args.end(), [&](const auto& a) { return a.first == name; });
        if (it != args.end()) {
          // Integers get the digit grouping of the language in use; a caller who wants bare digits
          // passes a string, as ordinal does.
          if (auto* n = std::get_if<int64_t>(&it->second)) out += Lang::number(*n);
          else out += std::get<std::string>(it->second);
          i = close + 1;
          continue;
        }
      }
    }
    out += pattern[i++];
  }
  return out;
}

// Lang::text takes a second, defaulted parameter, which a plain function pointer cannot leave out;
// hence this wrapper.
std::string lookupForText(const std::string& key) { return Lang::text(key); }

const bool g_registered = [] {
  Text::setKeyLookup(&lookupForText);
  return true;
}();

}  // namespace

bool Lang::isLanguage(const std::string& code) {
  return std::any_of(std::begin(LANGUAGES), std::end(LANGUAGES), [&](const char* l) { return code == l; });
}

std::string Lang::fromLocale(const std::string& tag) {
  std::string t;
  for (char c : tag) {
    if (c == '.' || c == '@') break;  // "zh_CN.UTF-8", "es_ES@euro"
    t += c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // With no "-" in the tag, find gives npos and substr keeps it whole. "zh_CN.UTF-8" has become
  // "zh-" plus the region by now, so its primary part is "zh".
  const std::string primary = t.substr(0, t.find('-'));
  // Traditional-script readers still read the simplified table better than English.
  if (primary == "zh") return "zh-Hans";
  if (primary == "es") return "es";
  if (primary == "en") return "en";
  return "";
}

std::string Lang::choose(const std::string& forced, const std::vector<std::string>& locales) {
  // An unknown forced code is passed over silently, and the stored choice and the locales still
  // get their turn.
  if (isLanguage(forced)) return forced;
  const std::string stored = GlobalData::stringByKey(GlobalData::KEY_LANGUAGE, "");
  if (isLanguage(stored)) return stored;
  if (!stored.empty()) Log::warning("the stored language \"" + stored + "\" is not one of en, zh-Hans, es; ignored");
  for (const std::string& l : locales)
    if (std::string code = fromLocale(l); !code.empty()) return code;
  return ENGLISH;
}

const std::string& Lang::language() { return state().language; }

void Lang::setLanguage(const std::string& code) {
  State& s = state();
  // English is put in place first, so an unknown code or a failed load needs no undoing. The new
  // name is set only once its table is there.
  s.table.reset();
  s.language = ENGLISH;
  if (!isLanguage(code)) {
    Log::warning("text: no language \"" + code + "\"; playing in English");
  } else if (code != ENGLISH) {
    s.table = loadTable(code);
    if (s.table) s.language = code;
  }
  refreshTexts();
}

std::string Lang::cycleLanguage() {
  const auto* it = std::find_if(std::begin(LANGUAGES), std::end(LANGUAGES),
                                [](const char* l) { return language() == l; });
  const auto* next = it == std::end(LANGUAGES) || it + 1 == std::end(LANGUAGES) ? std::begin(LANGUAGES) : it + 1;
  GlobalData::setString(GlobalData::KEY_LANGUAGE, *next);
  setLanguage(*next);
  // Returns the language in use, which is English if the chosen table did not load.
  return language();
}

std::string Lang::text(const std::string& key, const Args& args) {
  const Json* e = entry(key);
  // A key found in neither table is shown as itself.
  if (!e) return key;
  std::string form = "other";
  if (e->is_object()) {
    // Only the first integer argument decides the form; without one, a plural entry uses "other".
    auto n = std::find_if(args.begin(), args.end(), [](const auto& a) { return std::holds_alternative<int64_t>(a.second); });
    if (n != args.end()) form = cardinalForm(languageOf(key), std::get<int64_t>(n->second));
  }
  return fill(pickForm(*e, form), args);
}

std::string Lang::ordinal(int64_t n) {
  const Json* e = entry("place.ordinal");
  if (!e) return std::to_string(n);
  // The number goes in as a string to keep it ungrouped: 1000 fills in as "1000", not "1,000".
  return fill(pickForm(*e, ordinalForm(languageOf("place.ordinal"), n)), {{"n", std::to_string(n)}});
}

std::string Lang::number(int64_t n) {
  // English groups thousands with ","; Spanish with "." from five digits on
  // (1000, but 10.000); Chinese as English.
  const std::string& l = language();
  const char sep = l == "es" ? '.' : ',';
  const size_t from = l == "es" ? 5 : 4;
  std::string digits = std::to_string(n);
  // Dropping the sign from the string avoids negating n, which would overflow for the smallest
  // int64.
  if (n < 0) digits.erase(0, 1);
  // Works from the right so that earlier positions stay valid: "1234567" gets a separator at 4,
  // then at 1, giving "1,234,567".
  if (digits.size() >= from)
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), 1, sep);
  return n < 0 ? "-" + digits : digits;
}

std::string Lang::decimal(double v, int digits) {
  char buf[64];
  // Keeps the decimals within 0 to 9, and snprintf cuts whatever would exceed the buffer.
  // Thousands are not grouped here.
  std::snprintf(buf, sizeof buf, "%.*f", std::clamp(digits, 0, 9), v);
  std::string s = buf;
  if (language() == "es")
    if (auto dot = s.find('.'); dot != std::string::npos) s[dot] = ',';
  return s;
}

void Lang::refreshTexts() {
  for (SceneObject* r : Engine::instance().roots())
    for (Text* t : r->getComponentsInChildren<Text>(true)) t->refreshKey();
}

std::vector<std::string> Lang::keysOf(const std::string& code) {
  std::vector<std::string> keys;
  auto t = loadTable(code, true);
  if (!t) return keys;
  for (auto it = t->begin(); it != t->end(); ++it)
    if (!it.key().empty() && it.key()[0] != '_') keys.push_back(it.key());
  return keys;
}

std::vector<std::string> Lang::formsOf(const std::string& code, const std::string& key) {
  std::vector<std::string> forms;
  auto t = loadTable(code, true);
  if (!t) return forms;
  auto it = t->find(key);
  if (it == t->end()) return forms;
  if (it->is_string()) forms.push_back(it->get<std::string>());
  else if (it->is_object())
    for (auto& f : *it)
      if (f.is_string()) forms.push_back(f.get<std::string>());
  return forms;
}

void Lang::reset() {
  State& s = state();
  // Also forgets the warnings and the English load attempt, so both can happen again. Texts
  // already on screen are not refreshed.
  s = State{};
}
