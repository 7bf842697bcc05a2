#pragma once
#include <cstdint>

#include "core/LevelController.h"
#include "platform/base/Ref.h"

class CameraRig;
class SceneObject;
class Text;

// The template main controller: the shared level flow and nothing else.
// The level logic of a mini-game pays a win (LevelFlow::payWin) and sets
// MODE_WON, or sets MODE_LOST, and may set _waitTime first.
class XXXMain : public LevelController, public LevelFlowModes {
 public:

  // ---- Settings (content) ----
  Ref<SceneObject> world;
  Ref<Text> levelLabel;
  Ref<CameraRig> followCamera;  // the scene camera's driver (a FollowCamera)

  void initLevel();
  void updateUI() override;
  // 0: start-screen view; 1: play view; other values change nothing.
  void setCameraState(int32_t state);
  // "btn_play", "btn_restart" and "btn_next" ask for a level start.
  void onBtnClicked(SceneObject* btn) override;

  void start() override;
  void update() override;
  void report(Json& out) const override;

 protected:
  void startLevel() override { initLevel(); }
};
