#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

// The primary pointer (left mouse button or first touch) and the back key.
// Events are queued by the window, a test or a demo player and applied at the
// start of the next frame, so each frame sees one consistent state.
// Each pointer event names its source (mouse, or a finger's id): the pointer
// follows the source that pressed first until it lifts, and every other
// source's presses, moves and releases in the meantime are dropped, so a
// second finger never ends (or restarts) a hold.
class Input {
 public:
  // Back: the back key. Home: the player asked for the way home (the
  // settings panel's home button), which always offers to leave the level.
  enum class Kind { Down, Move, Up, Back, Home };
  struct PointerEvent {
    Kind kind;
    glm::vec2 pos;
  };
  static constexpr long long kMouse = -1;  // the source of mouse (and test) events

  // Button 0 is the primary pointer; other buttons never report.
  static bool getMouseButtonDown(int button);
  static bool getMouseButton(int button);
  static bool getMouseButtonUp(int button);
  static glm::vec3 mousePosition();
  static bool backPressed();
  static bool homePressed();

  static void queue(Kind kind, glm::vec2 pos = {}, long long source = kMouse);
  static void queueDown(glm::vec2 p) { queue(Kind::Down, p); }
  static void queueMove(glm::vec2 p) { queue(Kind::Move, p); }
  static void queueUp(glm::vec2 p) { queue(Kind::Up, p); }
  static void queueBack() { queue(Kind::Back); }
  static void queueHome() { queue(Kind::Home); }

  // Resolves a named object ("Canvas/normal/btn_play") to a screen point; set
  // by the UI layer. Null or unresolved means the target is not on screen.
  using TargetResolver = std::function<std::optional<glm::vec2>(const std::string&)>;
  static void setTargetResolver(TargetResolver r);
  static std::optional<glm::vec2> resolveTarget(const std::string& path);

  // Engine side: applies queued events. A press and its release never land in
  // the same frame: the release waits for the next one, so taps are seen.
  static void beginFrame();
  static void reset();
  // Events applied in the frame just begun (for recording).
  static const std::vector<PointerEvent>& appliedThisFrame();
};

// The screen (window or virtual headless screen) in pixels, origin bottom left.
class Screen {
 public:
  static int width();
  static int height();
  static void setSize(int w, int h);
};
