#include "app/ReadLevelCommand.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/LevelDataMngr.h"

int ReadLevelCommand::run(const std::string& file, std::FILE* out, std::FILE* err) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(err, "quartet: cannot read the level file \"%s\": %s\n", file.c_str(), std::strerror(errno));
    return 2;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    std::fprintf(err, "quartet: cannot read the level file \"%s\"\n", file.c_str());
    return 2;
  }
  LevelDataMngr::Decoded d = LevelDataMngr::decode(bytes.data(), bytes.size());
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
