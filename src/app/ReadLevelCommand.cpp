#include "app/ReadLevelCommand.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <vector>

#include "core/LevelDataMngr.h"

int ReadLevelCommand::run(const std::string& file, std::FILE* out, std::FILE* err) {
  // Plain stdio: a directory or an unreadable device is an error to report, not an exception.
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) {
    std::fprintf(err, "quartet: cannot read the level file \"%s\": %s\n", file.c_str(), std::strerror(errno));
    return 2;
  }
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  bool failed = std::ferror(in);
  int why = errno;
  std::fclose(in);
  if (failed) {
    std::fprintf(err, "quartet: cannot read the level file \"%s\": %s\n", file.c_str(), std::strerror(why));
    return 2;
  }
  LevelDataMngr::Decoded d;
  try {
    d = LevelDataMngr::decode(bytes.data(), bytes.size());
  } catch (const std::exception& e) {  // out of memory, say: still one line and status 2
    d.data.reset();
    d.error = e.what();
  }
  if (!d.ok()) {
    std::fprintf(err, "quartet: level file \"%s\": %s\n", file.c_str(), d.error.c_str());
    return 2;
  }
  // A null root is no level (and no error).
  std::string line = d.data ? LevelDataMngr::toJson(*d.data) : "null";
  std::fprintf(out, "%s\n", line.c_str());
  std::fflush(out);
  return 0;
}
