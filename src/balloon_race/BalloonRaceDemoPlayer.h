#pragma once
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
  // Distance along the lane to the next pit edge, wall or car, or a large value.
  float hazardAhead(const Runner& r, float range, bool& isWall) const;
  bool roadBelow(const Runner& r) const;
  bool stageAhead(const Runner& r, float range) const;

  bool m_down = false;
  int m_uiCooldown = 0;
  int m_panelFrames = 0;
  int m_lastMode = -100;
  float m_hazardZ = 0;  // where the hazard it leapt for begins
};
