#include "core/XXXMain.h"

#include "core/CameraRig.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"

REGISTER_COMPONENT(XXXMain) {
  t.base<MainController>();
  t.field("world", &XXXMain::world);
  t.field("levelLabel", &XXXMain::levelLabel);
  t.field("followCamera", &XXXMain::followCamera);
}

void XXXMain::start() {
  // The scene resumes at the level the player reached (the store keeps it
  // per mini-game), on the start screen. The skip count is still below 0
  // here, so initLevel reads it.
  initLevel();
  updateUI();
  // The first level start after the start screen need not read the level again.
  _ignoreInitLevelCount = 1;
  setCameraState(0);
}

void XXXMain::initLevel() {
  if (!beginSetUp()) return;
  updateUI();
}

void XXXMain::updateUI() { showHud(levelLabel.get()); }

void XXXMain::setCameraState(int32_t state) {
  CameraRig* cam = followCamera.get();
  if (!cam) return;
  if (state == 0)
    cam->setFraming({0, 0, 0}, 4, 9);
  else if (state == 1)
    cam->setFraming({0, 6, 0}, 5, 5);
}

void XXXMain::onBtnClicked(SceneObject* btn) {
  if (!btn) return;
  if (btn->name == "btn_play" || btn->name == "btn_restart" || btn->name == "btn_next") restartLevel();
}

void XXXMain::update() {
  if (waiting()) return;
  stepFlow();
}

void XXXMain::report(Json& out) const {
  out["_mode"] = _mode;
  out["_level"] = _level;
  out["_waitTime"] = _waitTime;
  out["_ignoreInitLevelCount"] = _ignoreInitLevelCount;
}
