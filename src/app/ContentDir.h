#pragma once
#include <optional>
#include <string>
#include <vector>

// Where the game's content folder is when neither --assets nor $QUARTET_ASSETS
// names one: beside the program as installed (<prefix>/bin/quartet reads
// <prefix>/share/quartet, wherever the prefix was moved), else the source
// tree's assets folder the build came from.
class ContentDir {
 public:
  // The places looked at, in order, for a program at `exe`.
  static std::vector<std::string> candidates(const std::string& exe, const std::string& builtIn);
  // The first candidate that holds content (a scenes folder), or nothing.
  static std::optional<std::string> locate(const std::string& exe, const std::string& builtIn);
  // The running program's own file ("" where the system cannot say).
  static std::string selfExe();
  // One line for when nothing was found, naming the places looked at.
  static std::string notFound(const std::vector<std::string>& looked);
};
