#include "balloonrace/BalloonRaceMain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "balloonrace/RaceTouchArea.h"
#include "balloonrace/Runner.h"
#include "camera/FollowCamera.h"
#include "core/GlobalData.h"
#include "core/Lang.h"
#include "core/LevelFlow.h"
#include "core/Utils.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Image.h"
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
  t.field("factorLabel", &BalloonRaceMain::factorLabel);
  t.field("stars", &BalloonRaceMain::stars);
  t.field("pausedLabel", &BalloonRaceMain::pausedLabel);
  t.field("failLabel", &BalloonRaceMain::failLabel);
  t.field("competitorNames", &BalloonRaceMain::competitorNames);
}

// A stored level far beyond any real one (a damaged store) must not overflow the pay.
constexpr int64_t kMaxPay = 1000000000;

namespace {
const Color kStarLit{1, 1, 1, 1};
const Color kStarUnlit{0.18f, 0.23f, 0.34f, 0.3f};

// A factor as people write it: x1.5, x1.25, x1.0.
std::string factorText(float f) {
  // "1.4", "1.25": two decimals, the second dropped when it is 0.
  std::string s = Lang::decimal(static_cast<double>(f), 2);
  if (s.size() > 3 && s.back() == '0') s.pop_back();
  return s;
}
}  // namespace

int32_t BalloonRaceMain::baseCoins(int32_t level) {
  return static_cast<int32_t>(std::min<int64_t>(40 + 20 * static_cast<int64_t>(std::max(level, 0)), kMaxPay));
}

int32_t BalloonRaceMain::winCoins(int32_t level, float bonusRate, float placeFactor) {
  const double pay = std::clamp(static_cast<double>(baseCoins(level)) * bonusRate * placeFactor, 0.0,
                                static_cast<double>(kMaxPay));
  return std::isfinite(pay) ? static_cast<int32_t>(std::lround(pay)) : 0;
}

int32_t BalloonRaceMain::placeStars(int32_t place) { return place == 1 ? 3 : place == 2 ? 2 : 1; }

float BalloonRaceMain::placeFactor(int32_t place) {
  switch (place) {
    case 1: return 1.5f;
    case 2: return 1.25f;
    case 3: return 1.1f;
    default: return 1.0f;
  }
}

BalloonRaceMain::Character BalloonRaceMain::character(int32_t competitor, int32_t level) {
  // Three characters: a steady one, a hasty one that leaps early and lands
  // early, and a slow starter that reacts late but flies long.
  static constexpr Character kBase[] = {
      {0.1f, 0.05f, 6.5f, 1.3f, 8.1f},
      {-0.1f, 0.0f, 7.5f, 1.0f, 8.3f},
      {-0.15f, 0.3f, 5.5f, 1.8f, 7.8f},
  };
  const int32_t n = static_cast<int32_t>(std::size(kBase));
  Character c = kBase[((competitor % n) + n) % n];
  // Over the courses of a loop each gets a little quicker on its feet and in its reactions.
  const int32_t course = ((level % LEVEL_TEMPLATE_COUNT) + LEVEL_TEMPLATE_COUNT) % LEVEL_TEMPLATE_COUNT;
  c.speed += 0.04f * static_cast<float>(course);
  c.reactionDelay *= 1.0f - 0.1f * static_cast<float>(course);
  // And from loop to loop, up to a bound.
  const float loop = static_cast<float>(std::min(loopOf(level), MAX_SKILL_LOOP));
  c.speed += 0.15f * loop;
  c.reactionDelay *= 1.0f - 0.1f * loop;
  return c;
}

std::vector<size_t> BalloonRaceMain::rank(const std::vector<Standing>& s) {
  std::vector<size_t> order(s.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t ia, size_t ib) {
    const Standing& a = s[ia];
    const Standing& b = s[ib];
    if (a.crashed != b.crashed) return b.crashed;
    if (std::abs(a.z - b.z) >= TIE_DISTANCE) return a.z > b.z;
    const bool fa = a.finishOrder >= 0, fb = b.finishOrder >= 0;
    if (fa != fb) return fa;
    return fa && a.finishOrder < b.finishOrder;
  });
  return order;
}

std::string BalloonRaceMain::ordinal(int32_t n) { return Lang::ordinal(n); }

void BalloonRaceMain::start() {
  if (SetButtons* s = setButtons.get()) {
    Ref<BalloonRaceMain> self(this);
    s->setCallback([self](const std::string& name) {
      if (BalloonRaceMain* m = self.get()) m->onSettingsButton(name);
    });
  }
  // The player goes on from the stored level; the start line shows at once.
  initLevel();
  _ignoreInitLevelCount = 1;
  updateUI();
  LevelFlow::showFirstHintInPlay(gameObject()->findChild("normal"), _level);
}

void BalloonRaceMain::onBtnClicked(SceneObject* btn) {
  if (!btn) return;
  if (btn->name == "btn_play" || btn->name == "btn_restart" || btn->name == "btn_next") {
    Utils::playAudio("audio/click");
    restartLevel();
    _waitTime = 0;
  }
}

void BalloonRaceMain::onSettingsButton(const std::string& name) {
  Utils::playAudio("audio/click");
  SetButtons* s = setButtons.get();
  if (name == "btn_set") {
    // The gear pauses the race while the panel is open.
    if (_mode == MODE_PLAYING && s) setPaused(s->_isSetButtonShown);
  } else if (name == "btn_restart") {
    restartLevel();
    _ignoreInitLevelCount = 0;  // the course is built again even before the first Play
    _waitTime = 0;
  }
}

void BalloonRaceMain::onPauseChanged(bool paused) {
  if (SceneObject* l = pausedLabel.get()) l->setActive(paused);
}

void BalloonRaceMain::initLevel() {
  if (!beginSetUp()) return;
  if (RaceTouchArea* t = touchArea.get()) t->setRunner(nullptr);
  _player = nullptr;
  _leader = nullptr;
  _runners.clear();
  _finishOrder.clear();
  _place = 0;
  _aheadOfPlayer.clear();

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
  addSections(level, extraSections(_level));
  // The player's figure first, then the competitors in course order.
  for (Runner* r : level->getComponentsInChildren<Runner>())
    if (!r->autoRun && !_player) _player = Ref<Runner>(r);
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
      r->setName(k < competitorNames.size() ? competitorNames[k] : Lang::text("balloonrace.cpu", {{"n", int64_t{competitor} + 1}}));
      r->setSkin(std::to_string(1 + competitor % 3));
      const Character c = character(competitor, _level);
      Transform& tr = r->gameObject()->transform();
      const glm::vec3 at = tr.position();
      r->_originX = at.x + c.laneOffset;
      tr.setPosition({r->_originX, at.y, at.z});
      r->reactionDelay = c.reactionDelay;
      r->sightDistance = c.sightDistance;
      r->flyHold = c.flyHold;
      r->_originSpeed = c.speed;
      r->_speed = c.speed;
      ++competitor;
    }
  }
  setCameraState(_mode == MODE_START ? 0 : 1);
  if (FollowCamera* cam = followCamera.get())
    if (Runner* p = _player.get()) {
      cam->setCameraTarget(p->gameObject());
      cam->resetCameraPositionByTarget();
    }
  updateUI();
}

void BalloonRaceMain::addSections(SceneObject* course, int32_t count) {
  if (count <= 0) return;
  SceneObject* first = course->findChild("0");  // the finish stage's first part
  if (!first) {
    Log::error("BalloonRaceMain: the course has no finish-stage part \"0\"; no stretch is added");
    return;
  }
  const float stageZ = first->transform().position().z - first->transform().localScale().z / 2;
  const std::vector<SceneObject*> before = course->children();
  float z = stageZ;
  for (int32_t i = 0; i < count; ++i) {
    const std::string path = SECTION_PREFIX + std::to_string((static_cast<int64_t>(_level) + i) % SECTION_COUNT);
    SceneObject* s = SceneObject::instantiate(path, course);
    if (!s) {
      Log::error("BalloonRaceMain: the stretch \"" + path + "\" could not be built");
      break;
    }
    s->transform().setPosition({0, 0, z});
    SceneObject* end = s->findChild("section_end");
    z += end ? end->transform().localPosition().z : 0.0f;
  }
  const float shift = z - stageZ;
  // The stage and what stands on and beyond it move on; the grass grows under it all.
  for (SceneObject* o : before) {
    Transform& t = o->transform();
    const glm::vec3 p = t.position();
    if (o->name == "grass") {
      t.setPosition(p + glm::vec3(0, 0, shift / 2));
      t.setLocalScale(t.localScale() + glm::vec3(0, 0, shift));
    } else if (p.z >= stageZ - 0.01f) {
      t.setPosition(p + glm::vec3(0, 0, shift));
    }
  }
}

void BalloonRaceMain::setCameraState(int32_t state) {
  FollowCamera* cam = followCamera.get();
  if (!cam) return;
  // The views are framed for 9:16; a narrower screen sees less to the sides,
  // so the camera stands back by as much (9:21 is 1.3 times as far).
  const float aspect = Screen::height() > 0 ? static_cast<float>(Screen::width()) / static_cast<float>(Screen::height()) : 0.5625f;
  const float k = std::clamp(0.5625f / std::max(aspect, 0.1f), 1.0f, 1.6f);
  if (state == 0) {
    cam->targetOffset = {-3.3f, 0.8f, 2.5f};
    cam->distanceAway = 15 * k;
    cam->distanceUp = 5.5f * k;
  } else if (state == 1) {
    // Looking down the road over all four lanes, so the race is seen.
    cam->targetOffset = {-3.6f, 0.5f, 7};
    cam->distanceAway = 17 * k;
    cam->distanceUp = 7.5f * k;
  } else if (state == 2) {
    cam->targetOffset = {-0.6f, 1.2f, 3};
    cam->distanceAway = 11 * k;
    cam->distanceUp = 4.5f * k;
  }
}

void BalloonRaceMain::startRace() {
  // Everyone leaves the line in the same frame.
  for (auto& r : _runners)
    if (Runner* x = r.get()) x->setRunnerEnabled(true);
  if (RaceTouchArea* t = touchArea.get()) t->setRunner(_player.get());
  if (SetButtons* s = setButtons.get()) s->showPauseButton(true);
  setCameraState(1);
  _stuckTime = 0;
  _stuck = false;
  _bestZ = _player ? _player->gameObject()->transform().position().z : 0.0f;
  updateCrown();
}

void BalloonRaceMain::updateUI() { showHud(levelLabel.get()); }

std::vector<BalloonRaceMain::Standing> BalloonRaceMain::standings() const {
  std::vector<Standing> out(_runners.size());
  for (size_t i = 0; i < _runners.size(); ++i) {
    Runner* r = _runners[i].get();
    if (!r) {
      out[i].crashed = true;
      out[i].z = -1e9f;
      continue;
    }
    out[i].crashed = r->state == Runner::STATE_CRASHED || r->_isDead;
    out[i].z = r->gameObject()->transform().position().z;
    for (size_t k = 0; k < _finishOrder.size(); ++k)
      if (_finishOrder[k] == static_cast<int32_t>(i)) out[i].finishOrder = static_cast<int32_t>(k);
  }
  return out;
}

Runner* BalloonRaceMain::findLeader() const {
  const std::vector<Standing> s = standings();
  const std::vector<size_t> order = rank(s);
  if (order.empty() || s[order[0]].crashed) return nullptr;
  return _runners[order[0]].get();
}

void BalloonRaceMain::updateCrown() {
  Runner* lead = findLeader();
  if (lead == _leader.get()) return;
  if (Runner* old = _leader.get()) old->setCrownVisible(false);
  _leader = Ref<Runner>(lead);
  if (lead) lead->setCrownVisible(true);
}

int32_t BalloonRaceMain::playerPlace() const {
  const std::vector<size_t> order = rank(standings());
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] == 0 && _player) return static_cast<int32_t>(i) + 1;
  return 0;
}

void BalloonRaceMain::updateRace() {
  for (size_t i = 0; i < _runners.size(); ++i) {
    Runner* r = _runners[i].get();
    if (!r || r->state != Runner::STATE_FINISHED) continue;
    const int32_t idx = static_cast<int32_t>(i);
    if (std::find(_finishOrder.begin(), _finishOrder.end(), idx) == _finishOrder.end()) _finishOrder.push_back(idx);
  }
  updateCrown();
  Runner* p = _player.get();
  if (!p) return;
  // A competitor that gets past the player is heard.
  const float pz = p->gameObject()->transform().position().z;
  _aheadOfPlayer.resize(_runners.size(), 0);
  for (size_t i = 1; i < _runners.size(); ++i) {
    Runner* r = _runners[i].get();
    if (!r || r->_isDead) continue;
    const float dz = r->gameObject()->transform().position().z - pz;
    const int32_t side = dz > PASS_MARGIN ? 1 : dz < -PASS_MARGIN ? -1 : _aheadOfPlayer[i];
    if (side == 1 && _aheadOfPlayer[i] == -1) Utils::playAudio(SOUND_PASS);
    _aheadOfPlayer[i] = side;
  }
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
  if (pos.z > _bestZ + 0.5f) {
    _bestZ = pos.z;
    _stuckTime = 0;
  } else {
    _stuckTime += Time::deltaTime();
  }
  if (pos.y < FALL_LIMIT) p->die();
  if (_stuckTime > STUCK_TIME && p->_sensorCollisionCount == 0) {
    _stuck = true;
    p->die();
  }
}

void BalloonRaceMain::win() {
  Runner* p = _player.get();
  _place = playerPlace();
  _coinsEarned = winCoins(_level, p->bonusRate, placeFactor(_place));
  // The coins and the next level go to the store together, now: a restart,
  // the back key or a kill after this frame can never replay a paid level.
  LevelFlow::payWin(_coinsEarned);
  p->runCompleteEffect();
  // The stamp has the end wait to itself; the success card never shows under it.
  _stamp = Ref<SceneObject>(Utils::showSealText(Lang::text("common.level_completed_stamp"), 0.25f, END_WAIT - STAMP_POP));
  Utils::playAudio("audio/cheer");
  const glm::vec3 from = p->gameObject()->transform().position() + glm::vec3(0, 2.5f, 0);
  Utils::tipTextWorldSpace(from, "+" + std::to_string(_coinsEarned), "sprites/coin", 1.2f, 0.1f, "ffd23f");
  if (SceneObject* target = coinTarget.get()) {
    if (Camera* cam = Camera::main()) {
      const glm::vec3 screen = cam->worldToScreenPoint(from);
      const int flying = std::min(_coinsEarned, 12);
      Utils::coinsFlyToPosition(flying, glm::vec3(screen.x, screen.y, 0), target->transform().position(),
                                [](int32_t) { Utils::playAudio("audio/coin"); }, 1.2f, 220.0f);
    }
  }
  if (Text* t = placeLabel.get()) t->text = _place > 0 ? Lang::text("balloonrace.place", {{"place", Lang::ordinal(_place)}}) : Lang::text("balloonrace.finished");
  if (Text* t = rewardLabel.get()) t->text = Lang::text("balloonrace.reward", {{"coins", int64_t{_coinsEarned}}});
  if (Text* t = factorLabel.get())
    t->text = Lang::text("balloonrace.factors",
                         {{"stage", factorText(p->bonusRate)}, {"place", factorText(placeFactor(_place))}});
  showStars(placeStars(_place));
  end();
  setCameraState(2);
  _waitTime = END_WAIT;
  _mode = MODE_WON;
}

void BalloonRaceMain::showStars(int32_t earned) {
  SceneObject* row = stars.get();
  if (!row) return;
  int32_t i = 0;
  for (SceneObject* star : row->children()) {
    // An unearned star is a faint shadow of one (the sprite has its own gold).
    if (Image* img = star->getComponent<Image>()) img->color = i < earned ? kStarLit : kStarUnlit;
    ++i;
  }
}

void BalloonRaceMain::lose() {
  Utils::tipText(Lang::text("balloonrace.crashed"), 1.0f, 0.0f, "ff4d4d");
  Utils::shakeAndVibrate(2.0f);
  // Say what happened: a fall into a gap (with balloons still in hand or
  // not), being stuck, or a crash once the balloons ran out.
  ++_racesLost;
  const char* why = FAIL_CRASH;
  if (Runner* p = _player.get()) {
    if (_stuck)
      why = FAIL_STUCK;
    else if (p->gameObject()->transform().position().y < IN_GAP_BELOW)
      why = FAIL_GAP;
  }
  if (Text* t = failLabel.get()) t->text = Lang::text(why);
  end();
  setCameraState(2);
  _waitTime = END_WAIT;
  _mode = MODE_LOST;
}

void BalloonRaceMain::end() {
  if (RaceTouchArea* t = touchArea.get()) t->setRunner(nullptr);
  if (SetButtons* s = setButtons.get()) s->showPauseButton(false);
  setPaused(false);
}

void BalloonRaceMain::update() {
  if (_mode == MODE_PLAYING) updateRace();  // the race is watched also while an end wait runs
  if (_mode == MODE_START) LevelFlow::followFirstHint(gameObject()->findChild("normal"));
  if (waiting()) return;
  // The stamp goes before the shared step brings the success card up under it.
  if (_mode == MODE_WON)
    if (SceneObject* st = _stamp.get()) SceneObject::destroy(st);
  stepFlow();
}

void BalloonRaceMain::startLevel() {
  initLevel();
  startRace();
}

void BalloonRaceMain::report(Json& out) const {
  out["_mode"] = _mode;
  out["_level"] = _level;
  out["_waitTime"] = _waitTime;
  out["runners"] = static_cast<int>(_runners.size());
  out["place"] = _place;
  out["coins_earned"] = _coinsEarned;
  out["races_lost"] = _racesLost;
  if (const Runner* p = _player.get()) {
    out["player_state"] = p->state;
    out["player_mode"] = p->_mode;
    out["bonusRate"] = p->bonusRate;
    out["balloons"] = p->balloonCount();
    out["player_z"] = p->gameObject()->transform().position().z;
  }
  Json rivals = Json::array();
  for (size_t i = 1; i < _runners.size(); ++i)
    if (const Runner* r = _runners[i].get())
      rivals.push_back({{"state", r->state}, {"z", r->gameObject()->transform().position().z}, {"bonusRate", r->bonusRate}});
  out["competitors"] = rivals;
}
