#pragma once
#include <cstdint>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class SetButtons;
class XProgress;
class XXXMain;

// Scene helper of the "template" scene, not part of the controller: its
// play mode has nothing to win, so the buttons "btn_win" / "btn_lose" end
// the level by hand (with the feedback a mini-game would give), and it owns
// the settings panel (pause while open during play, restart). Sits next to
// XXXMain on the canvas, so it also hears every panel button and clicks.
class TemplateFlowButtons : public Component {
 public:
  Ref<XXXMain> main;           // the XXXMain on this object when not set
  Ref<SceneObject> playPanel;  // the Win / Lose buttons: shown only while playing
  Ref<SceneObject> hud;        // shown from play until the level's result screen
  Ref<SetButtons> setButtons;
  Ref<XProgress> progress;
  Ref<SceneObject> coinTarget;  // where won coins fly to
  Ref<SceneObject> pausedLabel;  // shown while the settings panel pauses play
  int32_t winCoins = 5;
  float winWait = 1.2f;   // seconds before the success screen
  // Seconds the "Level Completed!" stamp stays after popping in: it must be
  // gone before the success card (after winWait) shows its title.
  float stampStay = 0.7f;
  float loseWait = 0.8f;  // seconds before the failure screen

  void onBtnClicked(SceneObject* btn);
  void onSettingsButton(const std::string& name);

  void awake() override;
  void start() override;
  void lateUpdate() override;

 private:
  void setPaused(bool paused);
  void win(SceneObject* btn);
  void lose();
  int32_t m_lastMode = -1000;
};
