/*
 * Runs one race level from build to result. initLevel builds the template and fills the state the
 * rest reads: the wall box, the fire list, the astronaut and its starting life. Each frame, update
 * moves the camera, sets the fire sound and, in play, turns the fire count and the astronaut's
 * life into the two bars and into a win or a loss. A mode set at the end of update is noticed by
 * the mode comparison of a later frame. followCourse has no effect until setCameraState(0) has
 * turned framing on.
 */
#include "nogravityrace/NoGravityRaceMain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "camera/FollowCamera.h"
#include "core/GlobalData.h"
#include "core/LevelFlow.h"
#include "core/Utils.h"
#include "nogravityrace/AstronautMan.h"
#include "nogravityrace/FireElement.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"
#include "ui/SetButtons.h"
#include "ui/XProgress.h"

REGISTER_COMPONENT(NoGravityRaceMain) {
  t.base<MainController>();
  t.field("world", &NoGravityRaceMain::world);
  t.field("levelLabel", &NoGravityRaceMain::levelLabel);
  t.field("followCamera", &NoGravityRaceMain::followCamera);
  t.field("astronaut", &NoGravityRaceMain::astronaut);
  t.field("redFrame", &NoGravityRaceMain::redFrame);
  t.field("progress", &NoGravityRaceMain::progress);
  t.field("lifeBar", &NoGravityRaceMain::lifeBar);
  t.field("setButtons", &NoGravityRaceMain::setButtons);
  t.field("coinTarget", &NoGravityRaceMain::coinTarget);
  t.field("rewardLabel", &NoGravityRaceMain::rewardLabel);
  t.field("winCoinsBase", &NoGravityRaceMain::winCoinsBase);
  t.field("winCoinsPerLevel", &NoGravityRaceMain::winCoinsPerLevel);
  t.field("hudTop", &NoGravityRaceMain::hudTop);
  t.field("hudBottom", &NoGravityRaceMain::hudBottom);
  t.field("courseMargin", &NoGravityRaceMain::courseMargin);
  t.field("fireSound", &NoGravityRaceMain::fireSound);
  t.field("fireSoundRange", &NoGravityRaceMain::fireSoundRange);
}

// Integer division counts the finished rounds of templates: level 17 gives 17 / 8 = 2 and a factor
// of 2.0. The clamp holds the factor between 1.0 and 2.5, also for a negative level.
float NoGravityRaceMain::fireLifeScale(int32_t level) {
  const int32_t loops = std::clamp(level / LEVEL_TEMPLATE_COUNT, 0, MAX_FIRE_LOOPS);
  return 1.0f + FIRE_LIFE_PER_LOOP * static_cast<float>(loops);
}

void NoGravityRaceMain::start() {
  // A player continues at the stored level.
  initLevel();
  updateUI();
  _ignoreInitLevelCount = 1;
  // initLevel ran while _framing was still false, so its own followCourse did nothing. State 0
  // turns framing on, and the immediate call after it puts the camera in place at once.
  setCameraState(0);
  followCourse(true);
  if (XProgress* p = progress.get()) p->setProgress(1, false);
  showRedFrame(false);
  LevelFlow::showFirstHintInPlay(gameObject()->findChild("normal"), _level);
  if (SetButtons* s = setButtons.get()) {
    Ref<NoGravityRaceMain> self(this);
    s->setCallback([self](const std::string& name) {
      if (NoGravityRaceMain* m = self.get()) m->onSettingsButton(name);
    });
  }
}

// With the default settings level 0 pays 10 and level 3 pays 10 + 5 * 3 = 25. A negative level
// counts as 0.
int32_t NoGravityRaceMain::winCoins(int32_t level) const {
  // In 64 bits: content may set coins per level that a high level overflows.
  const int64_t c = static_cast<int64_t>(winCoinsBase) + static_cast<int64_t>(winCoinsPerLevel) * std::max(0, level);
  return static_cast<int32_t>(std::clamp<int64_t>(c, 0, std::numeric_limits<int32_t>::max()));
}

// The mode is tested because update calls setPaused(false) on leaving play, and that must not wake
// an astronaut already disabled by a loss.
void NoGravityRaceMain::onPauseChanged(bool paused) {
  // A paused astronaut neither sprays nor answers the pointer.
  if (AstronautMan* man = astronaut.get()) man->setManEnabled(!paused && _mode != MODE_LOST && _mode != MODE_FAILED_SCREEN);
}

void NoGravityRaceMain::onSettingsButton(const std::string& name) {
  Utils::playAudio("audio/click");
  SetButtons* s = setButtons.get();
  if (name == "btn_set") {
    // The gear pauses play while the panel is open.
    if (s && _mode == MODE_PLAYING) setPaused(s->_isSetButtonShown);
  } else if (name == "btn_restart") {
    if (s) onBtnClicked(s->gameObject()->findChild("btn_restart"));
  }
}

// Without "walls", or without renderers under it, _hasCourse stays false and the camera keeps the
// plain distances of setCameraState.
void NoGravityRaceMain::findCourse(SceneObject* level) {
  _hasCourse = false;
  SceneObject* walls = level ? level->findChild("walls") : nullptr;
  if (!walls) return;
  for (MeshRenderer* r : walls->getComponentsInChildren<MeshRenderer>()) {
    Bounds b = r->bounds();
    // The first box replaces _course; merging it would keep the previous level's walls inside the
    // box.
    if (_hasCourse) _course.encapsulate(b);
    else _course = b;
    _hasCourse = true;
  }
}

// The larger of two distances wins. Take a course 10 wide and 40 high, a margin of 0.8, a 50
// degree view and a free share of 0.7. At 9:16 the width of 11.6 needs about 22.1 and the height
// rule about 17.8, so the width decides. At 16:9 the width needs only about 7.0, so the height
// rule decides.
void NoGravityRaceMain::courseView(float focusY, glm::vec3& lookAt, float& distance) const {
  const FollowCamera* fc = followCamera.get();
  const Camera* cam = fc ? fc->getComponent<Camera>() : nullptr;
  const float vfov = glm::radians(cam ? cam->fieldOfView : 50.0f);
  const float aspect = cam ? cam->aspect() : 9.0f / 16.0f;
  const float tanHalf = std::tan(vfov / 2);
  // Screen shares of the HUD bands (the canvas scales with the screen's height).
  const float scale = Utils::getCanvasScale();
  const float h = static_cast<float>(std::max(1, Screen::height()));
  // Each band is held to 0.45 of the screen, which leaves freeShare at about 0.1 or more for the
  // division below.
  const float top = std::clamp(hudTop * scale / h, 0.0f, 0.45f);
  const float bottom = std::clamp(hudBottom * scale / h, 0.0f, 0.45f);
  const float freeShare = 1 - top - bottom;

  const float width = _course.size().x + 2 * courseMargin;
  const float courseHeight = _course.size().y + 2 * courseMargin;
  // The whole width; and on a wide screen at least as much of the shaft's
  // height as it is wide, so a landscape window does not peer at a strip.
  const float minFreeHeight = std::min(courseHeight, width);
  distance = std::max(width / 2 / (tanHalf * aspect), minFreeHeight / freeShare / 2 / tanHalf);
  const float viewHeight = 2 * distance * tanHalf;
  const float freeHeight = viewHeight * freeShare;
  float y = _course.center.y;
  // Sliding needs a course taller than the free area; otherwise lo would exceed hi, which
  // std::clamp does not allow, and y stays at the centre. For walls from 0 to 40, a margin of 0.8
  // and a free height of 14.4, y runs from 6.4 to 33.6.
  if (courseHeight > freeHeight) {
    const float lo = _course.min().y - courseMargin + freeHeight / 2;
    const float hi = _course.max().y + courseMargin - freeHeight / 2;
    y = std::clamp(focusY, lo, hi);
  }
  // y is to sit in the middle of the play area, which is off the screen's
  // middle when the bands differ.
  const float freeMiddle = bottom + freeShare / 2;
  // With bottom 0.1 and top 0.2 the free middle lies at 0.45 of the screen, so the camera looks
  // 0.05 of the view height above y.
  lookAt = glm::vec3(_course.center.x, y + (0.5f - freeMiddle) * viewHeight, _course.center.z);
}

void NoGravityRaceMain::followCourse(bool immediate) {
  FollowCamera* cam = followCamera.get();
  if (!cam || !_framing || !_hasCourse) return;
  AstronautMan* man = astronaut.get();
  Rigidbody* root = man ? man->rootBody.get() : nullptr;
  // Without an astronaut body the middle of the course is shown.
  const float focusY = root ? root->transform().position().y : _course.center.y;
  glm::vec3 lookAt;
  float distance = 0;
  courseView(focusY, lookAt, distance);
  cam->distanceAway = distance;
  cam->distanceUp = 0;
  cam->setFixedTargetPosition(lookAt, immediate);
  if (immediate) cam->resetCameraPositionByTarget();
}

void NoGravityRaceMain::showRedFrame(bool on) {
  if (SceneObject* f = redFrame.get()) f->setActive(on);
}

void NoGravityRaceMain::onBtnClicked(SceneObject* btn) {
  if (!btn) return;
  if (btn->name == "btn_play" || btn->name == "btn_restart" || btn->name == "btn_next") {
    restartLevel();
    Utils::playAudio("audio/click");
  }
}

// When beginSetUp returns false the level in place is left untouched. Missing content is logged
// and set-up goes on, so the steps below test each Ref before using it.
void NoGravityRaceMain::initLevel() {
  if (!beginSetUp()) return;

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
      // Attached before the fires are collected, because that search starts at world.
      level->setParent(parent, true);
      findCourse(level);
      astronaut = level->getComponentInChildren<AstronautMan>();
      if (!astronaut) Log::error("NoGravityRaceMain: the level \"" + path + "\" has no AstronautMan");
    }
  }

  if (AstronautMan* man = astronaut.get()) {
    man->setManEnabled(true);
    // This is the full mark of the life bar. A life of 0 or less is replaced by 100, so update
    // always divides by a positive number.
    _startLife = man->life > 0 ? man->life : 100;
    FollowCamera* cam = followCamera.get();
    Rigidbody* root = man->rootBody.get();
    if (cam && root) {
      // Each built level brings its own astronaut, so the camera must be given the new root body.
      cam->setCameraTarget(root->gameObject());
      cam->resetCameraPositionByTarget();
    }
  }

  _fireElements.clear();
  const float toughness = fireLifeScale(_level);
  if (w)
    for (FireElement* f : w->getComponentsInChildren<FireElement>()) {
      // Fires under level_parent come fresh from the template, so the factor does not pile up over
      // restarts.
      f->life *= toughness;
      _fireElements.emplace_back(f);
    }
  showRedFrame(false);
  if (XProgress* l = lifeBar.get()) l->setProgress(1, false);
  followCourse(true);
  updateUI();
}

void NoGravityRaceMain::updateUI() { showHud(levelLabel.get()); }

void NoGravityRaceMain::setCameraState(int32_t state) {
  FollowCamera* cam = followCamera.get();
  if (!cam) return;
  if (state == 0) {
    // These distances serve a course without walls; with walls, followCourse overwrites them
    // within this same call.
    cam->targetOffset = {0, 0, 0};
    cam->distanceUp = 4;
    cam->distanceAway = 20;
    // A course with walls is framed instead (followCourse), so that no fire
    // of it hides off the sides of a portrait screen.
    _framing = true;
    followCourse(false);
  } else if (state == 1) {
    cam->targetOffset = {0, 6, 0};
    cam->distanceUp = 5;
    cam->distanceAway = 5;
    // Framing must go off, or followCourse would overwrite the close distances on the next update.
    _framing = false;
    cam->cancelFixedTargetPosition();
  }
}

// Burnt-out fires stay in the list, so its size remains the starting total: 2 burning of 5 gives a
// bar of 0.4. The count is whole, which makes update's comparison with 0 exact.
float NoGravityRaceMain::getLifeFireCount() const {
  int n = 0;
  for (const auto& f : _fireElements)
    if (f && f->life > 0) ++n;
  return static_cast<float>(n);
}

// update sets MODE_WON before calling this and skips its win check outside play, so one win pays
// once.
void NoGravityRaceMain::win() {
  const int32_t coins = winCoins(_level);
  // Coins and level stored now, together: leaving at once keeps them and
  // never pays this level again. The flight is the picture.
  LevelFlow::payWin(coins);
  if (Text* t = rewardLabel.get()) t->text = "+" + std::to_string(coins);
  Utils::playAudio("audio/coins_short");
  SceneObject* canvas = Utils::getCanvasObject();
  glm::vec3 from = canvas ? canvas->transform().position() : glm::vec3(0);
  AstronautMan* man = astronaut.get();
  Rigidbody* root = man ? man->rootBody.get() : nullptr;
  if (canvas && root) {
    glm::vec3 local = Utils::worldPositionToRectPosition(root->transform().position(), &canvas->transform());
    // The tip text takes the canvas-local point, while the coins need a world point, so it is
    // converted back.
    from = canvas->transform().transformPoint(local);
    Utils::tipText(local + glm::vec3(0, 120, 0), "+" + std::to_string(coins), 1.2f, 0.1f, "ffd23f", "sprites/coin");
  }
  // At most 12 coins fly, whatever the pay: a win of 45 shows "+45" and sends 12.
  if (SceneObject* target = coinTarget.get())
    Utils::coinsFlyToPosition(std::min(coins, 12), from, target->transform().position(),
                              [](int32_t) { Utils::playAudio("audio/coin"); }, 1.2f, 220.0f);
}

bool NoGravityRaceMain::fireNearOrSprayed() const {
  const AstronautMan* man = astronaut.get();
  const Rigidbody* root = man ? man->rootBody.get() : nullptr;
  const double now = Time::time();
  for (const Ref<FireElement>& r : _fireElements) {
    const FireElement* f = r.get();
    if (!f || !f->isBurning() || !f->gameObject()->activeInHierarchy()) continue;
    // A recent spray counts at any distance and needs no astronaut body, unlike the range test
    // after it.
    if (now - f->_lastSprayTime < SPRAYED_JUST_NOW) return true;
    if (root && glm::distance(f->transform().position(), root->transform().position()) < fireSoundRange) return true;
  }
  return false;
}

void NoGravityRaceMain::updateFireSound() {
  AudioSource* src = fireSound.get();
  if (!src) return;
  // A stored 1 means muted.
  src->mute = GlobalData::intByKey(GlobalData::KEY_PLAY_SOUND, 0) == 1;
  const bool on = _mode == MODE_PLAYING && !paused() && fireNearOrSprayed();
  // play and stop are called only when the wanted state differs, so a running loop is left alone.
  if (on && !src->isPlaying()) src->play();
  else if (!on && src->isPlaying()) src->stop();
}

// Camera and sound come before the early returns, so the view keeps following and the fire sound
// ends even while a finished level waits.
void NoGravityRaceMain::update() {
  followCourse(false);
  updateFireSound();
  if (_mode != m_lastMode) {
    // The gear shows the pause sign in play; a pause ends with the play.
    const bool playing = _mode == MODE_PLAYING;
    // Only entering or leaving play matters here; changes between two other modes leave the button
    // and the pause alone.
    if (playing != (m_lastMode == MODE_PLAYING)) {
      if (SetButtons* s = setButtons.get()) s->showPauseButton(playing);
      setPaused(false);
    }
    m_lastMode = _mode;
  }
  if (_mode == MODE_START) LevelFlow::followFirstHint(gameObject()->findChild("normal"));
  // When either call returns true the frame ends here: no fire is counted and no result is
  // decided.
  if (waiting()) return;
  if (stepFlow()) return;
  if (_mode != MODE_PLAYING) return;
  float a = getLifeFireCount();
  AstronautMan* man = astronaut.get();
  showRedFrame(man && man->isHurting());
  // A level without fires is won at once; the bar may read empty then.
  float total = static_cast<float>(_fireElements.size());
  if (XProgress* p = progress.get()) p->setProgress(total > 0 ? a / total : 0.0f, false);
  if (XProgress* l = lifeBar.get(); l && man) l->setProgress(std::clamp(man->life / _startLife, 0.0f, 1.0f), false);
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
    win();
  }
}

// "fires" is the number found at set-up, "fires_burning" those that still have life. The life
// entry is left out when there is no astronaut.
void NoGravityRaceMain::report(Json& out) const {
  out["_mode"] = _mode;
  out["_level"] = _level;
  out["_waitTime"] = _waitTime;
  out["fires"] = static_cast<int>(_fireElements.size());
  out["fires_burning"] = getLifeFireCount();
  if (const AstronautMan* man = astronaut.get()) out["astronaut_life"] = man->life;
  out["paused"] = paused();
}
