/*
 * Turns resource paths into files below one root folder, reads them, and holds the asset cache
 * shared by the whole process. Both readers go through find, which checks the path before joining
 * it to the root. Setting a new root also empties the cache, because its keys hold a type and a
 * resource path but not the folder.
 */
#include "platform/scene/Resources.h"

#include <set>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/Log.h"

#ifndef QUARTET_DEFAULT_ASSETS
#define QUARTET_DEFAULT_ASSETS "assets"
#endif

namespace {
std::string& rootDir() {
  static std::string r = Resources::defaultRoot();
  return r;
}
}  // namespace

std::string Resources::defaultRoot() {
  // An empty variable counts as unset. Otherwise the root would be "" and find would look from
  // "/".
  const char* env = std::getenv("QUARTET_ASSETS");
  return std::string(env && *env ? env : QUARTET_DEFAULT_ASSETS);
}

void Resources::setRoot(const std::string& dir) {
  rootDir() = dir;
  clearCache();
}
const std::string& Resources::root() { return rootDir(); }

bool Resources::isSafePath(const std::string& p) {
  if (p.empty() || p[0] == '/' || p.find('\\') != std::string::npos || p.find('\0') != std::string::npos)
    return false;
  size_t pos = 0;
  // The <= lets a trailing slash be seen: "a/" leaves pos at 2, equal to the size, and the empty
  // segment there is refused.
  while (pos <= p.size()) {
    size_t s = p.find('/', pos);
    std::string seg = p.substr(pos, s == std::string::npos ? std::string::npos : s - pos);
    if (seg.empty() || seg == "." || seg == "..") return false;
    if (s == std::string::npos) break;
    pos = s + 1;
  }
  return true;
}

void Resources::logBadPath(const std::string& resPath) {
  Log::error("refused resource path \"" + resPath + "\": it must stay inside the assets folder");
}

std::optional<std::string> Resources::find(const std::string& resPath,
                                           const std::vector<std::string>& exts) {
  if (!isSafePath(resPath)) {
    logBadPath(resPath);
    return std::nullopt;
  }
  for (auto& e : exts) {
    std::string f = root() + "/" + resPath + e;
    // With an error code a failed lookup gives false instead of throwing, and the next extension
    // is tried.
    std::error_code ec;
    if (std::filesystem::is_regular_file(f, ec)) return f;
  }
  return std::nullopt;
}

std::optional<std::string> Resources::readText(const std::string& resPath, const std::string& ext) {
  auto f = find(resPath, {ext});
  if (!f) return std::nullopt;
  std::ifstream in(*f, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::optional<std::vector<uint8_t>> Resources::readBytes(const std::string& resPath) {
  auto f = find(resPath, {"", ".bytes", ".txt", ".json"});
  if (!f) return std::nullopt;
  std::ifstream in(*f, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::map<std::pair<std::type_index, std::string>, std::shared_ptr<Asset>>& Resources::cache() {
  static std::map<std::pair<std::type_index, std::string>, std::shared_ptr<Asset>> c;
  return c;
}

namespace {
std::set<std::string>& notices() {
  static std::set<std::string> n;
  return n;
}
}  // namespace

void Resources::clearCache() {
  // Cached failures and given notices go together, so an asset that failed is tried again and can
  // be reported again.
  cache().clear();
  notices().clear();
}

bool Resources::firstNotice(const std::string& notice) { return notices().insert(notice).second; }
