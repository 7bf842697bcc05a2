#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

// `quartet --read-level FILE`: the level file as one JSON line on `out` and
// status 0, or one line naming the problem on `err` and status 2. Nothing is
// written to `out` unless the whole file read. Only a regular file of at
// most kMaxFileBytes is read; a failed write of the output is status 1.
class ReadLevelCommand {
 public:
  static constexpr size_t kMaxFileBytes = 64u * 1024 * 1024;
  static int run(const std::string& file, std::FILE* out, std::FILE* err);
};
