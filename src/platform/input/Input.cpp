/*
 * Pointer and key events pass through two stages. queue() filters pointer events by source as they
 * arrive; beginFrame() later applies the queue in order to the shared state that the getters read,
 * stopping early when a press or release must wait for the next frame. Down, up, back and home
 * last one frame, while held and the position persist.
 */
#include "platform/input/Input.h"

#include <deque>
#include <optional>

namespace {
struct State {
  bool down = false, held = false, up = false, back = false, home = false;
  // The source that holds the pointer among the queued events (none: nullopt).
  std::optional<long long> owner;
  glm::vec2 pos{0.0f};
  std::deque<Input::PointerEvent> queue;
  std::vector<Input::PointerEvent> applied;
  Input::TargetResolver resolver;
} g;
int g_w = 540, g_h = 960;
}  // namespace

bool Input::getMouseButtonDown(int b) { return b == 0 && g.down; }
bool Input::getMouseButton(int b) { return b == 0 && g.held; }
bool Input::getMouseButtonUp(int b) { return b == 0 && g.up; }
glm::vec3 Input::mousePosition() { return glm::vec3(g.pos, 0.0f); }
bool Input::backPressed() { return g.back; }
bool Input::homePressed() { return g.home; }

void Input::queue(Kind kind, glm::vec2 pos, long long source) {
  switch (kind) {
    case Kind::Down:
      if (g.owner && *g.owner != source) return;
      g.owner = source;
      break;
    case Kind::Move:
      if (g.owner && *g.owner != source) return;
      break;
    case Kind::Up:
      // With no owner this differs from every source too, so a stray release is dropped.
      if (g.owner != source) return;
      g.owner.reset();
      break;
    case Kind::Back:
    case Kind::Home: break;
  }
  g.queue.push_back({kind, pos});
}

void Input::setTargetResolver(TargetResolver r) { g.resolver = std::move(r); }
std::optional<glm::vec2> Input::resolveTarget(const std::string& path) {
  if (!g.resolver) return std::nullopt;
  return g.resolver(path);
}

void Input::beginFrame() {
  g.down = g.up = g.back = g.home = false;
  g.applied.clear();
  bool pressedNow = false;
  while (!g.queue.empty()) {
    PointerEvent e = g.queue.front();
    // Down, Up, Down queued together take three frames: press, release, press. Breaking rather
    // than skipping keeps everything behind the waiting event in order.
    if (e.kind == Kind::Up && pressedNow) break;
    if (e.kind == Kind::Down && (g.up || g.held)) {
      if (g.up) break;  // a new press after a release waits a frame too
    }
    g.queue.pop_front();
    g.applied.push_back(e);
    switch (e.kind) {
      case Kind::Down:
        g.pos = e.pos;
        // A second press while held only moves the pointer; down is not reported again.
        if (!g.held) {
          g.down = true;
          pressedNow = true;
        }
        g.held = true;
        break;
      case Kind::Move: g.pos = e.pos; break;
      case Kind::Up:
        g.pos = e.pos;
        if (g.held) g.up = true;
        g.held = false;
        break;
      case Kind::Back: g.back = true; break;
      case Kind::Home: g.home = true; break;
    }
  }
}

void Input::reset() {
  // The resolver outlives a reset; queued events, owner and button state do not.
  TargetResolver r = g.resolver;
  g = State{};
  g.resolver = r;
}

const std::vector<Input::PointerEvent>& Input::appliedThisFrame() { return g.applied; }

int Screen::width() { return g_w; }
int Screen::height() { return g_h; }
void Screen::setSize(int w, int h) {
  // A size of zero or less becomes one pixel.
  g_w = w > 0 ? w : 1;
  g_h = h > 0 ? h : 1;
}
