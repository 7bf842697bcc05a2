/*
 * Carries a level through its modes: start, playing, won or lost, and the matching result screen.
 * stepFlow makes the automatic moves between them, while the mode numbers come from the
 * constructor's argument. Pausing works through the global time scale, and delayed calls are
 * tracked so that a restart or new set-up can cancel them.
 */
#include "core/LevelController.h"

#include <string>

#include "core/GlobalData.h"
#include "core/Lang.h"
#include "core/LevelFlow.h"
#include "core/Utils.h"
#include "platform/base/Time.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

LevelController::LevelController(const LevelModes& modes) : _mode(modes.start), m_modes(modes) {
  Button::routeClicks(*this, [this](SceneObject* btn) { onBtnClicked(btn); });
}

void LevelController::setPaused(bool paused) {
  // A second pause would otherwise save the scale 0, and resuming would leave time stopped.
  if (paused == m_paused) return;
  m_paused = paused;
  if (paused) {
    m_scaleBeforePause = Time::timeScale();
    Time::setTimeScale(0);
  } else {
    Time::setTimeScale(m_scaleBeforePause);
  }
  onPauseChanged(paused);
}

void LevelController::runLevelDelay(std::function<void()> action, float delay) {
  if (!action) return;
  // Finished calls leave their handles behind; a long level would keep them all.
  std::erase_if(m_levelCalls, [](const RoutineHandle& h) { return !h || h->done || h->stopped; });
  m_levelCalls.push_back(startRoutine(Utils::DelayFunc(std::move(action), delay, false)));
}

void LevelController::cancelLevelCalls() {
  for (const RoutineHandle& h : m_levelCalls) stopRoutine(h);
  m_levelCalls.clear();
}

std::string LevelController::levelTemplatePath(const char* prefix, int32_t count, int32_t level) {
  // The remainder takes the sign of the level: with 3 templates, level 4 gives 1, and level -1
  // gives -1, lifted to 2. A count of 0 or less gives 0.
  int32_t n = count > 0 ? level % count : 0;
  if (n < 0) n += count;
  return prefix + std::to_string(n);
}

void LevelController::onDestroy() {
  m_paused = false;
  // The time scale is global and outlives this object, so a level destroyed while paused must not
  // leave it at 0.
  Time::setTimeScale(1);
}

bool LevelController::waiting() {
  if (_waitTime <= 0) return false;
  _waitTime -= Time::deltaTime();
  if (_waitTime <= 0) _waitTime = 0;
  // Still true on the call that uses up the time; the next call is the first to return false.
  return true;
}

bool LevelController::stepFlow() {
  if (_mode == m_modes.levelStart) {
    startLevel();
    _mode = m_modes.playing;
  } else if (_mode == m_modes.won) {
    // The mode changes before updateUI, since showPanels chooses the panel by it.
    _mode = m_modes.successScreen;
    updateUI();
    LevelFlow::playWin();  // the win itself was paid by payWin, at its moment
    return true;
  } else if (_mode == m_modes.lost) {
    _mode = m_modes.failedScreen;
  } else {
    return false;
  }
  updateUI();
  return true;
}

bool LevelController::beginSetUp() {
  --_ignoreInitLevelCount;
  // A count of 1 skips one call: the first brings it to 0 and returns false, the second to -1 and
  // sets up.
  if (_ignoreInitLevelCount >= 0) return false;
  cancelLevelCalls();
  _level = levelToSetUp();
  return true;
}

int32_t LevelController::levelToSetUp() { return GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, 0); }

void LevelController::restartLevel() {
  cancelLevelCalls();
  setPaused(false);
  // The next stepFlow sees this mode and calls startLevel.
  _mode = m_modes.levelStart;
}

void LevelController::showHud(Text* levelLabel) {
  if (SceneObject* c = gameObject()->findChild("coins/title"))
    if (Text* t = c->getComponent<Text>()) t->text = std::to_string(GlobalData::intByKey(GlobalData::KEY_COINS, 0));
  // Levels are stored from zero and shown from one; widening before the addition rules out int32
  // overflow.
  if (levelLabel) levelLabel->text = Lang::text("common.level", {{"level", int64_t{_level} + 1}});
  showPanels();
}

// A mode outside these three, such as playing, hides every panel found.
void LevelController::showPanels() {
  const struct {
    const char* name;
    int32_t mode;
  } panels[] = {{"normal", m_modes.start}, {"success", m_modes.successScreen}, {"failed", m_modes.failedScreen}};
  for (auto& p : panels)
    if (SceneObject* o = gameObject()->findChild(p.name)) o->setActive(_mode == p.mode);
}
