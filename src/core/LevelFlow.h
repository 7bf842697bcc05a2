#pragma once
#include <cstdint>
#include <functional>

class SceneObject;
class Text;

// The level flow every main controller shares: start screen → level →
// success or failure screen → next level. A controller keeps its own `_mode`,
// `_level` and `_waitTime` (the content and the report read them) and hands
// them here each update:
//
//   void MyMain::update() {
//     if (LevelFlow::waiting(_waitTime)) return;
//     if (LevelFlow::step(_mode, [this] { initLevel(); }, [this] { updateUI(); })) return;
//     if (_mode == MODE_PLAYING) { ... payWin and MODE_WON, or MODE_LOST, maybe _waitTime ... }
//   }
//   void MyMain::updateUI() { LevelFlow::showHud(gameObject(), levelLabel.get(), _level, _mode); }
//
// Modes follow one convention: a positive mode is an order carried out once,
// on the next update without a pending wait; a negative one is a resting state.
// The mode values of the convention; a controller that follows the shared
// flow inherits them, so MyMain::MODE_WON is LevelFlow::MODE_WON.
struct LevelFlowModes {
  static constexpr int32_t MODE_START = 0;
  static constexpr int32_t MODE_LEVEL_START = 1;
  static constexpr int32_t MODE_PLAYING = 2;
  static constexpr int32_t MODE_WON = 3;
  static constexpr int32_t MODE_LOST = 4;
  static constexpr int32_t MODE_SUCCESS_SCREEN = -3;
  static constexpr int32_t MODE_FAILED_SCREEN = -4;
};

class LevelFlow : public LevelFlowModes {
 public:

  // Counts `waitTime` down by this frame's game time (stopping at 0); true
  // while a wait was pending, when the controller handles no mode this frame.
  static bool waiting(float& waitTime);

  // Carries out the shared orders: MODE_LEVEL_START → startLevel(), playing;
  // MODE_WON → success screen (the level was paid by payWin);
  // MODE_LOST → failure screen. Each refreshes the HUD after the change.
  // True when it handled `mode`; any other mode is the controller's.
  static bool step(int32_t& mode, const std::function<void()>& startLevel, const std::function<void()>& refreshHud);

  // A won level's coins and the stored "current_level" one up, stored
  // together at the moment of the win: a leave or a kill during the end wait
  // then neither loses the coins nor pays the level again.
  static void payWin(int32_t coins);

  // The win's clip, played once as a level is won: step plays it on the
  // success screen; a game with its own win sequence calls playWin there.
  static constexpr const char* WIN_SOUND = "audio/win";
  static void playWin();

  // The HUD: the coin label under "coins/title" of `canvas`, "Level N" (N =
  // level + 1) on `levelLabel`, and only the panel of `mode` active ("normal"
  // on the start screen, "success", "failed"; none while playing).
  static void showHud(SceneObject* canvas, Text* levelLabel, int32_t level, int32_t mode);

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
