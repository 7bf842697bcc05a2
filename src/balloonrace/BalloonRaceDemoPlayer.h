#pragma once
#include <cstdint>
#include <vector>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class BalloonRaceMain;
class Runner;

// The balloon race's demo player (--autoplay). It plays as a person does,
// with the pointer only: it taps the panels' buttons, and in a race it looks
// down the player's lane: with balloons in hand it holds the screen a little
// before a pit, a barrier or parked cars, and lets go once road is below and
// the way ahead is clear; towards the end it flies as far over the finish
// stage as its balloons carry it.
class BalloonRaceDemoPlayer : public Component {
 public:
  static constexpr int PANEL_READ_FRAMES = 60;
  static constexpr float LOOK_STEP = 0.5f;

  // How far ahead it leaps before a wall it must clear, and before a pit.
  float leapBeforeWall = 5.5f;
  float leapBeforePit = 1.5f;
  // With road below, how much clear road ahead it wants before letting go.
  float clearAhead = 4.0f;

  void update() override;

 private:
  void tap(const char* path);
  void press();
  void release();
  void race(Runner& r);
  // What the lane is made of, looked at once per course (it does not move):
  // one cell every LOOK_STEP along z from PROFILE_START.
  enum class Ground : uint8_t { Road, Pit, Wall, Stage };
  static constexpr float PROFILE_START = -10.0f;
  static constexpr float PROFILE_LENGTH = 800.0f;  // the longest course with its extra stretches
  void lookAtCourse(const Runner& r);
  Ground groundAt(float z) const;
  // Distance along the lane to the next pit edge, wall or car, or a large value.
  float hazardAhead(float z, float range, bool& isWall) const;
  bool stageAhead(float z, float range) const;

  bool m_down = false;
  int m_uiCooldown = 0;
  Ref<SceneObject> m_canvas;  // kept by DemoMode::canvas
  int m_panelFrames = 0;
  int m_lastMode = -100;
  float m_hazardZ = 0;  // where the hazard it leapt for begins
  std::vector<Ground> m_lane;
  Ref<Runner> m_laneOf;
};
