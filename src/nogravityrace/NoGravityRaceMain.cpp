#include "nogravityrace/NoGravityRaceMain.h"

#include <any>
#include <string>

#include "camera/FollowCamera.h"
#include "core/GlobalData.h"
#include "core/XXXMain.h"
#include "core/Utils.h"
#include "nogravityrace/AstronautMan.h"
#include "nogravityrace/FireElement.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"
#include "ui/XProgress.h"

REGISTER_COMPONENT(NoGravityRaceMain) {
  t.base<MainController>();
  t.field("world", &NoGravityRaceMain::world);
  t.field("levelLabel", &NoGravityRaceMain::levelLabel);
  t.field("followCamera", &NoGravityRaceMain::followCamera);
  t.field("astronaut", &NoGravityRaceMain::astronaut);
  t.field("redFrame", &NoGravityRaceMain::redFrame);
  t.field("progress", &NoGravityRaceMain::progress);
}

std::string NoGravityRaceMain::levelTemplatePath(int32_t level) {
  int32_t n = level % LEVEL_TEMPLATE_COUNT;
  if (n < 0) n += LEVEL_TEMPLATE_COUNT;  // a corrupt negative stored level still names a template
  return LEVEL_TEMPLATE_PREFIX + std::to_string(n);
}

void NoGravityRaceMain::awake() {
  // Buttons send "onBtnClicked" with themselves (Button::clickTarget).
  registerMessage("onBtnClicked", [this](const std::any& a) {
    if (auto* b = std::any_cast<SceneObject*>(&a)) onBtnClicked(*b);
  });
}

void NoGravityRaceMain::start() {
  // A player continues at the stored level.
  initLevel();
  updateUI();
  _ignoreInitLevelCount = 1;
  setCameraState(0);
  if (XProgress* p = progress.get()) p->setProgress(1, false);
  showRedFrame(false);
}

void NoGravityRaceMain::onDestroy() {
  // The astronaut's slow motion belongs to this scene; the next one starts at
  // normal speed.
  Time::setTimeScale(1);
}

void NoGravityRaceMain::showRedFrame(bool on) {
  if (SceneObject* f = redFrame.get()) f->setActive(on);
}

void NoGravityRaceMain::onBtnClicked(SceneObject* btn) {
  if (!btn) return;
  if (btn->name == "btn_play" || btn->name == "btn_restart" || btn->name == "btn_next") {
    _mode = MODE_LEVEL_START;
    Utils::playAudio("audio/click");
  }
}

void NoGravityRaceMain::initLevel() {
  --_ignoreInitLevelCount;
  if (_ignoreInitLevelCount >= 0) return;
  _level = GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, 0);

  SceneObject* w = world.get();
  SceneObject* parent = w ? w->findChild("level_parent") : nullptr;
  if (!parent) {
    Log::error("NoGravityRaceMain: no \"world\" with a child \"level_parent\"; no level is built");
  } else {
    // The old level goes at once, so nothing of it is found below.
    Utils::DestroyAllChildren(parent, true);
    std::string path = levelTemplatePath(_level);
    SceneObject* level = SceneObject::instantiate(path);
    if (!level) {
      Log::error("NoGravityRaceMain: the level template \"" + path + "\" could not be built");
    } else {
      level->setParent(parent, true);
      astronaut = level->getComponentInChildren<AstronautMan>();
      if (!astronaut) Log::error("NoGravityRaceMain: the level \"" + path + "\" has no AstronautMan");
    }
  }

  if (AstronautMan* man = astronaut.get()) {
    man->setManEnabled(true);
    FollowCamera* cam = followCamera.get();
    Rigidbody* root = man->rootBody.get();
    if (cam && root) {
      cam->setCameraTarget(root->gameObject());
      cam->resetCameraPositionByTarget();
    }
  }

  _fireElements.clear();
  if (w)
    for (FireElement* f : w->getComponentsInChildren<FireElement>()) _fireElements.emplace_back(f);
  showRedFrame(false);
  updateUI();
}

void NoGravityRaceMain::updateUI() { XXXMain::showLevelHud(gameObject(), levelLabel.get(), _level, _mode); }

void NoGravityRaceMain::setCameraState(int32_t state) {
  FollowCamera* cam = followCamera.get();
  if (!cam) return;
  if (state == 0) {
    cam->targetOffset = {0, 0, 0};
    cam->distanceUp = 4;
    cam->distanceAway = 20;
  } else if (state == 1) {
    cam->targetOffset = {0, 6, 0};
    cam->distanceUp = 5;
    cam->distanceAway = 5;
  }
}

float NoGravityRaceMain::getLifeFireCount() const {
  int n = 0;
  for (const auto& f : _fireElements)
    if (f && f->life > 0) ++n;
  return static_cast<float>(n);
}

void NoGravityRaceMain::update() {
  if (_waitTime > 0) {
    _waitTime -= Time::deltaTime();
    if (_waitTime <= 0) _waitTime = 0;
    return;
  }
  switch (_mode) {
    case MODE_LEVEL_START:
      initLevel();
      _mode = MODE_PLAYING;
      updateUI();
      break;
    case MODE_PLAYING: {
      float a = getLifeFireCount();
      AstronautMan* man = astronaut.get();
      showRedFrame(man && man->isHurting());
      // A level without fires is won at once; the bar may read empty then.
      float total = static_cast<float>(_fireElements.size());
      if (XProgress* p = progress.get()) p->setProgress(total > 0 ? a / total : 0.0f, false);
      if (man && man->life <= 0) {
        showRedFrame(false);
        _waitTime = 1;
        _mode = MODE_LOST;
        man->setManEnabled(false);
      }
      // Last, so a level finished in the frame the life runs out is won.
      if (a == 0) {
        showRedFrame(false);
        _waitTime = 1;
        _mode = MODE_WON;
      }
      break;
    }
    case MODE_WON:
      _mode = MODE_SUCCESS_SCREEN;
      updateUI();
      GlobalData::addValue(GlobalData::KEY_CURRENT_LEVEL, 1);
      break;
    case MODE_LOST:
      _mode = MODE_FAILED_SCREEN;
      updateUI();
      break;
    default:
      break;
  }
}

void NoGravityRaceMain::report(Json& out) const {
  out["_mode"] = _mode;
  out["_level"] = _level;
  out["_waitTime"] = _waitTime;
  out["fires"] = static_cast<int>(_fireElements.size());
  out["fires_burning"] = getLifeFireCount();
  if (const AstronautMan* man = astronaut.get()) out["astronaut_life"] = man->life;
}
