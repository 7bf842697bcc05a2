/*
 * Loads and saves levels by number, leaving the byte format to decode and encode. A save reuses
 * the resource file it finds, else creates a .bytes file under the resource root, and reports
 * failure with false and a log line. A resource without bytes loads as an empty level.
 */
#include "core/LevelDataMngr.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/base/Log.h"
#include "platform/scene/Resources.h"

std::shared_ptr<LevelDataMngr::LevelData> LevelDataMngr::readLevelData(int level) {
  std::string path = resourcePath(level);
  auto bytes = Resources::readBytes(path);
  if (!bytes || bytes->empty()) return std::make_shared<LevelData>();
  Decoded d = decode(bytes->data(), bytes->size());
  if (!d.ok()) Log::error("level data \"" + path + "\": " + d.error);
  return d.data;
}

bool LevelDataMngr::writeLevelData(int level, const LevelData& data) {
  namespace fs = std::filesystem;
  std::string path = resourcePath(level);
  auto existing = Resources::find(path, {"", ".bytes", ".txt", ".json"});
  fs::path file = existing ? fs::path(*existing) : fs::path(Resources::root()) / (path + ".bytes");
  std::vector<uint8_t> bytes = encode(data);
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  // Sits beside the target, so the final rename stays in one directory and an old level survives a
  // failed write.
  fs::path tmp = file;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes buffered bytes, so the check below also catches errors that write() had not
    // yet met.
    out.close();
    if (!out) {
      fs::remove(tmp, ec);
      Log::error("level data \"" + path + "\": cannot write " + tmp.string());
      return false;
    }
  }
  fs::rename(tmp, file, ec);
  if (ec) {
    fs::remove(tmp, ec);
    Log::error("level data \"" + path + "\": cannot replace " + file.string());
    return false;
  }
  return true;
}
