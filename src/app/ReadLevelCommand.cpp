#include "app/ReadLevelCommand.h"

#include <exception>
#include <new>
#include <string>

#include "app/BoundedFile.h"
#include "core/LevelDataMngr.h"
#include "platform/base/Log.h"

int ReadLevelCommand::run(const std::string& file, std::FILE* out, std::FILE* err) {
  const std::string name = Log::printable(file);
  std::string bytes, why;
  if (!BoundedFile::read(file, kMaxFileBytes, bytes, why)) {
    std::fprintf(err, "quartet: cannot read the level file \"%s\": %s\n", name.c_str(), why.c_str());
    return 2;
  }
  LevelDataMngr::Decoded d;
  try {
    d = LevelDataMngr::decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  } catch (const std::exception& e) {  // out of memory, say: still one line and status 2
    d.data.reset();
    d.error = e.what();
  }
  std::string().swap(bytes);
  if (!d.ok()) {
    // The message may quote the file's own text (a class name): one line still.
    std::fprintf(err, "quartet: level file \"%s\": %s\n", name.c_str(), Log::printable(d.error, 400).c_str());
    return 2;
  }
  // Written out a piece at a time: a level whose lists share entries prints
  // far more text than the file holds. A null root is no level (and no error).
  bool wrote = true;
  try {
    if (d.data)
      LevelDataMngr::writeJson(*d.data, [&](std::string_view piece) {
        if (wrote && std::fwrite(piece.data(), 1, piece.size(), out) != piece.size()) wrote = false;
      });
    else
      wrote = std::fputs("null", out) >= 0;
  } catch (const std::bad_alloc&) {
    std::fprintf(err, "quartet: level file \"%s\": out of memory while printing it\n", name.c_str());
    return 2;
  }
  if (!wrote || std::fputc('\n', out) == EOF || std::fflush(out) != 0) {
    std::fprintf(err, "quartet: level file \"%s\": could not write the output\n", name.c_str());
    return 1;
  }
  return 0;
}
