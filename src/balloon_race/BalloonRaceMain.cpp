/*
 * Runs a level of the balloon race from the start panel to the result. start builds the first
 * course, then update lets LevelFlow step _mode and calls back to build a course and start the
 * race; while racing, updateRace watches the figures and calls win or lose. Both set _mode and
 * _waitTime and leave the next step to LevelFlow. _finishOrder holds indices into _runners, so
 * initLevel clears the two together, and the player's figure has to stay at index 0.
 */
#include "balloon_race/BalloonRaceMain.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <cstdio>

#include "balloon_race/RaceTouchArea.h"
#include "balloon_race/Runner.h"
#include "camera/FollowCamera.h"
#include "core/GlobalData.h"
#include "core/Lang.h"
#include "core/LevelFlow.h"
#include "core/Utils.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/render/Camera.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"
#include "ui/SetButtons.h"

REGISTER_COMPONENT(BalloonRaceMain) {
  t.base<MainController>();
  t.field("world", &BalloonRaceMain::world);
  t.field("levelLabel", &BalloonRaceMain::levelLabel);
  t.field("followCamera", &BalloonRaceMain::followCamera);
  t.field("setButtons", &BalloonRaceMain::setButtons);
  t.field("touchArea", &BalloonRaceMain::touchArea);
  t.field("coinTarget", &BalloonRaceMain::coinTarget);
  t.field("placeLabel", &BalloonRaceMain::placeLabel);
  t.field("rewardLabel", &BalloonRaceMain::rewardLabel);
  t.field("pausedLabel", &BalloonRaceMain::pausedLabel);
  t.field("competitorNames", &BalloonRaceMain::competitorNames);
}

// A stored level far beyond any real one (a damaged store) must not overflow the pay.
constexpr int64_t kMaxPay = 1000000000;

// Level 3 pays 40 + 20 * 3 = 100, and a negative level pays the 40 of level 0. The product is
// taken in 64 bits and capped before the cast, so it cannot wrap.
int32_t BalloonRaceMain::baseCoins(int32_t level) {
  return static_cast<int32_t>(std::min<int64_t>(40 + 20 * static_cast<int64_t>(std::max(level, 0)), kMaxPay));
}

// Clamping before rounding keeps the result within int32_t, and a negative rate pays 0. Level 2 at
// rate 1.5 gives 80 * 1.5 = 120.
int32_t BalloonRaceMain::winCoins(int32_t level, float bonusRate) {
  const double pay = std::clamp(static_cast<double>(baseCoins(level)) * bonusRate, 0.0, static_cast<double>(kMaxPay));
  return static_cast<int32_t>(std::lround(pay));
}

// The courses repeat every five levels: level 7 gives "level_2". In C++ the remainder of a
// negative number is negative, so -1 leaves -1 and becomes 4 below.
std::string BalloonRaceMain::levelTemplatePath(int32_t level) {
  int32_t n = level % LEVEL_TEMPLATE_COUNT;
  if (n < 0) n += LEVEL_TEMPLATE_COUNT;  // a corrupt negative stored level still names a course
  return LEVEL_TEMPLATE_PREFIX + std::to_string(n);
}

std::string BalloonRaceMain::ordinal(int32_t n) { return Lang::ordinal(n); }

void BalloonRaceMain::awake() {
  // Buttons send "onBtnClicked" with themselves (Button::clickTarget).
  registerMessage("onBtnClicked", [this](const std::any& a) {
    // The pointer form of any_cast gives null for another payload type, so such a message is
    // ignored instead of throwing.
    if (auto* b = std::any_cast<SceneObject*>(&a)) onBtnClicked(*b);
  });
}

void BalloonRaceMain::start() {
  if (SetButtons* s = setButtons.get()) {
    // The callback captures a Ref and checks it on each call instead of relying on a raw this.
    Ref<BalloonRaceMain> self(this);
    s->setCallback([self](const std::string& name) {
      if (BalloonRaceMain* m = self.get()) m->onSettingsButton(name);
    });
  }
  // The player goes on from the stored level; the start line shows at once.
  initLevel();
  // The course for the first race is already standing. With 1 here, the next initLevel counts down
  // to 0 and returns, so "Play" keeps that course; the call after it reaches -1 and builds a new
  // one.
  _ignoreInitLevelCount = 1;
  updateUI();
  LevelFlow::showFirstHint(gameObject()->findChild("normal"), _level);
}

// The time scale is global, so leaving while paused would otherwise keep the next scene at 0.
void BalloonRaceMain::onDestroy() { Time::setTimeScale(1); }

// All three buttons lead to the same mode; whether the course is rebuilt is decided by
// _ignoreInitLevelCount in initLevel. Clearing _waitTime lets the step happen without waiting out
// an earlier delay.
void BalloonRaceMain::onBtnClicked(SceneObject* btn) {
  if (!btn) return;
  if (btn->name == "btn_play" || btn->name == "btn_restart" || btn->name == "btn_next") {
    Utils::playAudio("audio/click");
    setPaused(false);
    _waitTime = 0;
    _mode = MODE_LEVEL_START;
  }
}

void BalloonRaceMain::onSettingsButton(const std::string& name) {
  Utils::playAudio("audio/click");
  SetButtons* s = setButtons.get();
  if (name == "btn_set") {
    // The gear pauses the race while the panel is open.
    if (_mode == MODE_PLAYING && s) setPaused(s->_isSetButtonShown);
  } else if (name == "btn_restart") {
    setPaused(false);
    // Forces a rebuild: a restart chosen before the first "Play" would otherwise find the count at
    // 1 and keep the standing course.
    _ignoreInitLevelCount = 0;
    _waitTime = 0;
    _mode = MODE_LEVEL_START;
  }
}

void BalloonRaceMain::setPaused(bool paused) {
  Time::setTimeScale(paused ? 0.0f : 1.0f);
  if (SceneObject* l = pausedLabel.get()) l->setActive(paused);
}

// Builds the course for the stored level unless the count says to keep the present one. The level
// is read again on each build, so a level stored in the meantime takes effect here.
void BalloonRaceMain::initLevel() {
  --_ignoreInitLevelCount;
  if (_ignoreInitLevelCount >= 0) return;
  _level = GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, 0);
  // The touch area and the lists let go of the old figures before the course holding them is
  // destroyed.
  if (RaceTouchArea* t = touchArea.get()) t->setRunner(nullptr);
  _player = nullptr;
  _leader = nullptr;
  _runners.clear();
  _finishOrder.clear();
  _place = 0;

  SceneObject* w = world.get();
  SceneObject* parent = w ? w->findChild("level_parent") : nullptr;
  if (!parent) {
    Log::error("BalloonRaceMain: no \"world\" with a child \"level_parent\"; no course is built");
    return;
  }
  // The old course goes at once, so nothing of it is found below.
  Utils::DestroyAllChildren(parent, true);
  const std::string path = levelTemplatePath(_level);
  SceneObject* level = SceneObject::instantiate(path, parent);
  if (!level) {
    Log::error("BalloonRaceMain: the course template \"" + path + "\" could not be built");
    return;
  }
  // The player's figure first, then the competitors in course order.
  for (Runner* r : level->getComponentsInChildren<Runner>())
    if (!r->autoRun && !_player) _player = Ref<Runner>(r);
  // Index 0 is what playerPlace looks for. The loop below adds everyone else, including a further
  // figure without autoRun.
  if (_player) _runners.push_back(_player);
  for (Runner* r : level->getComponentsInChildren<Runner>())
    if (r != _player.get()) _runners.emplace_back(r);
  if (!_player) Log::error("BalloonRaceMain: the course \"" + path + "\" has no player figure (a Runner without autoRun)");

  // Skins "0" … "3": the player always wears "0".
  int competitor = 0;
  for (auto& ref : _runners) {
    Runner* r = ref.get();
    r->init();
    r->setCrownVisible(false);
    if (r == _player.get()) {
      // The name the player set on the menu, or "You".
      const std::string name = GlobalData::stringByKey(GlobalData::KEY_PLAYER_NAME, "");
      r->setName(name.empty() ? Lang::text(PLAYER_NAME) : name);
      r->setSkin("0");
    } else {
      const size_t k = static_cast<size_t>(competitor);
      // Competitors beyond the name list get a numbered text: with three names, the fourth
      // (competitor = 3) is given n = 4.
      r->setName(k < competitorNames.size() ? competitorNames[k] : Lang::text("balloonrace.cpu", {{"n", int64_t{competitor} + 1}}));
      // The skins cycle through 1, 2 and 3, so a fourth competitor wears "1" again and "0" stays
      // the player's.
      r->setSkin(std::to_string(1 + competitor % 3));
      ++competitor;
    }
  }
  // Only the course built by start has the start line view; a later build runs in another mode and
  // goes straight to the race view. The view is set before the camera is reset to the player.
  setCameraState(_mode == MODE_START ? 0 : 1);
  if (FollowCamera* cam = followCamera.get())
    if (Runner* p = _player.get()) {
      cam->setCameraTarget(p->gameObject());
      cam->resetCameraPositionByTarget();
    }
  updateUI();
}

void BalloonRaceMain::setCameraState(int32_t state) {
  FollowCamera* cam = followCamera.get();
  if (!cam) return;
  if (state == 0) {
    cam->targetOffset = {-3.1f, 0.8f, 3.5f};
    cam->distanceAway = 13;
    cam->distanceUp = 5;
  } else if (state == 1) {
    cam->targetOffset = {-1.6f, 0.5f, 9};
    cam->distanceAway = 15;
    cam->distanceUp = 6.5f;
  } else if (state == 2) {
    cam->targetOffset = {-0.6f, 1.2f, 3};
    cam->distanceAway = 11;
    cam->distanceUp = 4.5f;
  }
}

// Expects initLevel to have filled _runners. Touch control is handed over only now, so input
// cannot steer the figure on the start line through the touch area.
void BalloonRaceMain::startRace() {
  // Everyone leaves the line in the same frame.
  for (auto& r : _runners)
    if (Runner* x = r.get()) x->setRunnerEnabled(true);
  if (RaceTouchArea* t = touchArea.get()) t->setRunner(_player.get());
  if (SetButtons* s = setButtons.get()) s->showPauseButton(true);
  setCameraState(1);
  _stuckTime = 0;
  // The stuck check measures progress from the start line, so both of its values restart with
  // every race.
  _bestZ = _player ? _player->gameObject()->transform().position().z : 0.0f;
  updateCrown();
}

void BalloonRaceMain::updateUI() { LevelFlow::showHud(gameObject(), levelLabel.get(), _level, _mode); }

// Crashed and dead figures are passed over, but finished ones still count. The comparison is
// strict, so on equal z the earlier figure in _runners leads, which favours the player at the
// start line. Returns null when nobody is left.
Runner* BalloonRaceMain::findLeader() const {
  Runner* best = nullptr;
  float bestZ = 0;
  for (const auto& ref : _runners) {
    Runner* r = ref.get();
    if (!r || r->state == Runner::STATE_CRASHED || r->_isDead) continue;
    float z = r->gameObject()->transform().position().z;
    if (!best || z > bestZ) {
      best = r;
      bestZ = z;
    }
  }
  return best;
}

void BalloonRaceMain::updateCrown() {
  Runner* lead = findLeader();
  // Runs on every racing update, so the crowns are touched only when the leader changes. A null
  // leader takes the crown off the old one.
  if (lead == _leader.get()) return;
  if (Runner* old = _leader.get()) old->setCrownVisible(false);
  _leader = Ref<Runner>(lead);
  if (lead) lead->setCrownVisible(true);
}

// With _finishOrder {2, 0, 1} the player's index 0 is second, so the place is 2. Returns 0 while
// the player has not finished.
int32_t BalloonRaceMain::playerPlace() const {
  for (size_t i = 0; i < _finishOrder.size(); ++i)
    if (_finishOrder[i] == 0) return static_cast<int32_t>(i) + 1;
  return 0;
}

// Finishers are recorded before the player's state is checked, because win reads the place from
// that list in the same call. Figures that finish in the same frame are ranked by index, the
// player first.
void BalloonRaceMain::updateRace() {
  for (size_t i = 0; i < _runners.size(); ++i) {
    Runner* r = _runners[i].get();
    if (!r || r->state != Runner::STATE_FINISHED) continue;
    const int32_t idx = static_cast<int32_t>(i);
    // A finished figure is seen again on every update, so it is added only once.
    if (std::find(_finishOrder.begin(), _finishOrder.end(), idx) == _finishOrder.end()) _finishOrder.push_back(idx);
  }
  updateCrown();
  Runner* p = _player.get();
  if (!p) return;
  // Checked before the crash, so a player that is both finished and dead still wins.
  if (p->state == Runner::STATE_FINISHED) {
    win();
    return;
  }
  if (p->state == Runner::STATE_CRASHED || p->_isDead) {
    lose();
    return;
  }
  // A figure run into the side of a vehicle or lying in a pit gets nowhere: out.
  const glm::vec3 pos = p->gameObject()->transform().position();
  // The timer restarts only after a gain of more than 0.5: from a best of 10, reaching 10.4 leaves
  // it running, while 10.6 becomes the new best. Slow progress adds up, as the best stays put
  // until then.
  if (pos.z > _bestZ + 0.5f) {
    _bestZ = pos.z;
    _stuckTime = 0;
  } else {
    _stuckTime += Time::deltaTime();
  }
  // A figure touching the finish sensors may rest there without being called stuck, but the fall
  // limit holds everywhere. The loss itself is declared by the check above, on a later update that
  // finds the figure crashed or dead.
  if (pos.y < FALL_LIMIT || (_stuckTime > STUCK_TIME && p->_sensorCollisionCount == 0)) p->die();
}

// Needs a finished player already listed in _finishOrder. It pays once per race, because leaving
// MODE_PLAYING stops the updateRace calls that lead here.
void BalloonRaceMain::win() {
  Runner* p = _player.get();
  _place = playerPlace();
  _coinsEarned = winCoins(_level, p->bonusRate);
  // Credited at once, so a coin shown is a coin kept; the flying coins are the show.
  GlobalData::addValue(GlobalData::KEY_COINS, _coinsEarned);
  p->runCompleteEffect();
  Utils::showSealText(Lang::text("common.level_completed_stamp"), 0.25f, 1.5f);
  Utils::playAudio("audio/cheer");
  const glm::vec3 from = p->gameObject()->transform().position() + glm::vec3(0, 2.5f, 0);
  Utils::tipTextWorldSpace(from, "+" + std::to_string(_coinsEarned), "sprites/coin", 1.2f, 0.1f, "ffd23f");
  if (SceneObject* target = coinTarget.get()) {
    if (Camera* cam = Camera::main()) {
      const glm::vec3 screen = cam->worldToScreenPoint(from);
      // At most 12 coins fly whatever the pay: 100 earned still shows 12.
      const int flying = std::min(_coinsEarned, 12);
      Utils::coinsFlyToPosition(flying, glm::vec3(screen.x, screen.y, 0), target->transform().position(),
                                [](int32_t) { Utils::playAudio("audio/coin"); }, 1.2f, 220.0f);
    }
  }
  if (Text* t = placeLabel.get()) t->text = _place > 0 ? Lang::text("balloonrace.place", {{"place", Lang::ordinal(_place)}}) : Lang::text("balloonrace.finished");
  if (Text* t = rewardLabel.get()) {
    t->text = Lang::text("balloonrace.reward",
                         {{"coins", int64_t{_coinsEarned}}, {"rate", Lang::decimal(p->bonusRate, 1)}});
  }
  end();
  setCameraState(2);
  // update holds back the next step until this has run out, which gives the effects time before
  // the success panel.
  _waitTime = END_WAIT;
  _mode = MODE_WON;
}

// Nothing is paid and _place is left alone; otherwise the race closes as in win, with the same
// wait before the panel.
void BalloonRaceMain::lose() {
  Utils::tipText(Lang::text("balloonrace.crashed"), 1.0f, 0.0f, "ff4d4d");
  end();
  setCameraState(2);
  _waitTime = END_WAIT;
  _mode = MODE_LOST;
}

void BalloonRaceMain::end() {
  if (RaceTouchArea* t = touchArea.get()) t->setRunner(nullptr);
  if (SetButtons* s = setButtons.get()) s->showPauseButton(false);
  // The time scale must be back at 1 even if the race ends with the settings panel open.
  setPaused(false);
}

void BalloonRaceMain::update() {
  if (_mode == MODE_PLAYING) updateRace();  // the race is watched also while an end wait runs
  if (_mode == MODE_START) LevelFlow::followFirstHint(gameObject()->findChild("normal"));
  if (LevelFlow::waiting(_waitTime)) return;
  // initLevel has to come before startRace, which enables the figures it has put in _runners.
  LevelFlow::step(
      _mode,
      [this] {
        initLevel();
        startRace();
      },
      [this] { updateUI(); });
}

// The player's values are left out when there is no player figure, so a reader must not expect
// those keys.
void BalloonRaceMain::report(Json& out) const {
  out["_mode"] = _mode;
  out["_level"] = _level;
  out["_waitTime"] = _waitTime;
  out["runners"] = static_cast<int>(_runners.size());
  out["place"] = _place;
  out["coins_earned"] = _coinsEarned;
  if (const Runner* p = _player.get()) {
    out["player_state"] = p->state;
    out["player_mode"] = p->_mode;
    out["bonusRate"] = p->bonusRate;
    out["balloons"] = p->balloonCount();
    out["player_z"] = p->gameObject()->transform().position().z;
  }
}
