#pragma once
#include <string>

#include "platform/scene/ComponentRegistry.h"

// Every content file is read through here: it never throws and bounds the
// nesting, so a damaged or hostile file costs one error line, not the game.
class ContentJson {
 public:
  // Far deeper than any content needs, shallow enough for every recursive
  // walk of a tree (building, error lines, destruction) to stay on the stack.
  static constexpr int kMaxDepth = 256;

  // False with `err` saying why and `line` (1-based; 0 when unknown).
  static bool parse(const std::string& text, Json& out, std::string& err, int& line);
};
