#pragma once
#include <cstddef>
#include <string>

// Files named on the command line. Only a regular file is read (a FIFO would
// block for ever and /dev/zero never ends), and at most `maxBytes` of it.
class BoundedFile {
 public:
  // False with `err` set ("Is a directory", "not a regular file", "larger
  // than 64 MB", ...) when the file cannot be read whole.
  static bool read(const std::string& path, size_t maxBytes, std::string& out, std::string& err);
  // Whether `path` may be opened for writing without blocking: an existing
  // folder, FIFO or socket is refused. Devices such as /dev/null are kept.
  static bool mayWrite(const std::string& path, std::string& err);
  // "64 MB" for the messages.
  static std::string sizeText(size_t bytes);
};
