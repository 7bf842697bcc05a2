#include "app/ContentDir.h"

#include <filesystem>

namespace fs = std::filesystem;

std::vector<std::string> ContentDir::candidates(const std::string& exe, const std::string& builtIn) {
  std::vector<std::string> out;
  if (!exe.empty()) out.push_back((fs::path(exe).parent_path().parent_path() / "share" / "quartet").string());
  if (!builtIn.empty()) out.push_back(builtIn);
  return out;
}

std::optional<std::string> ContentDir::locate(const std::string& exe, const std::string& builtIn) {
  for (const std::string& dir : candidates(exe, builtIn)) {
    std::error_code ec;
    // An empty or unrelated folder of that name is passed over, not used.
    if (fs::is_directory(fs::path(dir) / "scenes", ec)) return dir;
  }
  return std::nullopt;
}

std::string ContentDir::selfExe() {
  std::error_code ec;
  // Resolved, so a symlink in a bin folder on PATH still finds the real prefix.
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

std::string ContentDir::notFound(const std::vector<std::string>& looked) {
  std::string s = "no content folder found (looked in ";
  for (size_t i = 0; i < looked.size(); ++i) s += (i ? ", " : "") + looked[i];
  return s + "); pass --assets DIR";
}
