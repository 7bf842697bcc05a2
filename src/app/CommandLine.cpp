/*
 * Turns the argument list into a CommandLine in one pass from left to right, checking each value's
 * form and range before it is stored. The helpers convert a whole string or refuse it, and write
 * their result only on success. parse stops at the first bad argument and hands back what it has
 * so far with `error` set, so a caller must look at `error` before using the other fields. An
 * option given twice keeps its last value.
 */
#include "app/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "core/Games.h"
#include "core/Lang.h"
#include "platform/base/Log.h"

namespace {
// Succeeds only if the whole string is a base 10 number within [lo, hi]. For "12x" strtoll stops
// at the x, so *end is not 0 and the string is refused.
bool toInt(const std::string& s, long long lo, long long hi, long long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  // strtoll reports overflow through errno but never resets it, so an old error would otherwise
  // refuse a good number.
  errno = 0;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (errno || *end || v < lo || v > hi) return false;
  out = v;
  return true;
}
bool toFloat(const std::string& s, float& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  float v = std::strtof(s.c_str(), &end);
  // "inf" and "nan" parse without an error, so they need the isfinite test; "1e99" is already
  // caught by errno.
  if (errno || *end || !std::isfinite(v)) return false;
  out = v;
  return true;
}
// Checks the form only, not that such a scene exists: 1 to 64 characters from a-z, 0-9 and "_",
// which leaves out path separators and dots.
bool validSceneName(const std::string& s) {
  if (s.empty() || s.size() > 64) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}
}  // namespace

std::string CommandLine::usage() {
  std::string scenes;
  // The "|" goes before every name but the first, so the list has none at either end.
  for (const std::string& s : Games::scenes()) scenes += (scenes.empty() ? "" : "|") + s;
  return "usage: quartet [--scene " + scenes + "]\n" +
         "               [--headless] [--frames N] [--dt SECONDS] [--seed N] [--prefs PATH]\n"
         "               [--autoplay] [--report] [--screenshot PATH] [--screenshot-frame N]\n"
         "               [--window WxH] [--input FILE] [--record FILE] [--assets DIR]\n"
         "               [--quality low|high] [--lang en|zh-Hans|es]\n"
         "       quartet --read-level FILE\n"
         "       quartet --list-scenes\n";
}

CommandLine CommandLine::parse(const std::vector<std::string>& args) {
  CommandLine c;
  auto fail = [&](const std::string& m) {
    if (c.error.empty()) c.error = m;
    return c;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument and moves `i` past it, so the loop does not read it again as an
    // option. A word starting with "--" is not taken: "--scene --headless" fails for want of a
    // name, while "--seed -5" works because one dash is allowed.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    long long n = 0;
    if (a == "--help" || a == "-h") {
      // Parsing goes on after this, so a bad argument further along still sets `error`.
      c.help = true;
    } else if (a == "--list-scenes") {
      c.listScenes = true;
    } else if (a == "--headless") {
      c.headless = true;
    } else if (a == "--autoplay") {
      c.autoplay = true;
    } else if (a == "--report") {
      c.report = true;
    } else if (a == "--scene") {
      if (!value(v)) return fail("--scene needs a scene name");
      if (!validSceneName(v)) return fail("--scene: \"" + Log::printable(v) + "\" is not a scene name");
      c.scene = v;
    } else if (a == "--frames") {
      if (!value(v) || !toInt(v, 1, 100000000, n)) return fail("--frames needs a whole number of at least 1");
      c.frames = static_cast<int>(n);
    } else if (a == "--dt") {
      float f = 0;
      if (!value(v) || !toFloat(v, f) || f < kMinDt || f > kMaxDt)
        return fail("--dt needs a time step in seconds, from 0.000001 to 1");
      c.dt = f;
      c.dtGiven = true;
    } else if (a == "--seed") {
      // The 32-bit bounds are what keep the cast below from changing the value.
      if (!value(v) || !toInt(v, INT32_MIN, INT32_MAX, n)) return fail("--seed needs a whole number (32-bit)");
      c.seed = static_cast<int>(n);
    } else if (a == "--prefs") {
      if (!value(v) || v.empty()) return fail("--prefs needs a file path");
      c.prefs = v;
    } else if (a == "--screenshot") {
      if (!value(v) || v.empty()) return fail("--screenshot needs a PNG file path");
      c.screenshot = v;
    } else if (a == "--screenshot-frame") {
      if (!value(v) || !toInt(v, 1, 100000000, n))
        return fail("--screenshot-frame needs a frame number of at least 1");
      c.screenshotFrame = static_cast<int>(n);
    } else if (a == "--window") {
      if (!value(v)) return fail("--window needs a size WxH, such as 540x960");
      size_t x = v.find('x');
      long long w = 0, h = 0;
      // "540x960" splits at the first x into "540" and "960". With "540x960x2" the second part is
      // "960x2", which toInt refuses. Both sides are checked before either is stored.
      if (x == std::string::npos || !toInt(v.substr(0, x), 64, 8192, w) || !toInt(v.substr(x + 1), 64, 8192, h))
        return fail("--window needs a size WxH with each side 64 to 8192, such as 540x960");
      c.windowW = static_cast<int>(w);
      c.windowH = static_cast<int>(h);
    } else if (a == "--input") {
      if (!value(v) || v.empty()) return fail("--input needs a script file");
      c.input = v;
    } else if (a == "--record") {
      if (!value(v) || v.empty()) return fail("--record needs a file to write");
      c.record = v;
    } else if (a == "--read-level") {
      if (!value(v) || v.empty()) return fail("--read-level needs a level file");
      c.readLevel = v;
    } else if (a == "--quality") {
      if (!value(v) || (v != "low" && v != "high")) return fail("--quality needs low or high");
      c.quality = v;
    } else if (a == "--lang") {
      if (!value(v) || !Lang::isLanguage(v)) return fail("--lang needs en, zh-Hans or es");
      c.lang = v;
    } else if (a == "--assets") {
      if (!value(v) || v.empty()) return fail("--assets needs a folder");
      c.assets = v;
    } else {
      return fail("unknown argument \"" + Log::printable(a) + "\"");
    }
  }
  // Tested after the loop so that the two options may come in either order.
  if (c.screenshotFrame && c.screenshot.empty()) return fail("--screenshot-frame needs --screenshot PATH");
  return c;
}
