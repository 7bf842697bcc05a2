#pragma once
#include <cstdio>
#include <string>

// `quartet --read-level FILE`: the level file as one JSON line on `out` and
// status 0, or one line naming the problem on `err` and status 2. Nothing is
// written to `out` unless the whole file read.
class ReadLevelCommand {
 public:
  static int run(const std::string& file, std::FILE* out, std::FILE* err);
};
