#pragma once
#include <cstdint>

#include "core/LevelController.h"

class SceneObject;

// What of the level flow serves beyond a controller's own state (see
// LevelController): paying a win, its clip and the first screen's hint, for
// the controllers and the helpers beside them (the template's win button).
// The mode numbers of the shared flow come with it (LevelFlow::MODE_WON).
class LevelFlow : public LevelFlowModes {
 public:
  // A won level's coins and the stored "current_level" one up, stored
  // together at the moment of the win: a leave or a kill during the end wait
  // then neither loses the coins nor pays the level again.
  static void payWin(int32_t coins);

  // The win's clip, played once as a level is won: LevelController::stepFlow
  // plays it on the success screen; a game with its own win sequence calls playWin there.
  static constexpr const char* WIN_SOUND = "audio/win";
  static void playWin();

  // The first screen's hint for a new player: a toolkit hint ("prefabs/ui/
  // hint_hold" or "hint_drag", gone at the first touch) named FIRST_HINT
  // under the first screen's `panel`, shown only when the game's stored
  // level is 0. The screen's own hint card (SCREEN_HINT, if any) shows
  // whenever the toolkit hint does not, so never two hints at once.
  static constexpr const char* FIRST_HINT = "first_hint";
  static constexpr const char* SCREEN_HINT = "hint";
  static void showFirstHint(SceneObject* panel, int32_t level);
  // The same hint for a gesture that does nothing on the first screen (the
  // hold games): kept off it, the hint comes up once the panel has gone (play
  // has begun), moved under the panel's parent, for a player at level 0; it
  // goes at the first touch and does not come back.
  static void showFirstHintInPlay(SceneObject* panel, int32_t level);
  // Each frame while the panel can show: the card back once the hint is gone.
  static void followFirstHint(SceneObject* panel);
};
