#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/GpuSlot.h"
#include "platform/scene/Resources.h"

// An RGBA8 image (rows bottom to top, as GL wants them). Loaded from PNG
// files by resource path ("sprites/smoke" is assets/sprites/smoke.png): the
// size at once, the pixels when first read or uploaded.
class Texture : public Asset {
 public:
  enum class Filter { Nearest, Linear };
  enum class Wrap { Clamp, Repeat };

  Texture() = default;
  Texture(int width, int height);
  ~Texture() override;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int width() const { return m_w; }
  int height() const { return m_h; }
  // The non-const form is for editing: the texture stops being reloadable.
  std::vector<uint8_t>& pixels();
  const std::vector<uint8_t>& pixels() const;
  // RGBA of pixel (x, y), y from the bottom row.
  uint32_t pixel(int x, int y) const;
  void setPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
  // After editing the pixels: the GPU copy is refreshed on next use.
  void markChanged() {
    m_reloadFrom.clear();
    m_remake = nullptr;
    ++m_version;
  }
  // New pixels of the same size (the old ones are not read back first);
  // `remake` makes them again, so that once uploaded they can be let go
  // like a file's. Null: kept.
  using Remake = std::function<std::vector<uint8_t>()>;
  void replacePixels(std::vector<uint8_t>&& rgba, Remake remake = nullptr);
  uint64_t version() const { return m_version; }
  // Unique among textures of this run (an address can be reused).
  uint64_t serial() const { return m_serial; }

  Filter filter = Filter::Linear;
  Wrap wrap = Wrap::Clamp;
  bool mipmaps = true;

  // The largest side an image file may have: the GPU's maximum texture size
  // while a context is attached (4096 at Low quality), else 8192. A file
  // whose header says more is refused before its pixels are decoded.
  static int maxSide();
  static void setMaxSide(int side);
  static constexpr int kDefaultMaxSide = 8192;

  // PNG (or any format stb_image reads) from memory; null with `err` set.
  static std::shared_ptr<Texture> fromEncoded(const std::vector<uint8_t>& bytes, std::string& err);
  static std::shared_ptr<Texture> loadResource(const std::string& resPath);
  // A round white spot fading to transparent at the rim (particles without a sprite).
  static std::shared_ptr<Texture> softDot();
  static std::shared_ptr<Texture> white();

  // The GL texture name while a context exists (uploads on first use); 0 headless.
  uint32_t glName() const;
  // Called once the GPU holds the image: an unedited texture read from a file,
  // or one that can make its pixels again, lets go of them (software GL keeps
  // a copy of its own); reading them again decodes the file or remakes them.
  void releasePixelsIfReloadable() const;
  bool holdsPixels() const { return !m_released; }

  mutable GpuSlot gpu;

 private:
  int m_w = 0, m_h = 0;
  void restorePixels() const;
  mutable std::vector<uint8_t> m_pixels;
  mutable bool m_released = false;
  std::string m_reloadFrom;  // the file the pixels came from, while unedited
  Remake m_remake;
  uint64_t m_version = 1;
  uint64_t m_serial = nextSerial();
  static uint64_t nextSerial();
};
