#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

// Something loaded by resource path and shared (materials, clips, sprites...).
class Asset {
 public:
  virtual ~Asset() = default;
  std::string resourcePath;
};

// Content under the assets folder, addressed by resource paths without
// extension ("prefabs/coin" is assets/prefabs/coin.json). Paths that try to
// leave the folder are refused.
class Resources {
 public:
  static void setRoot(const std::string& dir);
  static const std::string& root();
  // $QUARTET_ASSETS if set, else the source tree's assets folder.
  static std::string defaultRoot();

  // False for absolute paths, "..", backslashes or empty segments.
  static bool isSafePath(const std::string& resPath);
  // The file for the first extension that exists, or nothing.
  static std::optional<std::string> find(const std::string& resPath,
                                         const std::vector<std::string>& exts);
  static std::optional<std::string> readText(const std::string& resPath, const std::string& ext);
  // Raw bytes ("data/level_3"): the file as named, or with .bytes / .txt / .json.
  static std::optional<std::vector<uint8_t>> readBytes(const std::string& resPath);

  // Loads and caches an asset of type T through T::loadResource(resPath),
  // which returns null (after logging) on failure. Failures are cached too,
  // so a missing asset is reported once.
  template <class T>
  static std::shared_ptr<T> load(const std::string& resPath) {
    auto key = std::make_pair(std::type_index(typeid(T)), resPath);
    auto& c = cache();
    auto it = c.find(key);
    if (it != c.end()) return std::static_pointer_cast<T>(it->second);
    std::shared_ptr<T> a;
    if (isSafePath(resPath)) a = T::loadResource(resPath);
    else logBadPath(resPath);
    if (a) a->resourcePath = resPath;
    c[key] = a;
    return a;
  }
  static void clearCache();
  // True the first time `notice` is given since the cache was last cleared:
  // a field naming an asset that failed says so once, not at every build.
  static bool firstNotice(const std::string& notice);

 private:
  static void logBadPath(const std::string& resPath);
  static std::map<std::pair<std::type_index, std::string>, std::shared_ptr<Asset>>& cache();
};
