#include "platform/render/Texture.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/base/Log.h"
#include "platform/render/RenderSystem.h"

namespace {
int g_maxSide = Texture::kDefaultMaxSide;

// Past the largest side the header alone refuses the file: decoding a 61-byte
// file that claims 16000 x 16000 would take gigabytes.
bool tooBig(int w, int h, std::string& err) {
  if (w <= g_maxSide && h <= g_maxSide) return false;
  err = std::to_string(w) + " x " + std::to_string(h) + " pixels is past the largest side, " + std::to_string(g_maxSide);
  return true;
}
}  // namespace

uint64_t Texture::nextSerial() {
  static uint64_t n = 0;
  return ++n;
}

int Texture::maxSide() { return g_maxSide; }
void Texture::setMaxSide(int side) { g_maxSide = std::max(1, side); }

Texture::Texture(int width, int height)
    : m_w(std::max(1, width)), m_h(std::max(1, height)), m_pixels(static_cast<size_t>(m_w) * static_cast<size_t>(m_h) * 4, 0) {}

Texture::~Texture() {
  // Skipped when the slot has no context or no release hook is set, so a texture can also be
  // destroyed without graphics.
  if (gpu.context && GpuSlot::release) GpuSlot::release(gpu, true);
}

std::vector<uint8_t>& Texture::pixels() {
  restorePixels();
  m_reloadFrom.clear();
  m_remake = nullptr;
  return m_pixels;
}

void Texture::replacePixels(std::vector<uint8_t>&& rgba, Remake remake) {
  m_pixels = std::move(rgba);
  m_pixels.resize(static_cast<size_t>(m_w) * static_cast<size_t>(m_h) * 4, 0);
  m_released = false;
  markChanged();
  m_remake = std::move(remake);
}

const std::vector<uint8_t>& Texture::pixels() const {
  restorePixels();
  return m_pixels;
}

void Texture::releasePixelsIfReloadable() const {
  if (m_released || (m_reloadFrom.empty() && !m_remake)) return;
  std::vector<uint8_t>().swap(m_pixels);
  m_released = true;
}

void Texture::restorePixels() const {
  if (!m_released) return;
  m_released = false;
  const size_t size = static_cast<size_t>(m_w) * static_cast<size_t>(m_h) * 4;
  if (m_remake) {
    m_pixels = m_remake();
    if (m_pixels.size() == size) return;
    Log::error("a made texture came out at another size; it draws clear");
    m_pixels.assign(size, 0);
    return;
  }
  std::string err;
  auto bytes = Resources::readBytes(m_reloadFrom);
  auto again = bytes ? fromEncoded(*bytes, err) : nullptr;
  if (again && again->m_w == m_w && again->m_h == m_h) {
    m_pixels = std::move(again->m_pixels);
    return;
  }
  // A damaged image (or a file changed or gone since it loaded) draws clear.
  if (again) err = "its size changed";
  Log::error("texture \"" + m_reloadFrom + "\" could not be read: " + (bytes ? err : "unreadable file") +
             "; it draws clear");
  m_pixels.assign(size, 0);
}

uint32_t Texture::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_w || y >= m_h) return 0;
  restorePixels();
  // In an image 4 wide, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36. Red lands in the top
  // byte: 255, 128, 0, 255 gives 0xFF8000FF.
  const uint8_t* p = &m_pixels[(static_cast<size_t>(y) * static_cast<size_t>(m_w) + static_cast<size_t>(x)) * 4];
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void Texture::setPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  if (x < 0 || y < 0 || x >= m_w || y >= m_h) return;
  restorePixels();
  m_reloadFrom.clear();
  uint8_t* p = &m_pixels[(static_cast<size_t>(y) * static_cast<size_t>(m_w) + static_cast<size_t>(x)) * 4];
  p[0] = r;
  p[1] = g;
  p[2] = b;
  p[3] = a;
}

std::shared_ptr<Texture> Texture::fromEncoded(const std::vector<uint8_t>& bytes, std::string& err) {
  if (bytes.empty()) {
    err = "the file is empty";
    return nullptr;
  }
  int w = 0, h = 0, n = 0;
  if (stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n) && tooBig(w, h, err))
    return nullptr;
  // Files hold the top row first; textures keep the bottom row first (as GL
  // samples them). The rows are turned here rather than by stb's flip flag,
  // which is shared by every stb load in the process.
  uint8_t* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
  if (!data) {
    const char* why = stbi_failure_reason();
    err = why ? why : "unreadable image";
    return nullptr;
  }
  auto t = std::make_shared<Texture>(w, h);
  const size_t row = static_cast<size_t>(w) * 4;
  for (int y = 0; y < h; ++y)
    std::memcpy(t->m_pixels.data() + static_cast<size_t>(h - 1 - y) * row, data + static_cast<size_t>(y) * row, row);
  stbi_image_free(data);
  return t;
}

std::shared_ptr<Texture> Texture::loadResource(const std::string& resPath) {
  auto file = Resources::find(resPath, {".png", ".jpg"});
  if (!file) {
    Log::error("texture \"" + resPath + "\" not found (no assets/" + resPath + ".png)");
    return nullptr;
  }
  std::string ext = file->substr(file->size() - 4);
  auto bytes = Resources::readBytes(resPath + ext);
  // The header gives the size; the pixels are decoded when first needed (a
  // scene loads sprites its first screen never shows).
  int w = 0, h = 0, n = 0;
  if (bytes && !bytes->empty() &&
      stbi_info_from_memory(bytes->data(), static_cast<int>(bytes->size()), &w, &h, &n) && w > 0 && h > 0) {
    if (std::string err; tooBig(w, h, err)) {
      Log::error("texture \"" + resPath + "\" refused: " + err);
      return nullptr;
    }
    auto t = std::make_shared<Texture>();
    t->m_w = w;
    t->m_h = h;
    t->m_reloadFrom = resPath + ext;
    t->m_released = true;
    return t;
  }
  std::string err;
  auto t = bytes ? fromEncoded(*bytes, err) : nullptr;
  if (!t) Log::error("texture \"" + resPath + "\" could not be read: " + (bytes ? err : "unreadable file"));
  return t;
}

std::shared_ptr<Texture> Texture::softDot() {
  static std::shared_ptr<Texture> dot = [] {
    const int n = 64;
    auto t = std::make_shared<Texture>(n, n);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        // Maps pixel centres to -1 ... 1: x = 0 gives -0.984 and x = 63 gives 0.984, so the spot
        // is symmetric.
        float dx = (static_cast<float>(x) + 0.5f) / n * 2 - 1, dy = (static_cast<float>(y) + 0.5f) / n * 2 - 1;
        float r = std::sqrt(dx * dx + dy * dy);
        float a = std::clamp(1.0f - r, 0.0f, 1.0f);
        // Smoothstep flattens the fade at the centre and the rim: 0.5 stays 0.5, while 0.25 drops
        // to about 0.156, an alpha of 40.
        a = a * a * (3 - 2 * a);
        t->setPixel(x, y, 255, 255, 255, static_cast<uint8_t>(std::lround(a * 255)));
      }
    t->resourcePath = "(soft dot)";
    return t;
  }();
  return dot;
}

std::shared_ptr<Texture> Texture::white() {
  static std::shared_ptr<Texture> w = [] {
    // Sampled like a text raster (a side that is not a power of two, one
    // level, clamped), so where it stands in for a missing texture software
    // GL reuses the sampling variant it built for texts rather than one more.
    auto t = std::make_shared<Texture>(3, 3);
    std::fill(t->m_pixels.begin(), t->m_pixels.end(), uint8_t(255));
    t->mipmaps = false;
    t->resourcePath = "(white)";
    return t;
  }();
  return w;
}

uint32_t Texture::glName() const { return RenderSystem::instance().textureName(*this); }
