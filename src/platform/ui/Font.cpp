#include "platform/ui/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>
#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <map>
#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/base/Log.h"
#ifdef __EMSCRIPTEN__
#include "platform/scene/Resources.h"
#endif

namespace {

// About 16.8 million pixels, which is 64 MiB of RGBA before the float coverage buffers. The 64-bit
// type lets rasterise compare the area without overflow.
constexpr int64_t kMaxRasterPixels = int64_t{4096} * 4096;

struct FaceFile {
  std::string file;
  // Which face to use in a collection file such as a .ttc, which can hold several.
  int index = 0;
};

std::map<std::string, FaceFile>& faces() {
  static std::map<std::string, FaceFile> m;
  return m;
}
struct OpenFont {
  TTF_Font* font;
  uint64_t lastUse;
  int size;
};
struct MappedFile {
  void* data;
  size_t size;
};
// The open faces, closed at exit with fontconfig's state.
struct FontCache {
  std::map<std::string, OpenFont> fonts;
  std::map<std::string, MappedFile> files;  // font files mapped into memory, by path
  bool fontconfig = false;
  std::future<void> loading;  // fontconfig's start, begun by Font::prepare
  ~FontCache() {
    for (auto& [k, f] : fonts)
      if (f.font) TTF_CloseFont(f.font);
#ifndef __EMSCRIPTEN__
    for (auto& [path, m] : files) munmap(m.data, m.size);
    if (loading.valid()) loading.wait();
    if (fontconfig) FcFini();
#endif
  }
};
FontCache& cache() {
  static FontCache c;
  return c;
}
std::map<std::string, OpenFont>& opened() { return cache().fonts; }

// A face at `index` of a font file. Read through a mapping of the file, its
// glyphs load without a seek and a read each; only the pages used are
// resident, and they are the page cache's to drop.
TTF_Font* openFace(const std::string& file, int size, int index) {
#ifndef __EMSCRIPTEN__
  auto& files = cache().files;
  auto it = files.find(file);
  if (it == files.end()) {
    MappedFile m{nullptr, 0};
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // SDL's memory streams are sized by an int.
    if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size <= std::numeric_limits<int>::max()) {
      void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (p != MAP_FAILED) m = {p, static_cast<size_t>(st.st_size)};
    }
    if (fd >= 0) ::close(fd);
    it = files.emplace(file, m).first;
  }
  // A file that cannot be mapped is read as before.
  if (it->second.data)
    if (SDL_RWops* rw = SDL_RWFromConstMem(it->second.data, static_cast<int>(it->second.size)))
      return TTF_OpenFontIndexRW(rw, 1, size, index);
#endif
  return TTF_OpenFontIndex(file.c_str(), size, index);
}
uint64_t g_useClock = 0;

// Outline widths follow the text's size, so faces can still pile up under
// scale tweens; keep the recently used ones only. Called where no face of an
// earlier call is still in use.
void trimFonts() {
  // Two limits keep the sort rare. At 97 entries the 49 oldest go and 48 stay, and nothing more is
  // closed until the count passes 96 again.
  constexpr size_t kKeep = 48, kMax = 96;
  auto& m = opened();
  if (m.size() <= kMax) return;
  std::vector<std::pair<uint64_t, std::string>> byAge;
  for (auto& [k, f] : m) byAge.emplace_back(f.lastUse, k);
  std::sort(byAge.begin(), byAge.end());
  for (size_t i = 0; i + kKeep < byAge.size(); ++i) {
    auto it = m.find(byAge[i].second);
    if (it->second.font) TTF_CloseFont(it->second.font);
    m.erase(it);
  }
}

const FaceFile& resolve(const std::string& pattern) {
  auto& m = faces();
  auto it = m.find(pattern);
  if (it != m.end()) return it->second;
  FaceFile f;
#ifdef __EMSCRIPTEN__
  // The browser has no font folders: the build packs these files with the assets.
  static const std::map<std::string, std::string> kPacked = {
      {Font::kDefault, "fonts/DejaVuSans-Bold.ttf"},
      {Font::kCjk, "fonts/wqy-microhei.ttc"},
      {Font::kLast, "fonts/DejaVuSans.ttf"},
  };
  if (auto p = kPacked.find(pattern); p != kPacked.end()) {
    if (auto file = Resources::find(p->second, {""})) f.file = *file;
  }
  if (f.file.empty()) Log::error("font: no packed font for \"" + pattern + "\"");
#else
  cache();  // exists before fontconfig starts, so its teardown runs FcFini last
  if (cache().loading.valid()) cache().loading.get();
  if (FcInit()) {
    cache().fontconfig = true;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (pat) {
      FcConfigSubstitute(nullptr, pat, FcMatchPattern);
      FcDefaultSubstitute(pat);
      FcResult res = FcResultNoMatch;
      if (FcPattern* match = FcFontMatch(nullptr, pat, &res)) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
          f.file = reinterpret_cast<const char*>(file);
        int idx = 0;
        if (FcPatternGetInteger(match, FC_INDEX, 0, &idx) == FcResultMatch) f.index = idx;
        FcPatternDestroy(match);
      }
      FcPatternDestroy(pat);
    }
  }
  if (f.file.empty()) Log::error("font: fontconfig finds no font for \"" + pattern + "\"");
#endif
  return m.emplace(pattern, f).first->second;
}

// The requested family comes first, then the general fallbacks, leaving out one that is already
// there. The result is never empty, which callers rely on when they take element 0.
std::vector<std::string> chainOf(const Font::Spec& spec) {
  std::vector<std::string> c;
  c.push_back(spec.family.empty() ? Font::kDefault : spec.family);
  for (const char* p : {Font::kCjk, Font::kLast})
    if (std::find(c.begin(), c.end(), p) == c.end()) c.push_back(p);
  return c;
}

// Gives at least one line, and a trailing break adds an empty one: "a\r\nb\n" becomes "a", "b" and
// "". The line count minus one therefore cannot go below zero.
std::vector<std::string> splitLines(const std::string& s) {
  std::vector<std::string> lines(1);
  for (char ch : s) {
    if (ch == '\n')
      lines.emplace_back();
    else if (ch != '\r')
      lines.back().push_back(ch);
  }
  return lines;
}

int textWidth(TTF_Font* f, const std::string& s) {
  int w = 0, h = 0;
  if (s.empty() || TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
  return w;
}

// A rendered run as 8-bit coverage, top row first.
std::vector<uint8_t> coverage(TTF_Font* f, const std::string& s, int& w, int& h) {
  w = h = 0;
  if (s.empty()) return {};
  // Drawn in opaque white, so the alpha channel alone holds the glyph coverage. The conversion
  // below guarantees that alpha sits in the top 8 bits.
  SDL_Surface* surf = TTF_RenderUTF8_Blended(f, s.c_str(), SDL_Color{255, 255, 255, 255});
  if (!surf) return {};
  SDL_Surface* conv = surf;
  if (surf->format->format != SDL_PIXELFORMAT_ARGB8888) conv = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_ARGB8888, 0);
  std::vector<uint8_t> out;
  if (conv) {
    w = conv->w;
    h = conv->h;
    out.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    SDL_LockSurface(conv);
    for (int y = 0; y < h; ++y) {
      // Rows are stepped by pitch, not by width, since a surface may pad its rows.
      const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(conv->pixels) + y * conv->pitch);
      for (int x = 0; x < w; ++x) out[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(row[x] >> 24);
    }
    SDL_UnlockSurface(conv);
    if (conv != surf) SDL_FreeSurface(conv);
  }
  SDL_FreeSurface(surf);
  return out;
}

// Takes the larger value instead of adding, so runs that overlap do not thicken each other's
// edges. Pixels outside the target are dropped, which permits negative offsets.
void blitMax(std::vector<float>& dst, int dw, int dh, const std::vector<uint8_t>& src, int sw, int sh, int ox, int oy) {
  for (int y = 0; y < sh; ++y) {
    int dy = oy + y;
    if (dy < 0 || dy >= dh) continue;
    for (int x = 0; x < sw; ++x) {
      int dx = ox + x;
      if (dx < 0 || dx >= dw) continue;
      float v = src[static_cast<size_t>(y) * sw + x] / 255.0f;
      float& d = dst[static_cast<size_t>(dy) * dw + dx];
      d = std::max(d, v);
    }
  }
}

}  // namespace

void Font::prepare() {
#ifndef __EMSCRIPTEN__
  FontCache& c = cache();
  if (c.fontconfig || c.loading.valid()) return;
  c.fontconfig = true;
  // Reading fontconfig's files and caches takes a few milliseconds of one
  // core; they overlap the window's opening instead of the first frame.
  c.loading = std::async(std::launch::async, [] { FcInit(); });
#endif
}

bool Font::init() {
  // The static runs the start once; a failure is remembered and logged a single time.
  static bool ok = [] {
    if (TTF_WasInit() || TTF_Init() == 0) return true;
    Log::error(std::string("font: SDL2_ttf did not start: ") + TTF_GetError());
    return false;
  }();
  return ok;
}

std::string Font::fileFor(const std::string& pattern) { return resolve(pattern).file; }

// One face per file, style and outline, set to the size asked for: a face
// per pixel size held its own glyph cache and shaping tables (the menu had 27).
// A face changes size only when asked for another, so the faces a call
// opens at one size stay at it until the next call.
TTF_Font* Font::open(const std::string& pattern, int size, int style, int outline) {
  if (!init()) return nullptr;
  const FaceFile& f = resolve(pattern);
  if (f.file.empty()) return nullptr;
  size = std::clamp(size, 1, 1024);
  std::string key = f.file + "|" + std::to_string(f.index) + "|" + std::to_string(style) + "|" + std::to_string(outline);
  auto& m = opened();
  auto it = m.find(key);
  if (it != m.end()) {
    OpenFont& o = it->second;
    o.lastUse = ++g_useClock;
    if (o.font && o.size != size) {
      if (TTF_SetFontSize(o.font, size) != 0) {
        Log::error("font: cannot size " + f.file + " to " + std::to_string(size) + ": " + TTF_GetError());
        TTF_CloseFont(o.font);
        m.erase(it);
        return nullptr;
      }
      o.size = size;
    }
    return o.font;
  }
  TTF_Font* font = openFace(f.file, size, f.index);
  if (!font) {
    Log::error("font: cannot open " + f.file + ": " + TTF_GetError());
  } else {
    int s = TTF_STYLE_NORMAL;
    if (style & Bold) s |= TTF_STYLE_BOLD;
    if (style & Italic) s |= TTF_STYLE_ITALIC;
    TTF_SetFontStyle(font, s);
    if (outline > 0) TTF_SetFontOutline(font, outline);
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  }
  m[key] = {font, ++g_useClock, size};
  return font;
}

// Size 0 counts the faces of every size; entries whose open failed are left out.
int Font::openFaces(int size) {
  int n = 0;
  for (const auto& [k, f] : opened())
    if (f.font && (size == 0 || f.size == size)) ++n;
  return n;
}

std::vector<uint32_t> Font::decodeUtf8(const std::string& s) {
  std::vector<uint32_t> out;
  size_t i = 0, n = s.size();
  while (i < n) {
    auto b = static_cast<unsigned char>(s[i]);
    // The leading bits give the sequence length; 0 marks a byte that cannot start one. For E4 BD
    // A0 the length is 3 and the value grows from 4 to 0x13D to 0x4F60.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    // The length check comes first, so the loop never reads past the end of the string.
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c >> 6) != 2) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);  // a bad byte stands for itself
      // Moves on by one byte only, so decoding picks up again at the next valid start. E4 BD at
      // the end of the text gives two replacement characters.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

// The reverse of decodeUtf8: U+00E9 becomes C3 A9. As layoutRuns decodes and encodes again, a bad
// byte reaches the renderer as a well-formed replacement character.
std::string Font::encodeUtf8(const std::vector<uint32_t>& cps) {
  std::string s;
  for (uint32_t c : cps) {
    if (c < 0x80) {
      s += static_cast<char>(c);
    } else if (c < 0x800) {
      s += static_cast<char>(0xC0 | (c >> 6));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      s += static_cast<char>(0xE0 | (c >> 12));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (c >> 18));
      s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return s;
}

bool Font::hasGlyph(uint32_t cp, const Spec& spec) {
  trimFonts();
  // Stops at the first face that has the glyph, so later fallbacks are not opened needlessly.
  for (auto& p : chainOf(spec))
    if (TTF_Font* f = open(p, spec.size, spec.style, 0); f && TTF_GlyphIsProvided32(f, cp)) return true;
  return false;
}

namespace {
// The faces of a font chain at one size, each opened when a character first
// needs it: a fallback face (the CJK one above all) costs megabytes per size.
class LazyChain {
 public:
  using Opener = std::function<TTF_Font*(const std::string&)>;
  // The two vectors are sized from m_patterns, not from the parameter, which has been moved from
  // by then. This needs m_patterns to be declared before them.
  LazyChain(std::vector<std::string> patterns, Opener open)
      : m_patterns(std::move(patterns)), m_open(std::move(open)), m_fonts(m_patterns.size()),
        m_tried(m_patterns.size(), false) {}
  size_t size() const { return m_patterns.size(); }
  const std::string& pattern(size_t k) const { return m_patterns[k]; }
  TTF_Font* at(size_t k) {
    if (!m_tried[k]) {
      m_tried[k] = true;
      m_fonts[k] = m_open(m_patterns[k]);
    }
    return m_fonts[k];
  }
  // The first face that opens; size() when none does.
  size_t first() {
    for (size_t k = 0; k < size(); ++k)
      if (at(k)) return k;
    return size();
  }
  // The first face with a glyph for `cp`; first() when none has one.
  size_t pick(uint32_t cp) {
    for (size_t k = 0; k < size(); ++k)
      if (TTF_Font* f = at(k); f && TTF_GlyphIsProvided32(f, cp)) return k;
    // When no face has the glyph, the first usable one draws its own mark for a missing character.
    return first();
  }

 private:
  std::vector<std::string> m_patterns;
  Opener m_open;
  std::vector<TTF_Font*> m_fonts;
  // Tells a face not yet asked for from one that failed to open; both are null in m_fonts.
  std::vector<bool> m_tried;
};
}  // namespace

// Joins neighbouring characters that pick the same face. If the first face lacks Chinese, "Hi 你好"
// gives "Hi " in that face and "你好" in the next. The face pointers hold until the cache is trimmed
// or the same face is asked for at another size, so callers finish with the runs before that.
std::vector<std::vector<Font::Run>> Font::layoutRuns(const std::string& utf8, const Spec& spec, int outline) {
  LazyChain chain(chainOf(spec), [&](const std::string& p) { return open(p, spec.size, spec.style, 0); });
  // Without a usable face the lines are still returned, each with no runs, so the line count stays
  // right.
  const bool anyFont = chain.first() < chain.size();
  // The outline is part of the cache key, so this is a second face and the fill face keeps its
  // state.
  auto outlinedOf = [&](size_t k) { return outline > 0 ? open(chain.pattern(k), spec.size, spec.style, outline) : nullptr; };
  std::vector<std::vector<Run>> lines;
  for (auto& line : splitLines(utf8)) {
    std::vector<Run> runs;
    if (anyFont) {
      int cur = -1;
      std::vector<uint32_t> acc;
      auto flush = [&] {
        if (cur >= 0 && !acc.empty()) {
          const auto k = static_cast<size_t>(cur);
          runs.push_back({chain.at(k), outlinedOf(k), encodeUtf8(acc)});
        }
        acc.clear();
      };
      for (uint32_t cp : decodeUtf8(line)) {
        int pick = 0;
        // Spaces and marks stay with the run they are in.
        if (cp == ' ' && cur >= 0) {
          pick = cur;
        } else {
          pick = static_cast<int>(chain.pick(cp));
        }
        // Must come before cur changes, because flush files the gathered text under the old face.
        if (pick != cur) flush();
        cur = pick;
        acc.push_back(cp);
      }
      flush();
    }
    lines.push_back(std::move(runs));
  }
  return lines;
}

namespace {
struct Metrics {
  int ascent = 0;
  int height = 0;
  int skip = 0;
};
// Takes the maximum over the faces in use, so all lines share one ascent and one spacing even when
// a fallback face is taller.
template <class Lines>
Metrics metricsOf(const Lines& lines, TTF_Font* fallback, float spacing) {
  Metrics m;
  auto take = [&](TTF_Font* f) {
    if (!f) return;
    m.ascent = std::max(m.ascent, TTF_FontAscent(f));
    m.height = std::max(m.height, TTF_FontHeight(f));
    m.skip = std::max(m.skip, TTF_FontLineSkip(f));
  };
  // Counted even when no run uses it, so empty text still has the height of a line.
  take(fallback);
  for (auto& l : lines)
    for (auto& r : l) take(r.font);
  m.skip = std::max(1, static_cast<int>(std::lround(m.skip * spacing)));
  return m;
}
}  // namespace

glm::ivec2 Font::measure(const std::string& utf8, const Spec& spec) {
  trimFonts();
  auto lines = layoutRuns(utf8, spec, 0);
  TTF_Font* first = open(chainOf(spec)[0], spec.size, spec.style, 0);
  Metrics m = metricsOf(lines, first, spec.lineSpacing);
  int w = 0;
  for (auto& l : lines) {
    int lw = 0;
    for (auto& r : l) lw += textWidth(r.font, r.text);
    w = std::max(w, lw);
  }
  int n = static_cast<int>(lines.size());
  // The last line counts with its full height and the others with their spacing: three lines with
  // skip 24 and height 20 are 68 high. Outline padding is not included; rasterise adds it.
  return {w, (n - 1) * m.skip + m.height};
}

int Font::advanceSum(const std::string& utf8, const Spec& spec) {
  trimFonts();
  // Opened in the normal style whatever the spec says, so bold does not change this sum.
  LazyChain chain(chainOf(spec), [&](const std::string& p) { return open(p, spec.size, Normal, 0); });
  if (chain.first() == chain.size()) return 0;
  std::vector<uint16_t> units;
  for (uint32_t cp : decodeUtf8(utf8)) {
    if (cp >= 0x10000) {
      // Splits the character into two 16-bit units, the width TTF_GlyphMetrics takes: U+1F600
      // leaves 0xF600, which gives D83D and DE00.
      cp -= 0x10000;
      units.push_back(static_cast<uint16_t>(0xD800 + (cp >> 10)));
      units.push_back(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<uint16_t>(cp));
    }
  }
  int sum = 0;
  for (uint16_t u : units) {
    // Not null: the check above found a face that opens, and pick falls back to it.
    TTF_Font* f = chain.at(chain.pick(u));
    int minx, maxx, miny, maxy, adv = 0;
    if (TTF_GlyphMetrics(f, u, &minx, &maxx, &miny, &maxy, &adv) == 0) sum += adv;
  }
  return sum;
}

bool Font::rasterise(const std::string& utf8, const Spec& spec, int hAlign, const Color& fill, const Color& outline,
                     int outlinePx, Raster& out) {
  trimFonts();
  out = Raster{};
  outlinePx = std::max(0, outlinePx);
  auto lines = layoutRuns(utf8, spec, outlinePx);
  TTF_Font* first = open(chainOf(spec)[0], spec.size, spec.style, 0);
  if (!first) return false;
  Metrics m = metricsOf(lines, first, spec.lineSpacing);
  std::vector<int> widths;
  int maxW = 0;
  for (auto& l : lines) {
    int lw = 0;
    for (auto& r : l) lw += textWidth(r.font, r.text);
    widths.push_back(lw);
    maxW = std::max(maxW, lw);
  }
  if (maxW == 0) return false;
  int pad = outlinePx;
  int64_t W64 = static_cast<int64_t>(maxW) + 2 * pad;
  int64_t H64 = static_cast<int64_t>(lines.size() - 1) * m.skip + m.height + 2 * pad;
  // A text that would need a raster larger than any screen is refused.
  if (W64 * H64 > kMaxRasterPixels) {
    Log::warning("text too large to draw (" + std::to_string(W64) + " x " + std::to_string(H64) + " pixels)");
    return false;
  }
  int W = static_cast<int>(W64);
  int H = static_cast<int>(H64);
  std::vector<float> covF(static_cast<size_t>(W) * H, 0.0f), covO;
  if (pad > 0) covO.assign(covF.size(), 0.0f);

  for (size_t i = 0; i < lines.size(); ++i) {
    int y0 = pad + static_cast<int>(i) * m.skip;
    int x = pad + (hAlign == 1 ? (maxW - widths[i]) / 2 : hAlign == 2 ? maxW - widths[i] : 0);
    for (auto& r : lines[i]) {
      int yoff = m.ascent - TTF_FontAscent(r.font);
      int w, h;
      auto cov = coverage(r.font, r.text, w, h);
      blitMax(covF, W, H, cov, w, h, x, y0 + yoff);
      if (pad > 0 && r.outlined) {
        auto co = coverage(r.outlined, r.text, w, h);
        blitMax(covO, W, H, co, w, h, x - pad, y0 + yoff - pad);
      }
      x += textWidth(r.font, r.text);
    }
  }

  out.width = W;
  out.height = H;
  out.pad = pad;
  out.rgba.assign(static_cast<size_t>(W) * H * 4, 0);
  glm::vec3 base = pad > 0 ? glm::vec3(outline) : glm::vec3(fill);
  // v * 255 is at least 0 and exact in double plus a half, so truncating is lround's rounding.
  auto toByte = [](float v) { return static_cast<uint8_t>(static_cast<double>(std::clamp(v, 0.0f, 1.0f) * 255) + 0.5); };
  auto shade = [&](float af, float ao, uint8_t* d) {
    float a = af + ao * (1 - af);
    glm::vec3 rgb = a > 0 ? (glm::vec3(fill) * af + glm::vec3(outline) * ao * (1 - af)) / a : base;
    for (int k = 0; k < 3; ++k) d[k] = toByte(rgb[k]);
    d[3] = toByte(a);
  };
  // Coverage is some k / 255 (blitMax keeps the largest): without an outline
  // a pixel's bytes follow from k alone, worked out once for each.
  uint8_t byCoverage[256][4];
  if (pad == 0)
    for (int k = 0; k < 256; ++k) shade(static_cast<float>(k) / 255.0f, 0.0f, byCoverage[k]);
  for (int y = 0; y < H; ++y) {
    int dstRow = H - 1 - y;  // bottom row first
    const float* rowF = &covF[static_cast<size_t>(y) * W];
    uint8_t* d = &out.rgba[static_cast<size_t>(dstRow) * W * 4];
    if (pad == 0) {
      for (int x = 0; x < W; ++x, d += 4) std::memcpy(d, byCoverage[static_cast<int>(rowF[x] * 255.0f + 0.5f)], 4);
      continue;
    }
    const float* rowO = &covO[static_cast<size_t>(y) * W];
    for (int x = 0; x < W; ++x, d += 4) shade(rowF[x], rowO[x] * outline.a, d);
  }
  return true;
}
