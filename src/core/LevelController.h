#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/MainController.h"
#include "platform/scene/Routine.h"

class SceneObject;
class Text;

// The numbers a game's modes have for the orders every level goes through.
// A game keeps its own numbers (the report, content and tests read them);
// the base only reads them from here.
struct LevelModes {
  int32_t start;          // the start screen (its panel is "normal")
  int32_t levelStart;     // order: set up and start a level
  int32_t playing;
  int32_t won;            // order: the success screen (the win is paid already)
  int32_t lost;           // order: the failure screen
  int32_t successScreen;  // panel "success"
  int32_t failedScreen;   // panel "failed"
};

// The numbers of the shared flow. A positive mode is an order carried out
// once, on the next update without a pending wait; a negative one is a
// resting state. The template level and the two races use these.
struct LevelFlowModes {
  static constexpr int32_t MODE_START = 0;
  static constexpr int32_t MODE_LEVEL_START = 1;
  static constexpr int32_t MODE_PLAYING = 2;
  static constexpr int32_t MODE_WON = 3;
  static constexpr int32_t MODE_LOST = 4;
  static constexpr int32_t MODE_SUCCESS_SCREEN = -3;
  static constexpr int32_t MODE_FAILED_SCREEN = -4;
  static constexpr LevelModes MODES{MODE_START, MODE_LEVEL_START, MODE_PLAYING, MODE_WON,
                                    MODE_LOST, MODE_SUCCESS_SCREEN, MODE_FAILED_SCREEN};
};

// Base of a level's main controller: start screen → level → success or
// failure screen → next level. It owns the flow's state, the pause, the
// buttons' clicks and the delayed calls of the level being played; a game
// builds and plays its levels in the hooks. A game whose orders differ
// (the Balloon Gun's stages, the truck's drive-in) runs its own switch and
// uses the parts that fit: waiting(), the pause, the level calls.
//
//   void MyMain::update() {
//     if (waiting()) return;
//     if (stepFlow()) return;   // startLevel() on a level start, updateUI() on a change
//     if (_mode == MODE_PLAYING) { ... payWin and MODE_WON, or MODE_LOST, maybe _waitTime ... }
//   }
class LevelController : public MainController {
 public:
  explicit LevelController(const LevelModes& modes = LevelFlowModes::MODES);

  // ---- State, named as content and the report read it ----
  int32_t _mode;
  int32_t _level = 0;     // zero-based
  float _waitTime = 0;    // seconds of game time in which no mode is handled
  // Level set-ups still to skip (beginSetUp): the start screen has built the
  // level the first Play starts.
  int32_t _ignoreInitLevelCount = 0;

  const LevelModes& modes() const { return m_modes; }

  // A click of a button ("onBtnClicked" with the button, Button::clickTarget).
  virtual void onBtnClicked(SceneObject* btn) { (void)btn; }
  // The HUD after a change of mode or level.
  virtual void updateUI() {}

  // Stops game time; resuming gives back the time scale the pause found
  // (a game may be in slow motion). onPauseChanged follows each change.
  void setPaused(bool paused);
  bool paused() const { return m_paused; }

  // A delayed step of the level being played, in game time: dropped by the
  // next level set-up or restart (cancelLevelCalls).
  void runLevelDelay(std::function<void()> action, float delay);
  void cancelLevelCalls();

  // prefix + level mod count; a corrupt negative stored level still names one.
  static std::string levelTemplatePath(const char* prefix, int32_t count, int32_t level);

  // The time scale is the scene's: whatever pause or slow motion is on, the
  // next scene starts at 1.
  void onDestroy() override;

 protected:
  // Counts _waitTime down by this frame's game time (stopping at 0); true
  // while a wait was pending, when no mode is handled this frame.
  bool waiting();
  // Carries out the shared orders: level start → startLevel(), playing;
  // won → success screen and the win's clip; lost → failure screen. Each
  // calls updateUI() after the change. True when it handled the mode.
  bool stepFlow();
  virtual void startLevel() {}
  virtual void onPauseChanged(bool paused) { (void)paused; }

  // The start of a level's set-up: false for a set-up to skip (the count
  // above); otherwise the last try's level calls are cancelled and _level
  // is levelToSetUp() (the stored level).
  bool beginSetUp();
  virtual int32_t levelToSetUp();
  // A restart of the level in play: its level calls dropped, the pause
  // lifted and a level start ordered.
  void restartLevel();

  // The shared HUD: the coins under "coins/title", "Level N" on
  // `levelLabel` and showPanels().
  void showHud(Text* levelLabel);
  // Only the panel of the mode active: "normal" on the start screen,
  // "success", "failed"; none otherwise.
  void showPanels();

 private:
  LevelModes m_modes;
  bool m_paused = false;
  float m_scaleBeforePause = 1;
  std::vector<RoutineHandle> m_levelCalls;
};
