/*
 * Parses JSON text and turns the parser's exceptions into a short reason and, where known, a line.
 * The nesting is measured by a flat scan first, so text that is too deep never becomes a tree.
 */
#include "platform/scene/ContentJson.h"

#include <algorithm>
#include <exception>
#include <new>

namespace {

int lineAt(const std::string& text, size_t byte) {
  size_t upto = std::min(byte, text.size());
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(upto), '\n'));
}

// The byte at which the nesting first goes past the limit, or npos.
size_t tooDeepAt(const std::string& text, int limit) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      // Skips the escaped character, so \" does not end the string. Brackets inside strings do not
      // count as nesting.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > limit) return i;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return std::string::npos;
}

}  // namespace

bool ContentJson::parse(const std::string& text, Json& out, std::string& err, int& line) {
  line = 0;
  if (size_t at = tooDeepAt(text, kMaxDepth); at != std::string::npos) {
    line = lineAt(text, at);
    err = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
    return false;
  }
  try {
    out = Json::parse(text);
    return true;
  } catch (const Json::parse_error& e) {
    // The parser counts bytes from 1, lineAt from 0.
    line = lineAt(text, e.byte > 0 ? e.byte - 1 : 0);
    err = "not valid JSON";
  } catch (const Json::out_of_range&) {
    err = "not valid JSON (a number out of range)";
  } catch (const std::bad_alloc&) {
    err = "too large to read";
  } catch (const std::exception&) {
    err = "not valid JSON";
  }
  // The caller gets null instead of a partial value.
  out = Json();
  return false;
}
