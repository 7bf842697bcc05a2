#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class AstronautMan;
class FireElement;
class NoGravityRaceMain;
class SceneObject;

// The no-gravity race's demo player (--autoplay). It plays as a person does,
// with the pointer only: it taps the panels' buttons, and in play it watches
// the astronaut turn, presses to spray when the extinguisher points at a fire
// or when a push would set it drifting the right way, and releases to turn
// again. It looks at the scene (where things are and how they move) and
// plans a way round the walls on a coarse grid, but never calls the game.
class NoGravityDemoPlayer : public Component {
 public:
  // Spray reach from the torso, and how close the flames may come.
  static constexpr float SPRAY_RANGE = 5.0f;
  static constexpr float SAFE_DISTANCE = 3.0f;
  static constexpr float CRUISE_SPEED = 2.2f;
  static constexpr float CELL = 0.5f;
  static constexpr float kMaxPlanSpan = 256.0f;  // units; real courses are under 100
  static constexpr int PANEL_READ_FRAMES = 75;

  void update() override;

 private:
  enum class Hold { None, Spray, Thrust, Unjam };

  struct Grid {
    glm::vec2 origin{0.0f};
    int w = 0, h = 0;
    std::vector<uint8_t> wall;   // 1 where the turning astronaut does not fit
    std::vector<uint8_t> solid;  // 1 inside a wall
    bool valid() const { return w > 0 && h > 0; }
  };

  void tap(const char* path);
  void press();
  void release();
  void play(NoGravityRaceMain& main, AstronautMan& man);
  void buildGrid();
  // Picks the fire with the shortest way to a spot in spray reach and the
  // next point to drift to on that way.
  void replan(const std::vector<FireElement*>& burning, const glm::vec2& from);
  // Whether a body of about `radius` can drift straight from a to b past the walls.
  bool clearLine(const glm::vec2& a, const glm::vec2& b, float radius) const;
  static glm::vec2 firePoint(const FireElement& f);

  bool m_down = false;
  Hold m_hold = Hold::None;
  int m_holdFrames = 0;
  int m_stillFrames = 0;  // released frames without turning
  float m_lastUpAngle = 0;
  int m_uiCooldown = 0;
  Ref<SceneObject> m_canvas;  // kept by DemoMode::canvas
  int m_panelFrames = 0;  // how long the current panel has been up
  int m_replan = 0;
  Ref<AstronautMan> m_man;
  Ref<FireElement> m_target;
  glm::vec2 m_waypoint{0.0f};
  bool m_inReach = false;
  Grid m_grid;
};
