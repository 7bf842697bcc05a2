#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes screenshots so a PNG that says it was written is whole: into a
// temporary file beside `path`, every write and the close checked, then
// renamed over `path` (a device such as /dev/null is written directly).
// On failure nothing is left at `path` that was not there before.
class PngFile {
 public:
  // `rgba` holds `height` rows of `width` pixels, top row first.
  static bool write(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                    std::string& err);
};
