/*
 * Reads a text script of timed input, plays it back frame by frame, and writes the same format
 * from live input. parse sorts events into m_steps and time steps into m_dts; during the run dtFor
 * gives a frame's step and feed queues its events. InputRecorder goes the other way, turning each
 * frame's applied events into lines parse can read. Both sides depend on the frame number leading
 * every line but "seed", so a change to the format has to be made in both.
 */
#include "app/InputScript.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <fstream>
#include <sstream>

#include "app/BoundedFile.h"
#include "app/CommandLine.h"
#include "platform/base/Log.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/InputField.h"

namespace {
// Writes `out` even when it fails, so callers use the value only after a true result. Too large a
// number becomes infinity, which isfinite refuses.
bool num(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return *end == 0 && std::isfinite(out);
}
// A whole number in [lo, hi], checked before any conversion.
bool whole(const std::string& s, double lo, double hi, int& out) {
  // The range test comes before the cast because converting a double that does not fit an int is
  // undefined. "1e3" passes as 1000, while "2.5" fails the floor test.
  double d = 0;
  if (!num(s, d) || d < lo || d > hi || d != std::floor(d)) return false;
  out = static_cast<int>(d);
  return true;
}
// A screen coordinate that a float holds.
bool coord(const std::string& s, float& out) {
  double d = 0;
  if (!num(s, d) || std::fabs(d) > 1e7) return false;
  out = static_cast<float>(d);
  return true;
}
// The event's name as a literal the step can keep; empty for an unknown one.
std::string_view eventKind(const std::string& w) {
  // Returns the literal and not a view of `w`, whose string is gone once its line has been parsed.
  for (std::string_view k : {"down", "move", "up", "tap", "back", "text", "key"})
    if (w == k) return k;
  return {};
}
// A world object's position projected by the main camera, when in front of it.
std::optional<glm::vec2> worldTarget(const std::string& path) {
  SceneObject* o = SceneObject::find(path);
  Camera* cam = Camera::main();
  if (!o || !cam) return std::nullopt;
  glm::vec3 p = cam->worldToScreenPoint(o->transform().position());
  // A point behind the camera can still project to an x and y, so the depth has to be tested.
  if (p.z <= 0) return std::nullopt;
  return glm::vec2(p.x, p.y);
}
}  // namespace

// Adds to whatever steps are already held. On failure the earlier lines' events stay in m_steps,
// unsorted, so the script should not be played.
bool InputScript::parse(const std::string& text, std::string& error) {
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    // Everything from "#" on is dropped before the words are split, so typed text and object paths
    // cannot contain one.
    size_t hash = raw.find('#');
    std::string line = hash == std::string::npos ? raw : raw.substr(0, hash);
    std::istringstream ls(line);
    std::vector<std::string> w;
    for (std::string t; ls >> t;) w.push_back(t);
    if (w.empty()) continue;
    auto bad = [&](const std::string& why) {
      error = "line " + std::to_string(lineNo) + ": " + why + " (\"" + Log::printable(raw) + "\")";
      return false;
    };
    double b = 0;
    if (w[0] == "seed") {
      int seed = 0;
      // A double holds every 32-bit integer exactly, so going through whole() loses nothing. If
      // several seed lines are given, the last one counts.
      if (w.size() != 2 || !whole(w[1], std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), seed))
        return bad("expected \"seed N\" with a whole N that fits in 32 bits");
      m_seed = seed;
      continue;
    }
    int frame = 0;
    if (!whole(w[0], 1, 1e8, frame)) return bad("a line starts with a frame number from 1 to 100000000");
    if (w.size() < 2) return bad("expected an event after the frame number");
    if (w[1] == "dt") {
      // The range --dt takes: a step of 1e-45 s would stop game time.
      if (w.size() != 3 || !num(w[2], b) || b < CommandLine::kMinDt || b > CommandLine::kMaxDt)
        return bad("expected \"N dt SECONDS\" with SECONDS from 0.000001 to 1");
      // Keyed by frame, so a second "dt" line for the same frame replaces the first.
      m_dts[frame] = static_cast<float>(b);
      continue;
    }
    const std::string_view kind = eventKind(w[1]);
    if (kind == "back") {
      if (w.size() != 2) return bad("\"back\" takes nothing more");
      m_steps.push_back({frame, kind, {}, {}, lineNo, {}});
      continue;
    }
    if (kind == "text") {
      // The rest of the line after one space, as typed (no comment in it).
      size_t at = line.find("text");
      // Only the frame number stands before the keyword, so the first "text" found is the keyword
      // itself. For "12 text  hi" one space is erased and the other is kept, giving " hi".
      std::string typed = line.substr(at + 4);
      if (!typed.empty()) typed.erase(0, 1);
      while (!typed.empty() && (typed.back() == ' ' || typed.back() == '\t' || typed.back() == '\r')) typed.pop_back();
      if (typed.empty()) return bad("expected \"N text WORDS\"");
      m_steps.push_back({frame, kind, {}, {}, lineNo, typed});
      continue;
    }
    if (kind == "key") {
      if (w.size() != 3 || (w[2] != "enter" && w[2] != "backspace")) return bad("expected \"N key enter|backspace\"");
      m_steps.push_back({frame, kind, {}, {}, lineNo, w[2]});
      continue;
    }
    if (kind != "down" && kind != "move" && kind != "up" && kind != "tap")
      return bad("unknown event \"" + Log::printable(w[1]) + "\" (down, move, up, tap, back, text, key, dt)");
    // The word count decides how the place is given: four words mean a point, three an object
    // path. A path with a space in it would therefore be split and misread.
    Step s{frame, kind, {}, {}, lineNo, {}};
    if (w.size() == 4) {
      float x = 0, y = 0;
      if (!coord(w[2], x) || !coord(w[3], y)) return bad("expected a screen point X Y");
      s.point = glm::vec2(x, y);
    } else if (w.size() == 3) {
      s.target = w[2];
    } else {
      return bad("expected a screen point X Y or an object path");
    }
    m_steps.push_back(s);
  }
  // Frame order (a file may list frames out of order); lines keep theirs.
  std::stable_sort(m_steps.begin(), m_steps.end(), [](const Step& a, const Step& b) { return a.frame < b.frame; });
  return true;
}

bool InputScript::load(const std::string& file, std::string& error) {
  std::string text, why;
  if (!BoundedFile::read(file, kMaxFileBytes, text, why)) {
    error = "cannot read input script \"" + Log::printable(file) + "\": " + why;
    return false;
  }
  std::string e;
  if (!parse(text, e)) {
    error = "input script \"" + Log::printable(file) + "\" " + e;
    return false;
  }
  return true;
}

// A time step holds from its frame until the next "dt" line. With "10 dt 0.02" and "30 dt 0.05",
// frame 9 gets nothing, frames 10 to 29 get 0.02 and later ones 0.05.
std::optional<float> InputScript::dtFor(int frame) const {
  auto it = m_dts.upper_bound(frame);
  if (it == m_dts.begin()) return std::nullopt;
  return std::prev(it)->second;
}

int InputScript::lastFrame() const {
  int f = 0;
  // A tap's release lands one frame after its press, so a tap at frame 20 needs the run to reach
  // 21.
  for (auto& s : m_steps) f = std::max(f, s.kind == "tap" ? s.frame + 1 : s.frame);
  if (!m_dts.empty()) f = std::max(f, m_dts.rbegin()->first);
  return f;
}

// Queues the events of exactly this frame, so a frame number the caller skips loses its events.
// With steps at 3, 5, 5 and 9, feed(5) starts at the first 5 and stops at the 9.
void InputScript::feed(int frame) const {
  auto from = std::lower_bound(m_steps.begin(), m_steps.end(), frame, [](const Step& s, int f) { return s.frame < f; });
  for (auto it = from; it != m_steps.end() && it->frame == frame; ++it) {
    const Step& s = *it;
    if (s.kind == "back") {
      Input::queueBack();
      continue;
    }
    // Keys go to the field focused now, as the window's keyboard does.
    if (s.kind == "text") {
      InputField::typeText(s.text);
      continue;
    }
    if (s.kind == "key") {
      InputField::pressKey(s.text == "enter" ? InputField::Key::Enter : InputField::Key::Backspace);
      continue;
    }
    glm::vec2 p = s.point;
    if (!s.target.empty()) {
      // Paths are resolved now and not in parse, so the event lands where the object is on this
      // frame. A target that cannot be found drops this one event; a later "up" is still queued.
      auto r = Input::resolveTarget(s.target);
      if (!r) r = worldTarget(s.target);
      if (!r) {
        Log::warning("input script line " + std::to_string(s.line) + ": \"" + Log::printable(s.target) +
                     "\" is not on screen at frame " + std::to_string(frame) + "; event skipped");
        continue;
      }
      p = *r;
    }
    if (s.kind == "down") Input::queueDown(p);
    if (s.kind == "move") Input::queueMove(p);
    if (s.kind == "up") Input::queueUp(p);
    if (s.kind == "tap") {
      // Input holds the release back one frame, so the tap is seen.
      Input::queueDown(p);
      Input::queueUp(p);
    }
  }
}

bool InputRecorder::open(const std::string& file, std::optional<int> seed, std::string& err) {
  // Asked before fopen, which would block on a FIFO that has no reader.
  if (!BoundedFile::mayWrite(file, err)) return false;
  m_out = std::fopen(file.c_str(), "w");
  if (!m_out) {
    err = std::strerror(errno);
    return false;
  }
  // A failed write does not make open fail; it is kept in m_failed and told by close. The leading
  // "#" makes parse skip this line.
  m_failed = std::fprintf(m_out, "# quartet pointer script\n") < 0;
  if (seed && std::fprintf(m_out, "seed %d\n", *seed) < 0) m_failed = true;
  return true;
}

void InputRecorder::frame(int frame, float dt) {
  if (!m_out) return;
  // Written only on a change, since dtFor carries a step forward. Nine significant digits bring a
  // float back exactly: 1/60 is written as 0.0166666675 and reads back as the same value.
  if (dt != m_lastDt) {
    if (std::fprintf(m_out, "%d dt %.9g\n", frame, dt) < 0) m_failed = true;
    m_lastDt = dt;
  }
  for (auto& e : Input::appliedThisFrame()) {
    if (e.kind == Input::Kind::Home) continue;  // follows from a recorded tap on the home button
    const char* k = e.kind == Input::Kind::Down ? "down"
                    : e.kind == Input::Kind::Move ? "move"
                    : e.kind == Input::Kind::Up   ? "up"
                                                  : "back";
    const int n = e.kind == Input::Kind::Back ? std::fprintf(m_out, "%d back\n", frame)
                                              : std::fprintf(m_out, "%d %s %.9g %.9g\n", frame, k, e.pos.x, e.pos.y);
    if (n < 0) m_failed = true;
  }
}

// Returns whether everything was written. A second call finds no open file and repeats the first
// result.
bool InputRecorder::close() {
  if (!m_out) return !m_failed;
  // Buffered writes fail only at the flush: fclose says whether they landed.
  if (std::fflush(m_out) != 0 || std::ferror(m_out)) m_failed = true;
  // Comes last because the stream may not be touched after fclose, even when that fails.
  if (std::fclose(m_out) != 0) m_failed = true;
  m_out = nullptr;
  return !m_failed;
}
