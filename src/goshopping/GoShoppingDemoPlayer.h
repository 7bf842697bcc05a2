#pragma once
#include <cstdint>

#include <glm/glm.hpp>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class GoShoppingMain;
class House;
class Projectile;

// The garbage truck's demo player (--autoplay). It plays with the pointer
// only, as a person would: on the ready screen it buys the upgrades whose
// price shows it can afford them (the buttons, by name), then drags to lay
// the launcher's arc onto a house that still stands, releases, watches the
// volley and aims again once enough of the crew is back on the truck. It
// taps "next" and "retry" on the result panels.
class GoShoppingDemoPlayer : public Component {
 public:
  static constexpr int PANEL_READ_FRAMES = 45;
  static constexpr int DRAG_FRAMES = 12;
  static constexpr int VOLLEY = 2;  // workers sent at one wall

  void update() override;

 private:
  enum class Phase { Idle, Dragging, Watching, Holding };

  bool tap(const char* path);
  bool buyUpgrade(GoShoppingMain& main);
  void play(GoShoppingMain& main);
  House* chooseHouse(GoShoppingMain& main, glm::vec3& aim) const;
  // The drag (canvas units) that lays the arc onto `aim`.
  glm::vec2 planDrag(const Projectile& launcher, const glm::vec3& aim) const;
  float canvasScale() const;

  Phase m_phase = Phase::Idle;
  int m_frames = 0;       // in the current phase
  int m_panelFrames = 0;  // how long the current screen has been up
  int m_uiCooldown = 0;
  Ref<SceneObject> m_canvas;  // kept by DemoMode::canvas
  int m_lastMode = 0;
  int m_volleys = 0;
  int m_outAtRelease = 0;
  glm::vec2 m_pressAt{0.0f};
  glm::vec2 m_drag{0.0f};
};
