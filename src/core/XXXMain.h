#pragma once
#include <cstdint>

#include "core/MainController.h"
#include "platform/base/Ref.h"

class CameraRig;
class SceneObject;
class Text;

// The template main controller: start screen → level → success or failure
// screen → next level, by the mode convention every controller follows
// (a positive mode is an order carried out once on the next frame without a
// pending wait; a negative mode is a resting state). The level logic of a
// mini-game sets MODE_WON / MODE_LOST and may set _waitTime first.
class XXXMain : public MainController {
 public:
  static constexpr int32_t MODE_START = 0;
  static constexpr int32_t MODE_LEVEL_START = 1;
  static constexpr int32_t MODE_PLAYING = 2;
  static constexpr int32_t MODE_WON = 3;
  static constexpr int32_t MODE_LOST = 4;
  static constexpr int32_t MODE_SUCCESS_SCREEN = -3;
  static constexpr int32_t MODE_FAILED_SCREEN = -4;

  // ---- Settings (content) ----
  Ref<SceneObject> world;
  Ref<Text> levelLabel;
  Ref<CameraRig> followCamera;  // the scene camera's driver (a FollowCamera)

  // ---- State ----
  int32_t _mode = MODE_START;
  int32_t _level = 0;
  int32_t _ignoreInitLevelCount = 0;
  float _waitTime = 0;  // seconds of game time during which no mode is handled

  void initLevel();
  void updateUI();
  // The HUD every level-flow controller shows: the coin label under
  // "coins/title", "Level N" and the panel of `mode` ("normal", "success",
  // "failed"; none while playing).
  static void showLevelHud(SceneObject* canvas, Text* levelLabel, int32_t level, int32_t mode);
  // 0: start-screen view; 1: play view; other values change nothing.
  void setCameraState(int32_t state);
  // "btn_play", "btn_restart" and "btn_next" ask for a level start.
  void onBtnClicked(SceneObject* btn);

  void awake() override;
  void start() override;
  void update() override;
  void report(Json& out) const override;
};
