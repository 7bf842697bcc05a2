/*
 * Converts and blends colours, computes growth by level, shuffles index lists, reads the device
 * clock, takes paths apart and logs the call stack. Colour text is parsed digit pair by digit
 * pair, and a blend goes from RGB to HSV and back. The stack log starts from glibc's text for each
 * frame and turns to the program's own symbol table where that text has no name. The host's player
 * class and that symbol table are filled on first use and kept for later calls.
 */
#include "core/Utils.h"

#include <cxxabi.h>
#include <execinfo.h>
#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/base/Log.h"
#include "platform/host/HostCall.h"
#include "platform/prefs/Prefs.h"

std::optional<int32_t> Utils::s_class;

// ===========================================================================
// Colours

namespace {

const Color kBlack(0.0f, 0.0f, 0.0f, 1.0f);

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two hex digits at `at` as a byte, or -1.
int hexByte(const std::string& s, size_t at) {
  // The caller makes sure that two characters are left at `at`. "7f" gives 7 * 16 + 15 = 127; one
  // bad digit spoils the pair.
  int hi = hexDigit(s[at]);
  int lo = hexDigit(s[at + 1]);
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

// Hue, saturation and value each in [0, 1]; grey has hue 0.
glm::vec3 rgbToHsv(const Color& c) {
  float mx = std::max({c.r, c.g, c.b});
  float mn = std::min({c.r, c.g, c.b});
  float d = mx - mn;
  float h = 0.0f;
  if (d > 0.0f) {
    // Hue is counted in sixths of the circle from the largest channel: red at 0, green at 2, blue
    // at 4, shifted by up to one sixth either way.
    if (mx == c.r)
      h = (c.g - c.b) / d;
    else if (mx == c.g)
      h = 2.0f + (c.b - c.r) / d;
    else
      h = 4.0f + (c.r - c.g) / d;
    h /= 6.0f;
    // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.5 / 6 = -0.083, which becomes
    // 0.917.
    if (h < 0.0f) h += 1.0f;
  }
  float s = mx > 0.0f ? d / mx : 0.0f;
  return {h, s, mx};
}

glm::vec3 hsvToRgb(float h, float s, float v) {
  if (s <= 0.0f) return {v, v, v};
  float h6 = (h - std::floor(h)) * 6.0f;
  // A tiny negative hue can round up to a full turn, making h6 exactly 6; the remainder brings it
  // back to sector 0.
  int sector = static_cast<int>(std::floor(h6)) % 6;
  float f = h6 - std::floor(h6);
  // In each sector one channel stays at v, one at the floor p, and one falls (q) or rises (t) with
  // f. Hue 0.5 at full s and v gives sector 3, f = 0 and (0, 1, 1).
  float p = v * (1.0f - s);
  float q = v * (1.0f - s * f);
  float t = v * (1.0f - s * (1.0f - f));
  switch (sector) {
    case 0:
      return {v, t, p};
    case 1:
      return {q, v, p};
    case 2:
      return {p, v, t};
    case 3:
      return {p, q, v};
    case 4:
      return {t, p, v};
    default:
      return {v, p, q};
  }
}

}  // namespace

Color Utils::HexToColor(const std::string& hex) {
  if (hex.size() < 6) return kBlack;
  std::string s = hex;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.erase(0, 2);
  // The length is checked again because the prefix counted the first time: "0x1234" has six
  // characters but only four digits.
  if (s.size() < 6) {
    Log::warning("HexToColor: \"" + hex + "\" has fewer than 6 digits");
    return kBlack;
  }
  int r = hexByte(s, 0), g = hexByte(s, 2), b = hexByte(s, 4);
  // A lone seventh digit is ignored and the colour is opaque; digits after the eighth are ignored
  // too.
  int a = s.size() >= 8 ? hexByte(s, 6) : 255;
  if (r < 0 || g < 0 || b < 0 || a < 0) {
    Log::warning("HexToColor: \"" + hex + "\" is not a hexadecimal colour");
    return kBlack;
  }
  return Color(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
               static_cast<float>(b) / 255.0f,
               s.size() >= 8 ? static_cast<float>(a) / 255.0f : 1.0f);
}

std::string Utils::ColorToHex(const Color& color) {
  // Channels outside [0, 1] are clamped so the text always has 8 digits.
  auto byte = [](float c) {
    float v = std::nearbyint(c * 255.0f);  // default rounding: halves to even
    // Written as a negation so that NaN also ends up here; converting NaN to int would be
    // undefined.
    if (!(v > 0.0f)) return 0;
    return v > 255.0f ? 255 : static_cast<int>(v);
  };
  char buf[9];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", byte(color.r), byte(color.g), byte(color.b),
                byte(color.a));
  return buf;
}

Color Utils::lerpColorHSV(const Color& a, const Color& b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  glm::vec3 ha = rgbToHsv(a);
  glm::vec3 hb = rgbToHsv(b);
  // Hue moves in a straight line, so halfway between 0.9 and 0.1 is 0.5. A grey end counts as hue
  // 0 and pulls the blend through the hues in between.
  glm::vec3 h = ha + (hb - ha) * t;
  glm::vec3 rgb = hsvToRgb(h.x, h.y, h.z);
  return Color(rgb, a.a + (b.a - a.a) * t);
}

// The ends have hues of about 0.16 and 0.84, so the blend runs through green, cyan (at t = 0.5)
// and blue, not through red.
Color Utils::getGradulColor(float t) {
  return lerpColorHSV(HexToColor("fff600"), HexToColor("ff00f6"), t);
}

// ===========================================================================
// Growth by level

float Utils::getValueByLevel(float min, float max, int32_t level) {
  // Single precision throughout: the truck's stats are truncated from this,
  // and double arithmetic lands just below some whole numbers.
  float p = static_cast<float>(std::pow(static_cast<double>(0.9f), static_cast<double>(level)));
  // From 10 to 110 at level 2: p = 0.81, so 100 * 0.19 + 10 = 29. The result nears max without a
  // jump; a negative level falls below min when max is larger.
  return (max - min) * (1.0f - p) + min;
}

// ===========================================================================
// Random lists

std::vector<int32_t> Utils::RandomIndexArray(int32_t count) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < count; ++i) out.push_back(i);
  // Each pass takes `count` draws from the shared generator, so another number of passes would
  // also change what later callers draw.
  for (int pass = 0; pass < 6; ++pass) shuffle(out);
  return out;
}

// ===========================================================================
// Time

namespace {
// num / den rounded to the nearest integer, halves to even (num >= 0).
int64_t divRoundEven(int64_t num, int64_t den) {
  int64_t q = num / den;
  int64_t r = num % den;
  // 5 / 2 stays at 2 and 7 / 2 goes to 4: an exact half moves up only from an odd quotient.
  if (2 * r > den || (2 * r == den && (q & 1))) ++q;
  return q;
}
}  // namespace

int64_t Utils::GetTimeStamp(bool use_seconds) {
  using namespace std::chrono;
  int64_t ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
  // Rounding, not truncation: a stamp can be up to half a unit ahead of the clock, so 1.6 s reads
  // as 2.
  return divRoundEven(ns, use_seconds ? 1000000000 : 1000000);
}

int64_t Utils::getTimeMilliseconds() { return GetTimeStamp(false); }

int64_t Utils::getTimeSeconds() { return GetTimeStamp(true); }

// ===========================================================================
// Files and paths

std::string Utils::findExtNameFromUrl(const std::string& url) {
  size_t dot = url.rfind('.');
  return dot == std::string::npos ? std::string() : url.substr(dot + 1);
}

std::string Utils::findNameFromUrl(const std::string&) { return std::string(); }

std::string Utils::backDir(const std::string& path) {
  size_t cut = path.rfind('/');
  if (cut == std::string::npos) cut = path.rfind('\\');
  return cut == std::string::npos ? path : path.substr(0, cut);
}

std::string Utils::documentFilePath(int32_t doc_id) {
  // The data folder is the one that holds the preference store.
  std::string dataFolder = std::filesystem::path(Prefs::defaultPath()).parent_path().string();
  // Documents lies beside the data folder, not in it: a store at /x/data/prefs with doc_id 3 gives
  // /x/Documents/doc_3. An id of -1 asks for the folder itself.
  std::string out = backDir(dataFolder) + "/Documents";
  if (doc_id != -1) out += "/doc_" + std::to_string(doc_id);
  return out;
}

int64_t Utils::getFileSize(const std::string& filename) {
  std::error_code ec;
  // The error_code form does not throw for a missing file; an empty file and an unreadable one
  // both give 0.
  auto size = std::filesystem::file_size(filename, ec);
  return ec ? 0 : static_cast<int64_t>(size);
}

// ===========================================================================
// Platform and diagnostics

void Utils::callMainActivityJavaFunction(const std::string& name,
                                         const std::vector<std::string>& args) {
  if (!s_class) s_class = HostCall::findPlayerClass();
  HostCall::callActivity(name, args);
}

namespace {
std::string demangled(const std::string& mangled) {
  int status = 0;
  std::string name = mangled;
  // The demangler allocates its result with malloc, hence the free below. Names it rejects, such
  // as those of C functions, are returned unchanged.
  if (char* d = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status)) {
    if (status == 0) name = d;
    std::free(d);
  }
  return name;
}

// "module(mangled+0x1f) [0x...]" -> "demangled+0x1f (module)"; the raw text
// when the frame carries no symbol name.
std::string describeFrame(const char* raw) {
  std::string s = raw;
  size_t open = s.find('(');
  size_t plus = open == std::string::npos ? std::string::npos : s.find('+', open);
  size_t close = open == std::string::npos ? std::string::npos : s.find(')', open);
  // An empty name, as in "(+0x1f)", counts as no symbol and keeps the raw text.
  if (open == std::string::npos || plus == std::string::npos || close == std::string::npos ||
      plus > close || plus == open + 1)
    return s;
  return demangled(s.substr(open + 1, plus - open - 1)) + s.substr(plus, close - plus) + " (" + s.substr(0, open) + ")";
}

#ifndef __EMSCRIPTEN__
// The program exports no symbols (every library's lookups would search its
// table first, at startup too), so the dynamic linker cannot name its own
// frames: they are named from the file's symbol table, read on the first stack
// log. A stripped program keeps glibc's "(+0x...)", which addr2line reads.
class OwnSymbols {
 public:
  static const OwnSymbols& get() {
    // A function-local static is built once, even if two threads log their first stack together.
    static const OwnSymbols s;
    return s;
  }
  // "name+0x1f", or empty when `addr` is not in one of the program's functions.
  std::string name(const void* addr) const {
    // The symbol table holds link-time addresses, so the load offset comes off first.
    const uintptr_t a = reinterpret_cast<uintptr_t>(addr) - m_bias;
    // Finds the first function that starts after the address; the one before it is the only
    // candidate. An empty table ends at the begin() test.
    auto it = std::upper_bound(m_fns.begin(), m_fns.end(), a, [](uintptr_t v, const Fn& f) { return v < f.start; });
    if (it == m_fns.begin()) return {};
    --it;
    // Symbols of size 0 still match their own first byte, while an address in a gap between
    // functions gets no name.
    if (a >= it->start + std::max<uintptr_t>(it->size, 1)) return {};
    char off[24];
    std::snprintf(off, sizeof off, "+0x%zx", static_cast<size_t>(a - it->start));
    return demangled(m_names.data() + it->name) + off;
  }
  bool owns(const void* addr) const {
    Dl_info info{};
    return dladdr(addr, &info) && info.dli_fbase == m_base;
  }

 private:
  struct Fn {
    uintptr_t start, size;
    size_t name;  // into m_names
  };
  std::vector<Fn> m_fns;
  std::vector<char> m_names;
  uintptr_t m_bias = 0;
  // Start of the program's first loaded segment, compared with the base that dladdr reports.
  const void* m_base = nullptr;

  OwnSymbols() {
    // The first object listed is the program itself.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* self) {
          auto* me = static_cast<OwnSymbols*>(self);
          me->m_bias = info->dlpi_addr;
          for (int i = 0; i < info->dlpi_phnum; ++i)
            if (info->dlpi_phdr[i].p_type == PT_LOAD) {
              me->m_base = reinterpret_cast<const void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
              break;
            }
          // A nonzero result ends the walk, so libraries never overwrite the program's values.
          return 1;
        },
        this);
    // Each early return below leaves m_fns empty; name() then finds nothing and the log falls back
    // to glibc's text.
    std::ifstream f("/proc/self/exe", std::ios::binary);
    auto readAt = [&f](uint64_t at, void* to, size_t n) {
      f.seekg(static_cast<std::streamoff>(at));
      return static_cast<bool>(f.read(static_cast<char*>(to), static_cast<std::streamsize>(n)));
    };
    ElfW(Ehdr) eh{};
    // The headers are read straight into structs, so word size and entry size must match this
    // build.
    if (!readAt(0, &eh, sizeof eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) || eh.e_shentsize != sizeof(ElfW(Shdr)))
      return;
    std::vector<ElfW(Shdr)> sections(eh.e_shnum);
    if (!readAt(eh.e_shoff, sections.data(), sections.size() * sizeof(ElfW(Shdr)))) return;
    for (const ElfW(Shdr)& sh : sections) {
      if (sh.sh_type != SHT_SYMTAB || sh.sh_link >= sections.size() || sh.sh_entsize != sizeof(ElfW(Sym))) continue;
      const ElfW(Shdr)& strs = sections[sh.sh_link];
      std::vector<ElfW(Sym)> syms(sh.sh_size / sizeof(ElfW(Sym)));
      // The extra zero ends the last name even if the file's string table does not.
      m_names.resize(strs.sh_size + 1, '\0');
      if (!readAt(sh.sh_offset, syms.data(), syms.size() * sizeof(ElfW(Sym))) ||
          !readAt(strs.sh_offset, m_names.data(), strs.sh_size)) {
        m_names.clear();
        return;
      }
      // Imported functions have the value 0 and are left out. The type bits lie the same way in
      // 32-bit files, so the 64-bit macro serves both.
      for (const ElfW(Sym)& s : syms)
        if (ELF64_ST_TYPE(s.st_info) == STT_FUNC && s.st_value && s.st_name < strs.sh_size)
          m_fns.push_back({s.st_value, s.st_size, s.st_name});
      // name() does a binary search and needs this order.
      std::sort(m_fns.begin(), m_fns.end(), [](const Fn& x, const Fn& y) { return x.start < y.start; });
      return;
    }
  }
};
#endif
}  // namespace

void Utils::printStackLog() {
  void* frames[64];
  int n = backtrace(frames, 64);
  std::string text = "Stack Info:";
  // May be null when memory is short; the frames are then printed as bare addresses.
  char** symbols = backtrace_symbols(frames, n);
  for (int i = 0; i < n; ++i) {
    text += "\n#" + std::to_string(i) + " ";
    std::string own;
#ifndef __EMSCRIPTEN__
    // A name is looked up only for frames of the program that glibc left unnamed. `own` is filled
    // only when `symbols` exists, which the branch below relies on.
    if (symbols && std::strstr(symbols[i], "(+") && OwnSymbols::get().owns(frames[i]))
      own = OwnSymbols::get().name(frames[i]);
#endif
    if (!own.empty()) {
      text += own + " (" + std::string(symbols[i], std::strcspn(symbols[i], "(")) + ")";
    } else if (symbols) {
      text += describeFrame(symbols[i]);
    } else {
      char addr[32];
      std::snprintf(addr, sizeof addr, "%p", frames[i]);
      text += addr;
    }
  }
  // The array and its strings are one allocation, so a single free releases both.
  std::free(symbols);
  Log::info(text);
}
