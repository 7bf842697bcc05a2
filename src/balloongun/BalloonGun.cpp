#include "balloongun/BalloonGun.h"

#include <algorithm>
#include <any>
#include <cmath>

#include "balloongun/BallBullet.h"
#include "shared/Balloon.h"
#include "balloongun/Bow.h"
#include "balloongun/CageSensor.h"
#include "balloongun/Killer.h"
#include "balloongun/Me.h"
#include "camera/FollowCamera.h"
#include "core/Actions.h"
#include "core/GlobalData.h"
#include "core/Utils.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Layers.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ui/SetButtons.h"

REGISTER_COMPONENT(BalloonGun) {
  t.base<MainController>();
  t.field("me", &BalloonGun::me);
  t.field("followCamera", &BalloonGun::followCamera);
  t.field("label_coins", &BalloonGun::label_coins);
  t.field("dark_screen", &BalloonGun::dark_screen);
  t.field("setButtonsParent", &BalloonGun::setButtonsParent);
}

namespace {
constexpr float kShotPause = 0.1f;
constexpr float kRayLength = 1000.0f;
constexpr float kCameraSnap = 1000.0f;
constexpr float kCameraFollow = 3.0f;

void setText(SceneObject* root, const std::string& path, const std::string& value) {
  SceneObject* o = root ? root->findChild(path) : nullptr;
  if (!o) return;
  if (Text* t = o->getComponent<Text>()) t->text = value;
}

void setActive(SceneObject* root, const std::string& path, bool on) {
  if (SceneObject* o = root ? root->findChild(path) : nullptr) o->setActive(on);
}

// The first MoveTo tween on an object (the figure's and the camera's moves).
Actions* moveTween(SceneObject* o) {
  if (!o) return nullptr;
  Actions* first = nullptr;
  for (Actions* a : o->getComponents<Actions>()) {
    if (a->type == Actions::MoveTo) return a;
    if (!first) first = a;
  }
  return first;
}

void setCameraSmooth(FollowCamera* cam, float rate) {
  if (!cam) return;
  cam->cameraSmooth = rate;
  cam->targetSmooth = rate;
}
}  // namespace

// ---------------------------------------------------------------------------
// Creation

void BalloonGun::awake() {
  registerMessage("onBtnClicked", [this](const std::any& a) {
    if (auto* b = std::any_cast<SceneObject*>(&a)) onBtnClicked(*b);
  });
}

void BalloonGun::start() {
  // Every start of the scene begins at level 1 as the player sees it.
  GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, 0);
  _world = Ref<SceneObject>(SceneObject::find("world"));
  if (!_world) Log::error("BalloonGun: no scene object \"world\"; no stages can be built");
  Me* m = me.get();
  Bow* bow = m ? m->bow.get() : nullptr;
  if (!m || !bow) Log::error("BalloonGun: the figure \"me\" or its bow is not set on the controller");
  if (bow) _originalBowRotaion = bow->transform().localRotation();
  if (FollowCamera* cam = followCamera.get()) {
    cam->init();
    if (m) cam->setCameraTarget(m->gameObject());
    cam->resetCameraPositionByTarget();
  }
  if (bow) bow->draw();
  if (m) m->setCallback([this] { onFailed(); });
  initLevel();
  _skipCreateStageCount = 1;
  updateUI();
  if (Actions* d = dark_screen.get()) {
    d->gameObject()->setActive(true);
    d->runAction(false, nullptr);
  }
  showSetButtons(false, false);
  updateSetButtons();
}

void BalloonGun::onFailed() {
  _mode = MODE_FAILED;
  updateUI();
}

// ---------------------------------------------------------------------------
// Frame

void BalloonGun::update() {
  if (label && _killers && !_killers->empty()) {
    int n = cage ? cage->count() : 0;
    label->text = std::to_string(n);
    if (Image* p = _progress.get()) p->fillAmount = static_cast<float>(n) / static_cast<float>(_killers->size());
  }
  if (_waitTime > 0) {
    _waitTime -= Time::deltaTime();
    if (_waitTime < 0) _waitTime = 0;
    return;
  }
  handleMode();
  if (_touchdown) return;
  lookNearestEnemy();
  Me* m = me.get();
  if (Bow* bow = m ? m->bow.get() : nullptr) {
    Transform& t = bow->transform();
    glm::quat a = t.localRotation(), b = _originalBowRotaion;
    if (glm::dot(a, b) < 0) b = -b;
    t.setLocalRotation(glm::normalize(a + (b - a) * 0.1f));
  }
}

void BalloonGun::handleMode() {
  switch (_mode) {
    case MODE_LEVEL_START:
      initLevel();
      _mode = MODE_STAGE_START;
      _showHoldTip = true;
      updateUI();
      break;
    case MODE_STAGE_START:
      initStage();
      _mode = MODE_PLAYING;
      break;
    case MODE_PLAYING:
      playStage();
      break;
    case MODE_STAGE_CLEAR:
      if (isLastStage()) {
        _mode = MODE_WON;
      } else {
        ++_currStageIndex;
        _mode = MODE_STAGE_START;
      }
      break;
    case MODE_FAILED:
      _gameResult = RESULT_FAILED;
      _mode = MODE_START;
      for (Killer* k : killers()) k->setMode(Killer::MODE_IDLE);
      updateUI();
      break;
    case MODE_WON:
      successSequence();
      break;
    default:
      break;
  }
}

bool BalloonGun::pointerRay(glm::vec3& point) const {
  Camera* cam = Camera::main();
  if (!cam) return false;
  Ray r = cam->screenPointToRay(glm::vec2(Input::mousePosition()));
  RaycastHit hit;
  static const uint32_t mask = Layers::getMask({"ground", "enemy", "debris", "dots"});
  if (!Physics::raycast(r.origin, r.direction, hit, kRayLength, mask))
    return false;
  point = hit.point;
  return true;
}

void BalloonGun::playStage() {
  bool clear = isStageClear();
  if (clear) _mode = MODE_STAGE_CLEAR;
  if (Input::getMouseButtonDown(0) && !Utils::IsPointerOverUI()) {
    _showHoldTip = false;
    _touchdown = true;
    updateUI();
  }
  Me* m = me.get();
  Bow* bow = m ? m->bow.get() : nullptr;
  if (clear || Input::getMouseButtonUp(0)) {
    _touchdown = false;
    glm::vec3 p;
    if (pointerRay(p)) {
      if (bow) bow->shootToPosition(p);
      _waitTime = kShotPause;
    }
  }
  if (_touchdown) {
    glm::vec3 p;
    if (bow && pointerRay(p)) bow->transform().lookAt(p);
    if (bow) bow->inflectTheBullet();
  }
}

// ---------------------------------------------------------------------------
// Queries

std::vector<Killer*> BalloonGun::killers() const {
  std::vector<Killer*> out;
  if (!_killers) return out;
  for (const Ref<Killer>& r : *_killers)
    if (Killer* k = r.get()) out.push_back(k);
  return out;
}

SceneObject* BalloonGun::currentStage() const {
  if (_currStageIndex < 0 || _currStageIndex >= static_cast<int32_t>(_stages.size())) return nullptr;
  return _stages[static_cast<size_t>(_currStageIndex)].get();
}

bool BalloonGun::isLastStage() const { return _currStageIndex >= static_cast<int32_t>(_stages.size()) - 1; }

int32_t BalloonGun::getUpgradeCoins(int32_t type) const {
  const char* key = type == UPGRADE_SPEED ? GlobalData::KEY_SPEED_LEVEL
                    : type == UPGRADE_SIZE ? GlobalData::KEY_SIZE_LEVEL
                                           : nullptr;
  if (!key) return 0;
  int64_t price = 100 + 10 * static_cast<int64_t>(GlobalData::intByKey(key, 0));
  return static_cast<int32_t>(std::min<int64_t>(price, 500));
}

int32_t BalloonGun::getCatchedEnemyCount() const {
  int32_t n = 0;
  for (Killer* k : killers())
    if (k->isCatched) ++n;
  return n;
}

bool BalloonGun::isAllEnemyDone() const {
  SceneObject* end = _endPoint.get();
  for (Killer* k : killers()) {
    if (k->isCatched) continue;
    SceneObject* h = k->head.get();
    if (h && end && h->transform().position().z > end->transform().position().z) continue;
    return false;
  }
  return true;
}

bool BalloonGun::isStageClear() const {
  if (isLastStage()) return isAllEnemyDone();
  for (Killer* k : killers())
    if (!k->isFlyAway()) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Coins

void BalloonGun::onGetCoinsMessage(const glm::vec3& wpos, int32_t coins) {
  Canvas* canvas = Utils::getCanvas();
  glm::vec3 p = Utils::worldPositionToRectPosition(wpos, canvas ? &canvas->transform() : nullptr, nullptr);
  Utils::tipText(p, "+" + std::to_string(coins), 1.0f, 0.0f);
  _coinsCount += coins;
  GlobalData::addValue(GlobalData::KEY_COINS, coins);
}

// ---------------------------------------------------------------------------
// Success

void BalloonGun::successSequence() {
  _gameResult = RESULT_WON;
  GlobalData::addValue(GlobalData::KEY_CURRENT_LEVEL, 1);
  explodeAllBalloons(false);
  int32_t caught = getCatchedEnemyCount();
  int32_t total = _killers ? static_cast<int32_t>(_killers->size()) : 0;
  int32_t rate = 0;
  std::string text;
  float stay;
  // Every enemy of the level in the cage pays the level's coins three times more.
  if (total > 0 && caught / total >= 1) {
    rate = 3;
    GlobalData::addValue(GlobalData::KEY_COINS, _coinsCount * 3);
    text = "WELL DONE!\nCOINS:" + std::to_string(_coinsCount) + "x" + std::to_string(rate);
    stay = 5;
  } else {
    text = "WELL DONE!";
    stay = 3;
  }
  Utils::showSealText(text, 0.25f, stay);
  if (!_stages.empty())
    if (SceneObject* last = _stages.back().get())
      if (SceneObject* c = last->findChild("confetti")) c->setActive(true);
  int32_t fly = std::min(rate * _coinsCount, MAX_FLYING_COINS);
  Utils::runDelay(
      this,
      [this, fly] {
        Utils::playAudio("audio/cheer", false, 1.0f);
        SceneObject* from = gameObject()->findChild("main");
        SceneObject* icon = nullptr;
        if (Text* l = label_coins.get())
          if (SceneObject* p = l->gameObject()->parent()) icon = p->findChild("icon");
        if (from && icon && fly > 0)
          Utils::coinsFlyToPosition(fly, from->transform().position(), icon->transform().position(),
                                    [](int32_t) {}, 1.0f, 10.0f);
        Utils::runDelay(
            this,
            [this] {
              _mode = MODE_START;
              updateUI();
            },
            3.0f, false);
      },
      2.0f, false);
  _mode = MODE_SUCCESS;
  updateUI();
}

// ---------------------------------------------------------------------------
// Looks

void BalloonGun::lookNearestEnemy() {
  if (!_killers) return;
  Me* m = me.get();
  if (!m) return;
  Transform& t = m->transform();
  if (isLastStage()) {
    t.lookAt(glm::vec3(0, 0, 10000));
    return;
  }
  glm::vec3 mp = t.position();
  float best = 1000000.0f;
  SceneObject* nearest = nullptr;
  for (Killer* k : killers()) {
    SceneObject* h = k->head.get();
    if (!h) continue;
    float d = glm::distance(h->transform().position(), mp);
    if (d < best) {
      best = d;
      nearest = h;
    }
  }
  if (!nearest) return;
  glm::vec3 hp = nearest->transform().position();
  t.lookAt(glm::vec3(hp.x, mp.y, hp.z));
}

void BalloonGun::flyToNextLevel(std::function<void()> cb, std::function<void()> cb1) {
  setCameraSmooth(followCamera.get(), kCameraSnap);
  Me* m = me.get();
  SceneObject* end = _stages.empty() ? nullptr : _stages.back().get();
  end = end ? end->findChild("me_point_end") : nullptr;
  if (Actions* mv = m ? moveTween(m->gameObject()) : nullptr)
    if (end) {
      mv->moveFromPosition = m->transform().position();
      mv->moveToPosition = end->transform().position();
      mv->runAction(false, nullptr);
    }
  Actions* d = dark_screen.get();
  if (!d) {
    if (cb) cb();
    if (cb1) cb1();
    return;
  }
  d->duration = 2;
  d->runAction(true, [cb, cb1](Actions* a) {
    if (cb) cb();
    a->duration = 3;
    a->runAction(false, [cb1](Actions*) {
      if (cb1) cb1();
    });
  });
}

void BalloonGun::updateUI() {
  if (Text* l = label.get()) l->text = std::to_string(cage ? cage->count() : 0);
  SceneObject* self = gameObject();
  SceneObject* main = self->findChild("main");
  if (main) main->setActive(_mode == MODE_START);
  if (_mode == MODE_START) {
    const char* title = _gameResult == RESULT_FAILED ? "Retry" : _gameResult == RESULT_WON ? "Next Level" : "Play";
    setText(main, "bottom/btn_play/title", title);
  }
  if (Text* c = label_coins.get()) c->text = std::to_string(GlobalData::intByKey(GlobalData::KEY_COINS, 0));
  setText(main, "top/label_level", "Level " + std::to_string(_levelIndex + 1));
  setText(main, "bottom/btn_upgrade_speed/level",
          "Lv." + std::to_string(GlobalData::intByKey(GlobalData::KEY_SPEED_LEVEL, 0) + 1));
  setText(main, "bottom/btn_upgrade_speed/coins", std::to_string(getUpgradeCoins(UPGRADE_SPEED)));
  setText(main, "bottom/btn_upgrade_size/level",
          "Lv." + std::to_string(GlobalData::intByKey(GlobalData::KEY_SIZE_LEVEL, 0) + 1));
  setText(main, "bottom/btn_upgrade_size/coins", std::to_string(getUpgradeCoins(UPGRADE_SIZE)));
  if (SceneObject* p = setButtonsParent.get()) {
    setActive(p, "btn_set/set", _mode == MODE_START);
    setActive(p, "btn_set/pause", _mode != MODE_START);
  }
  setActive(self, "hold_tip", _showHoldTip);
}

// ---------------------------------------------------------------------------
// Buttons

void BalloonGun::pauseGame(bool yes) { Time::setTimeScale(yes ? 0.0f : 1.0f); }

void BalloonGun::restart() {
  _mode = MODE_LEVEL_START;
  updateUI();
  showSetButtons(false, false);
  Time::setTimeScale(1.0f);
  _skipRandomStageCount = 1;
}

void BalloonGun::onBtnClicked(SceneObject* btn) {
  Utils::playAudio("audio/click", false, 1.0f);
  if (!btn) return;
  const std::string& name = btn->name;
  if (name == "btn_play") {
    if (_gameResult == RESULT_WON) {
      setActive(gameObject(), "main", false);
      flyToNextLevel(
          [this] {
            restart();
            _skipRandomStageCount = 0;
          },
          [this] { updateUI(); });
    } else if (_gameResult == RESULT_FAILED) {
      restart();
    } else {
      restart();
      _skipRandomStageCount = 0;
    }
  } else if (name == "btn_upgrade_speed" || name == "btn_upgrade_size") {
    int32_t type = name == "btn_upgrade_speed" ? UPGRADE_SPEED : UPGRADE_SIZE;
    if (GlobalData::addValueSafe(GlobalData::KEY_COINS, -getUpgradeCoins(type))) {
      GlobalData::addValue(type == UPGRADE_SPEED ? GlobalData::KEY_SPEED_LEVEL : GlobalData::KEY_SIZE_LEVEL, 1);
      updateUI();
    }
  } else if (name == "btn_set") {
    showSetButtons(!_isSetButtonShown, true);
    SceneObject* pause = btn->findChild("pause");
    if (pause && pause->activeSelf()) Time::setTimeScale(_isSetButtonShown ? 0.0f : 1.0f);
  } else if (name == "btn_shake") {
    GlobalData::toggleSwitch(GlobalData::KEY_PHONE_VIBRATE);
    updateSetButtons();
  } else if (name == "btn_sound") {
    GlobalData::toggleSwitch(GlobalData::KEY_PLAY_SOUND);
    updateSetButtons();
  } else if (name == "btn_restart") {
    if (_mode != MODE_START) restart();
  }
}

void BalloonGun::showSetButtons(bool show, bool animated) {
  _isSetButtonShown = show;
  int gen = ++m_setButtonsGeneration;
  Ref<BalloonGun> self(this);
  SetButtons::popOutButtons(this, setButtonsParent.get(), show, animated,
                            [self, gen] { return self && self->m_setButtonsGeneration == gen; });
}

void BalloonGun::updateSetButtons() {
  updateOptionButton("btn_shake", GlobalData::intByKey(GlobalData::KEY_PHONE_VIBRATE, 0) == 0);
  updateOptionButton("btn_sound", GlobalData::intByKey(GlobalData::KEY_PLAY_SOUND, 0) == 0);
}

void BalloonGun::updateOptionButton(const std::string& btn, bool check) {
  SceneObject* parent = setButtonsParent.get();
  SceneObject* b = parent ? parent->findChild(btn) : nullptr;
  if (!b) return;
  setActive(b, "yes", check);
  setActive(b, "no", !check);
}

// ---------------------------------------------------------------------------
// Level building

void BalloonGun::initLevel() {
  explodeAllBalloons(true);
  _coinsCount = 0;
  _gameResult = RESULT_NONE;
  _levelIndex = GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, 0);
  if (_skipCreateStageCount <= 0) createStages();
  --_skipCreateStageCount;
  FollowCamera* cam = followCamera.get();
  setCameraSmooth(cam, kCameraSnap);
  Me* m = me.get();
  SceneObject* first = _stages.empty() ? nullptr : _stages.front().get();
  SceneObject* point = first ? first->findChild("me_point") : nullptr;
  if (m && point) m->transform().setPosition(point->transform().position());
  if (cam && cam->cameraTarget) cam->resetCameraPositionByTarget();
  if (Bow* bow = m ? m->bow.get() : nullptr) bow->setArrowMode(0);
}

void BalloonGun::createStages() {
  Random::initState(_levelIndex);
  for (const Ref<SceneObject>& r : _stages)
    if (SceneObject* s = r.get()) {
      s->setParent(nullptr, true);
      SceneObject::destroy(s);
    }
  _stages.clear();
  SceneObject* parent = _world ? _world->findChild("stages") : nullptr;
  if (_world && !parent) Log::error("BalloonGun: \"world\" has no child \"stages\"");
  if (_skipRandomStageCount < 1) {
    stage_names.clear();
    const int32_t* pair = STAGE_PAIRS[((_levelIndex % 11) + 11) % 11];
    stage_names.push_back("stage_" + std::to_string(pair[0]));
    stage_names.push_back("stage_" + std::to_string(pair[1]));
    stage_names.push_back("stage_boss_" + std::to_string(GlobalData::getIslandIdByLevel(ISLAND_COUNT, _levelIndex)));
    stage_names.push_back("stage_bonus");
  }
  --_skipRandomStageCount;
  for (size_t i = 0; i < stage_names.size(); ++i) {
    const std::string& name = stage_names[i];
    SceneObject* s = SceneObject::instantiate(STAGE_PATH + name, parent);
    if (!s) continue;  // the loader has named the missing template
    float fi = static_cast<float>(i);
    float h = name == "stage_bonus" ? 3 + 3 * (fi - 1) : 3 + 3 * fi;
    s->transform().setLocalPosition(glm::vec3(0, h, 10 * fi));
    _stages.emplace_back(s);
    replaceEnemy(s);
  }
  _currStageIndex = 0;
  SceneObject* last = _stages.empty() ? nullptr : _stages.back().get();
  auto child = [last](const char* path) { return last ? last->findChild(path) : nullptr; };
  SceneObject* c = child("cage");
  cage = Ref<CageSensor>(c ? c->getComponent<CageSensor>() : nullptr);
  SceneObject* t = child("ui/title");
  label = Ref<Text>(t ? t->getComponent<Text>() : nullptr);
  SceneObject* p = child("ui/progress");
  _progress = Ref<Image>(p ? p->getComponent<Image>() : nullptr);
  _endPoint = Ref<SceneObject>(child("end_point"));
  _endMePoint = Ref<SceneObject>(child("me_point_end"));
}

void BalloonGun::replaceEnemy(SceneObject* stage) {
  if (!stage) return;
  std::vector<Ref<SceneObject>> placeholders;
  for (SceneObject* c : stage->children())
    if (c->name.rfind("enemy_1", 0) == 0) placeholders.emplace_back(c);
  for (const Ref<SceneObject>& r : placeholders) {
    SceneObject* ph = r.get();
    if (!ph) continue;
    Transform& t = ph->transform();
    SceneObject* e = SceneObject::instantiate(ENEMY_TEMPLATE, t.position(), t.rotation(), ph->parent());
    if (e) e->setActive(ph->activeSelf());
    SceneObject::destroyImmediate(ph);
  }
}

void BalloonGun::initStage() {
  SceneObject* stage = currentStage();
  if (!stage) return;
  bool last = isLastStage();
  std::vector<Ref<Killer>> list;
  SceneObject* root = last ? _world.get() : stage;
  SceneObject* point = stage->findChild("me_point");
  if (root)
    for (Killer* k : root->getComponentsInChildren<Killer>(false)) {
      if (!k->enabled()) continue;
      if (!last) k->moveTarget = Ref<SceneObject>(point);
      list.emplace_back(k);
    }
  _killers = std::move(list);
  setCameraSmooth(followCamera.get(), kCameraSnap);
  Me* m = me.get();
  Actions* mv = m ? moveTween(m->gameObject()) : nullptr;
  auto arrived = [this, last] {
    Utils::runDelay(this, [this] { setCameraSmooth(followCamera.get(), kCameraFollow); }, 1.0f, false);
    for (Killer* k : killers()) k->setMode(Killer::MODE_WALK);
    if (last) {
      Me* fig = me.get();
      if (Bow* bow = fig ? fig->bow.get() : nullptr) bow->setArrowMode(1);
      if (SceneObject* s = currentStage())
        if (SceneObject* g = s->findChild("global_collider"))
          if (Actions* a = g->getComponent<Actions>()) a->runAction(false, nullptr);
    }
  };
  if (mv && point) {
    mv->moveFromPosition = m->transform().position();
    mv->moveToPosition = point->transform().position();
    mv->runAction(false, [arrived](Actions*) { arrived(); });
  } else {
    if (m && point) m->transform().setPosition(point->transform().position());
    arrived();
  }
}

void BalloonGun::explodeAllBalloons(bool immediate) {
  Me* m = me.get();
  float meZ = m ? m->transform().position().z : 0.0f;
  std::vector<Ref<BallBullet>> all;
  for (SceneObject* r : Engine::instance().roots())
    for (BallBullet* b : r->getComponentsInChildren<BallBullet>(false)) all.emplace_back(b);
  for (const Ref<BallBullet>& rb : all) {
    BallBullet* b = rb.get();
    if (!b) continue;
    if (!immediate && b->transform().position().z > meZ) {
      Utils::runDelay(
          this,
          [rb] {
            BallBullet* x = rb.get();
            if (!x) return;
            if (Balloon* balloon = x->getBalloon()) balloon->explode(true);
            SceneObject::destroy(x->gameObject());
          },
          Random::range(0.0f, 1.0f), false);
    } else {
      if (Balloon* balloon = b->getBalloon()) balloon->explode(false);
      SceneObject::destroy(b->gameObject());
    }
  }
}

// ---------------------------------------------------------------------------
// Report

void BalloonGun::report(Json& out) const {
  out["_mode"] = _mode;
  out["_level"] = _levelIndex;
  out["_gameResult"] = _gameResult;
  out["_coinsCount"] = _coinsCount;
  out["_currStageIndex"] = _currStageIndex;
  out["stage_names"] = stage_names;
  out["killers"] = _killers ? static_cast<int>(_killers->size()) : 0;
  int flown = 0;
  for (Killer* k : killers())
    if (k->isFlyAway()) ++flown;
  out["flown"] = flown;
  out["caught"] = getCatchedEnemyCount();
}
