/*
 * Drives a level as a mode machine stepped once a frame. update() refreshes the cage counter, ends
 * stray presses and, unless a wait is running, lets handleMode() act on _mode. In play,
 * playStage() turns the pointer into aiming, inflating and shooting, and asks isStageClear()
 * whether to move on. Buttons, the figure's failure callback and delayed steps change the mode
 * from outside that loop, so each checks the mode or a generation counter first or leaves the work
 * to the next handleMode(). updateUI() redraws the screen from the current state and has to follow
 * a change to it.
 */
#include "balloongun/BalloonGun.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "balloongun/BallBullet.h"
#include "balloongun/BalloonGunLevelBuilder.h"
#include "shared/Balloon.h"
#include "balloongun/Bow.h"
#include "balloongun/CageSensor.h"
#include "balloongun/Killer.h"
#include "balloongun/Me.h"
#include "camera/FollowCamera.h"
#include "core/Actions.h"
#include "core/GlobalData.h"
#include "core/Lang.h"
#include "core/LevelFlow.h"
#include "core/Utils.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Layers.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/Text.h"
#include "ui/SetButtons.h"

// Only these five fields are bound by name. label, cage and _progress are not among them, so the
// code below tests them before use.
REGISTER_COMPONENT(BalloonGun) {
  t.base<MainController>();
  t.field("me", &BalloonGun::me);
  t.field("followCamera", &BalloonGun::followCamera);
  t.field("label_coins", &BalloonGun::label_coins);
  t.field("dark_screen", &BalloonGun::dark_screen);
  t.field("setButtonsParent", &BalloonGun::setButtonsParent);
}

namespace {
// Seconds put into _waitTime after a shot.
constexpr float kShotPause = 0.1f;
constexpr float kRayLength = 1000.0f;
constexpr float kShakeStep = 0.05f;   // seconds
constexpr float kShakeAngle = 7.0f;   // degrees
constexpr float kFailedStampSize = 72.0f;
constexpr float kFailedStampTilt = 10.0f;  // degrees
const Color kPrice{1.0f, 1.0f, 1.0f, 1.0f};
const Color kGreyPrice{0.6f, 0.63f, 0.67f, 1.0f};  // 9AA0AA

// A missing root, object or Text is passed over silently, so updateUI() can hand in a null "main"
// without testing it at each call.
void setText(SceneObject* root, const std::string& path, const std::string& value) {
  SceneObject* o = root ? root->findChild(path) : nullptr;
  if (!o) return;
  if (Text* t = o->getComponent<Text>()) t->text = value;
}

void setActive(SceneObject* root, const std::string& path, bool on) {
  if (SceneObject* o = root ? root->findChild(path) : nullptr) o->setActive(on);
}

// `o` is the object of `c` or one below it.
bool within(const SceneObject* o, const Component* c) {
  // Null on either side means "not within", so pointerRay() skips nothing when no bullet or
  // balloon is held.
  if (!o || !c) return false;
  const SceneObject* root = c->gameObject();
  return o == root || o->isChildOf(root);
}
}  // namespace

// ---------------------------------------------------------------------------
// Creation

void BalloonGun::start() {
  // The stored level is kept: the player resumes where they left off.
  _world = Ref<SceneObject>(SceneObject::find("world"));
  if (!_world) Log::error("BalloonGun: no scene object \"world\"; no stages can be built");
  Me* m = me.get();
  Bow* bow = m ? m->bow.get() : nullptr;
  if (!m || !bow) Log::error("BalloonGun: the figure \"me\" or its bow is not set on the controller");
  // The rest pose has to be taken before any aiming turns the bow; update() eases back to it
  // between shots.
  if (bow) _originalBowRotaion = bow->transform().localRotation();
  if (FollowCamera* cam = followCamera.get()) {
    cam->init();
    if (m) cam->setCameraTarget(m->gameObject());
    cam->resetCameraPositionByTarget();
  }
  if (bow) bow->draw();
  initLevel();  // arms the failure callback too
  _skipCreateStageCount = 1;
  updateUI();
  if (Actions* d = dark_screen.get()) {
    d->gameObject()->setActive(true);
    d->runAction(false, nullptr);
  }
  showSetButtons(false, false);
  updateSetButtons();
  // Holding does nothing on the start screen, so its first hint stays off:
  // the play's own "hold_tip" shows the gesture once play has begun.
}

// The callback holds a Ref and tests it rather than using a bare this, so a figure that outlives
// the controller calls nothing.
void BalloonGun::armFailure() {
  Ref<BalloonGun> self(this);
  if (Me* m = me.get()) m->setCallback([self] {
      if (self) self->onFailed();
    });
}

void BalloonGun::onFailed() {
  // Only a level in play can be lost; a touch on a result screen or during
  // the success sequence keeps the callback for the next try.
  if (_mode != MODE_STAGE_START && _mode != MODE_PLAYING && _mode != MODE_STAGE_CLEAR) {
    armFailure();
    return;
  }
  // Only the hold, the mode and the screen change here. The result, the idle killers, the stamp
  // and the sound follow when handleMode() next runs and finds MODE_FAILED.
  clearHold();
  _mode = MODE_FAILED;
  updateUI();
}

void BalloonGun::showFailedStamp() {
  SceneObject* stamp = Utils::showSealText(Lang::text(FAILED_STAMP), 0.25f, 2.0f);
  if (!stamp) return;
  // Smaller and less tilted than a win's, at the panel's own spot between
  // the level title and Retry, so it covers neither.
  if (Text* t = stamp->getComponent<Text>()) t->fontSize = kFailedStampSize;
  stamp->transform().setLocalEulerAngles(glm::vec3(0, 0, kFailedStampTilt));
  SceneObject* main = gameObject()->findChild("main");
  SceneObject* at = main ? main->findChild("stamp_point") : nullptr;
  if (at) {
    // updateUI() has only just switched "main" on, so the layout is brought up to date before the
    // world position of "stamp_point" is read.
    RectLayout::syncTree(gameObject());
    stamp->transform().setPosition(at->transform().position());
  }
}

// With nothing on the bow this only clears the press flag and the reference. Otherwise the balloon
// is burst first, since it is reached through the bullet that is destroyed next.
void BalloonGun::clearHold() {
  _touchdown = false;
  Me* m = me.get();
  Bow* bow = m ? m->bow.get() : nullptr;
  if (!bow) return;
  if (BallBullet* b = bow->_bullet.get()) {
    if (Balloon* balloon = b->getBalloon()) balloon->explode(false);
    SceneObject::destroy(b->gameObject());
  }
  bow->_bullet = nullptr;
}

// ---------------------------------------------------------------------------
// Frame

void BalloonGun::update() {
  // The test for an empty list also keeps the division below from dividing by zero. With 2 of 4
  // enemies in the cage the label shows 2 and the bar fills to 0.5.
  if (label && _killers && !_killers->empty()) {
    int n = cage ? cage->count() : 0;
    label->text = std::to_string(n);
    if (Image* p = _progress.get()) p->fillAmount = static_cast<float>(n) / static_cast<float>(_killers->size());
  }
  // A release that the stage play does not see (another mode, or the pause
  // after a shot) still ends the press.
  if (Input::getMouseButtonUp(0) && (_mode != MODE_PLAYING || _waitTime > 0)) clearHold();
  // Nothing below runs during a wait: no mode step, no turning. The counter and the release are
  // handled above it so that they still work then.
  if (waiting()) return;
  handleMode();
  // While the player aims, playStage() turns the bow, so the figure's turning and the bow's return
  // to rest are left out.
  if (_touchdown) return;
  lookNearestEnemy();
  Me* m = me.get();
  if (Bow* bow = m ? m->bow.get() : nullptr) {
    Transform& t = bow->transform();
    glm::quat a = t.localRotation(), b = _originalBowRotaion;
    // q and -q are the same rotation. Flipping the sign when the dot product is negative makes the
    // blend take the shorter way round.
    if (glm::dot(a, b) < 0) b = -b;
    // Covers a tenth of the remaining difference each frame; the sum of two unit quaternions is
    // not of unit length, hence the normalize.
    t.setLocalRotation(glm::normalize(a + (b - a) * 0.1f));
  }
}

// Takes one step per call, so a mode set here is acted on at a later call. MODE_START and
// MODE_SUCCESS have no case: the machine rests there until a button or a delayed step moves it on.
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
      // rfind with position 0 can match only at the start, so this tests for the name prefix.
      if (SceneObject* s = currentStage(); s && s->name.rfind("stage_boss_", 0) == 0) Utils::shakeAndVibrate(2.0f);
      _mode = MODE_PLAYING;
      break;
    case MODE_PLAYING:
      playStage();
      break;
    case MODE_STAGE_CLEAR:
      if (isLastStage()) {
        // The last stage stays in this mode over many frames, calling cageSettled() each time,
        // until the cage can be counted.
        if (cageSettled()) _mode = MODE_WON;
      } else {
        ++_currStageIndex;
        _mode = MODE_STAGE_START;
      }
      break;
    case MODE_FAILED:
      // The result and MODE_START must both be set before updateUI(), which uses them to show
      // "main" and to pick the retry title.
      _gameResult = RESULT_FAILED;
      _mode = MODE_START;
      clearHold();
      _showHoldTip = false;  // the result panel takes the bottom of the screen
      for (Killer* k : killers()) k->setMode(Killer::MODE_IDLE);
      updateUI();
      showFailedStamp();
      Utils::playAudio("audio/fail", false, 1.0f);
      break;
    case MODE_WON:
      // successSequence() sets MODE_SUCCESS itself, so this case runs once per win and the level
      // is not paid again on the next frame.
      successSequence();
      break;
    default:
      break;
  }
}

// Returns false, with `point` untouched, when there is no main camera or the ray meets nothing but
// the held bullet and its balloon. Callers must not use the point then.
bool BalloonGun::pointerRay(glm::vec3& point) const {
  Camera* cam = Camera::main();
  if (!cam) return false;
  Ray r = cam->screenPointToRay(glm::vec2(Input::mousePosition()));
  // Static, so the layer names are looked up on the first call only.
  static const uint32_t mask = Layers::getMask({"ground", "enemy", "debris", "dots"});
  // The bullet on the bow and its balloon sit in the line of sight: aiming
  // looks through them, or the bow would turn to its own balloon.
  Me* m = me.get();
  Bow* bow = m ? m->bow.get() : nullptr;
  BallBullet* held = bow ? bow->_bullet.get() : nullptr;
  Balloon* balloon = held ? held->getBalloon() : nullptr;
  for (const RaycastHit& hit : Physics::raycastAll(r.origin, r.direction, kRayLength, mask)) {
    SceneObject* o = hit.gameObject();
    if (within(o, held) || within(o, balloon)) continue;
    // The first hit that is not skipped wins, so the order in which raycastAll() returns its hits
    // decides the aim point.
    point = hit.point;
    return true;
  }
  return false;
}

void BalloonGun::playStage() {
  bool clear = isStageClear();
  if (clear) {
    _mode = MODE_STAGE_CLEAR;
    // cageSettled() adds up time from here, so its clock must restart with each cleared stage.
    m_settleTime = 0;
  }
  // A press that begins over the UI never sets _touchdown, so using a button neither aims nor
  // inflates.
  if (Input::getMouseButtonDown(0) && !Utils::IsPointerOverUI()) {
    _showHoldTip = false;
    _touchdown = true;
    updateUI();
  }
  Me* m = me.get();
  Bow* bow = m ? m->bow.get() : nullptr;
  // A stage that becomes clear counts as a release: the press ends and the shot goes off even if
  // the button is still down.
  if (clear || Input::getMouseButtonUp(0)) {
    _touchdown = false;
    glm::vec3 p;
    if (pointerRay(p)) {
      if (bow) bow->shootToPosition(p);
      // Set only when the ray found a point. During this pause update() returns early, and a
      // release in it goes to clearHold() instead of shooting.
      _waitTime = kShotPause;
    }
  }
  if (_touchdown) {
    glm::vec3 p;
    // If the ray finds nothing the bow keeps its last direction, while the bullet below goes on
    // inflating.
    if (bow && pointerRay(p)) bow->transform().lookAt(p);
    if (bow) bow->inflectTheBullet();
  }
}

// ---------------------------------------------------------------------------
// Queries

std::vector<Killer*> BalloonGun::killers() const {
  // Skips references whose object is gone, so the result can be shorter than _killers. Code that
  // needs the stage's full number reads _killers->size() instead.
  std::vector<Killer*> out;
  if (!_killers) return out;
  for (const Ref<Killer>& r : *_killers)
    if (Killer* k = r.get()) out.push_back(k);
  return out;
}

SceneObject* BalloonGun::currentStage() const {
  // Covers an empty stage list as well as an index past the end, so callers need only a null test.
  if (_currStageIndex < 0 || _currStageIndex >= static_cast<int32_t>(_stages.size())) return nullptr;
  return _stages[static_cast<size_t>(_currStageIndex)].get();
}

// With four stages, index 3 is the last. The size is cast to a signed type before the subtraction,
// so an empty list gives -1 and index 0 counts as last instead of wrapping to a huge number.
bool BalloonGun::isLastStage() const { return _currStageIndex >= static_cast<int32_t>(_stages.size()) - 1; }

int32_t BalloonGun::getUpgradeCoins(int32_t type) const {
  const char* key = type == UPGRADE_SPEED ? GlobalData::KEY_SPEED_LEVEL
                    : type == UPGRADE_SIZE ? GlobalData::KEY_SIZE_LEVEL
                                           : nullptr;
  if (!key) return 0;
  // Steep enough that a first time round the stages (about 80 coins a
  // level) buys a few levels, not every one: which to buy is a choice.
  const int64_t level = std::max<int64_t>(0, GlobalData::intByKey(key, 0));
  // Worked in 64 bits so that a huge stored level cannot overflow before the cap. Level 0 costs
  // 100 and level 3 costs 400; level 14 reaches 1500, and the 2100 of level 20 is cut to 1500.
  const int64_t price = UPGRADE_BASE_PRICE + UPGRADE_PRICE_STEP * level;
  return static_cast<int32_t>(std::min<int64_t>(price, UPGRADE_MAX_PRICE));
}

int32_t BalloonGun::extraStages(int32_t level) {
  // Levels 0 to 10 give 0, 11 to 21 give 1, and from 22 on 2: level 33 divides to 3 and is
  // clamped. A negative level gives 0.
  return std::clamp(level / STAGE_LOOP, 0, MAX_EXTRA_STAGES);
}

int32_t BalloonGun::getCatchedEnemyCount() const {
  int32_t n = 0;
  for (Killer* k : killers())
    if (k->isCatched) ++n;
  return n;
}

// An enemy is done when it is caught or its head has passed the end point along z. Without a head
// or an end point, only being caught counts.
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

bool BalloonGun::cageSettled() {
  // Each call adds a frame's time, so this must be called once a frame and not used as a plain
  // query.
  m_settleTime += Time::deltaTime();
  if (m_settleTime >= SETTLE_MAX) return true;
  bool falling = false;
  for (Killer* k : killers()) {
    if (k->isCatched) continue;
    SceneObject* h = k->head.get();
    Rigidbody* rb = h ? h->getComponent<Rigidbody>() : nullptr;
    // Falling means an uncaught, physics-driven head moving down faster than 0.5. Slower drift
    // does not hold up the count.
    if (rb && !rb->isKinematic && rb->velocity().y < -0.5f) falling = true;
  }
  // With everyone caught there is nothing to wait for, so this answers before SETTLE_MIN.
  // Otherwise an enemy still dropping at 0.5 s delays the count until it slows, or until 3 s at
  // the latest.
  if (getCatchedEnemyCount() == static_cast<int32_t>(killers().size())) return true;
  return m_settleTime >= SETTLE_MIN && !falling;
}

// The last stage is judged by the cage and the end point, the others by every enemy having flown
// away. A stage with no killers is clear at once.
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
  // Two tallies: _coinsCount is the base of the win bonus, while the stored balance is credited
  // right away and so does not depend on winning.
  _coinsCount += coins;
  GlobalData::addValue(GlobalData::KEY_COINS, coins);
}

// ---------------------------------------------------------------------------
// Success

void BalloonGun::successSequence() {
  _gameResult = RESULT_WON;
  int32_t caught = getCatchedEnemyCount();
  // Taken from the list itself, so an enemy whose object is gone still counts in the total and
  // prevents the bonus.
  int32_t total = _killers ? static_cast<int32_t>(_killers->size()) : 0;
  // Every enemy of the level in the cage pays the level's coins three times
  // more; the bonus and the next level are stored together.
  const bool allCaught = total > 0 && caught / total >= 1;
  // The integer division makes allCaught all or nothing: 3 of 4 gives 0, 4 of 4 gives 1. With 20
  // coins collected the bonus is 60, on top of the 20 already credited.
  const int64_t bonus = allCaught ? static_cast<int64_t>(_coinsCount) * 3 : 0;
  // Paid before the show begins, so a restart during the delays below loses nothing. The 64-bit
  // bonus is capped to fit the 32-bit parameter.
  GlobalData::payLevelWon(static_cast<int32_t>(std::min<int64_t>(bonus, std::numeric_limits<int32_t>::max())));
  explodeAllBalloons(false);
  int32_t rate = 0;
  std::string text;
  float stay;
  if (allCaught) {
    rate = 3;
    text = Lang::text("balloongun.bonus", {{"coins", int64_t{_coinsCount}}, {"rate", int64_t{rate}}});
    stay = 5;
  } else {
    text = Lang::text("common.well_done");
    stay = 3;
  }
  m_winStamp = Ref<SceneObject>(Utils::showSealText(text, 0.25f, stay));
  LevelFlow::playWin();
  if (!_stages.empty())
    if (SceneObject* last = _stages.back().get())
      if (SceneObject* c = last->findChild("confetti")) c->setActive(true);
  // For show only, as the coins are already paid. 5 collected coins send 15 flying, 20 would send
  // 60 and are held to 30; without the full catch the rate is 0 and none fly.
  int32_t fly = std::min(rate * _coinsCount, MAX_FLYING_COINS);
  // The delayed steps compare this copy with the member. restart() bumps the member, so a step
  // left over from this win cannot put the result screen over the new run.
  const int run = m_runGeneration;
  runLevelDelay(
      [this, fly, run] {
        if (run != m_runGeneration) return;  // restarted meanwhile
        Utils::playAudio("audio/cheer", false, 1.0f);
        SceneObject* from = gameObject()->findChild("main");
        SceneObject* icon = nullptr;
        if (Text* l = label_coins.get())
          if (SceneObject* p = l->gameObject()->parent()) icon = p->findChild("icon");
        if (from && icon && fly > 0)
          Utils::coinsFlyToPosition(fly, from->transform().position(), icon->transform().position(),
                                    [](int32_t) {}, 1.0f, 10.0f);
        // Starts 2 s after the win and waits 3 s more, so the result screen comes up about 5 s
        // after the win.
        runLevelDelay(
            [this, run] {
              if (run != m_runGeneration) return;
              // The result screen's title is not to sit under the stamp.
              if (SceneObject* st = m_winStamp.get()) SceneObject::destroy(st);
              _mode = MODE_START;
              updateUI();
            },
            3.0f);
      },
      2.0f);
  // handleMode() has no case for this mode and onFailed() ignores failures in it, so nothing
  // disturbs the sequence until its last step sets MODE_START.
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
    // A far point ahead makes the figure face along +z, whatever the enemies do.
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
  // Uses the figure's own height for the target, so it turns about the vertical only and does not
  // tilt towards a higher or lower head.
  t.lookAt(glm::vec3(hp.x, mp.y, hp.z));
}

// `cb` runs between the two runs of the dark screen and `cb1` after the second. Without a dark
// screen both run at once, in that order, so the next level still starts.
void BalloonGun::flyToNextLevel(std::function<void()> cb, std::function<void()> cb1) {
  BalloonGunLevelBuilder::setCameraSmooth(followCamera.get(), BalloonGunLevelBuilder::CAMERA_SNAP);
  // The figure walks into the cage; a camera following it would sweep over
  // the front bars, so it stays where it stands and only turns to watch.
  if (FollowCamera* cam = followCamera.get()) cam->setFixedCameraPosition(cam->transform().position(), false);
  Me* m = me.get();
  SceneObject* end = _stages.empty() ? nullptr : _stages.back().get();
  end = end ? end->findChild("me_point_end") : nullptr;
  if (Actions* mv = m ? BalloonGunLevelBuilder::moveTween(m->gameObject()) : nullptr)
    if (end) {
      // The walk starts from where the figure stands now, not from a start point stored in the
      // tween.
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
  // The callbacks are captured by value because this function has returned long before the 2 s and
  // 3 s runs end.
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
    const char* title = _gameResult == RESULT_FAILED ? "common.retry" : _gameResult == RESULT_WON ? "common.next_level" : "common.play";
    setText(main, "bottom/btn_play/title", Lang::text(title));
  }
  if (Text* c = label_coins.get()) c->text = std::to_string(GlobalData::intByKey(GlobalData::KEY_COINS, 0));
  // A price the balance cannot pay is greyed.
  for (int32_t type : {UPGRADE_SPEED, UPGRADE_SIZE}) {
    SceneObject* coins = main ? main->findChild(type == UPGRADE_SPEED ? "bottom/btn_upgrade_speed/coins"
                                                                       : "bottom/btn_upgrade_size/coins")
                              : nullptr;
    if (Text* t = coins ? coins->getComponent<Text>() : nullptr)
      t->color = cannotAfford(type) ? kGreyPrice : kPrice;
  }
  // After a win the screen offers the next level, so it names that one.
  const int32_t shown = _mode == MODE_START && _gameResult == RESULT_WON
                            ? GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, _levelIndex + 1)
                            : _levelIndex;
  // Levels are stored from 0 and shown from 1, so stored level 4 reads as 5. The upgrade levels
  // below follow the same rule.
  setText(main, "top/label_level", Lang::text("common.level", {{"level", int64_t{shown} + 1}}));
  setText(main, "bottom/btn_upgrade_speed/level",
          Lang::text("common.upgrade_level", {{"level", int64_t{GlobalData::intByKey(GlobalData::KEY_SPEED_LEVEL, 0)} + 1}}));
  setText(main, "bottom/btn_upgrade_speed/coins", std::to_string(getUpgradeCoins(UPGRADE_SPEED)));
  setText(main, "bottom/btn_upgrade_size/level",
          Lang::text("common.upgrade_level", {{"level", int64_t{GlobalData::intByKey(GlobalData::KEY_SIZE_LEVEL, 0)} + 1}}));
  setText(main, "bottom/btn_upgrade_size/coins", std::to_string(getUpgradeCoins(UPGRADE_SIZE)));
  if (SceneObject* p = setButtonsParent.get()) {
    // Exactly one of the three signs is on. onBtnClicked() reads the pause and resume signs to
    // tell play from the start screen, so they carry state as well as looks.
    setActive(p, "btn_set/set", _mode == MODE_START);
    setActive(p, "btn_set/pause", _mode != MODE_START && !paused());
    setActive(p, "btn_set/resume", _mode != MODE_START && paused());
  }
  setActive(self, "paused", paused());
  setActive(self, "hold_tip", _showHoldTip);
}

// ---------------------------------------------------------------------------
// Buttons

void BalloonGun::pauseGame(bool yes) {
  setPaused(yes);
  updateUI();
}

void BalloonGun::restart() {
  // Bumped first so that pending steps of a win do nothing. One of them would have removed the
  // stamp, which is why the stamp is destroyed here.
  ++m_runGeneration;
  if (SceneObject* st = m_winStamp.get()) SceneObject::destroy(st);
  clearHold();
  // A restart while the win plays out starts the level now stored (the next
  // one), so it gets that level's stages, not the old level's names.
  const bool won = _gameResult == RESULT_WON;
  restartLevel();
  updateUI();
  showSetButtons(false, false);
  // The play button sets this back to 0 after a win or on a first play, so the 1 stays for a retry
  // and for the restart button in a level not yet won.
  _skipRandomStageCount = won ? 0 : 1;
}

void BalloonGun::onBtnClicked(SceneObject* btn) {
  if (!btn) {
    Utils::playAudio("audio/click", false, 1.0f);
    return;
  }
  const std::string& name = btn->name;
  bool upgrade = name == "btn_upgrade_speed" || name == "btn_upgrade_size";
  // Means something only when `upgrade` is true; every other button also gets UPGRADE_SIZE here.
  int32_t upgradeType = name == "btn_upgrade_speed" ? UPGRADE_SPEED : UPGRADE_SIZE;
  // A refused upgrade sounds refused instead of clicking.
  Utils::playAudio(upgrade && cannotAfford(upgradeType) ? REFUSED_SOUND : "audio/click", false, 1.0f);
  if (name == "btn_play") {
    if (_gameResult == RESULT_WON) {
      // Hidden by hand, since the mode stays MODE_START until restart() runs in the first
      // callback. It also keeps the play button from being pressed again during the walk.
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
  } else if (upgrade) {
    int32_t type = upgradeType;
    // The purchase's own answer decides between refreshing the screen and shaking; the earlier
    // cannotAfford() only chose the sound.
    if (GlobalData::buyUpgrade(type == UPGRADE_SPEED ? GlobalData::KEY_SPEED_LEVEL : GlobalData::KEY_SIZE_LEVEL,
                               getUpgradeCoins(type))) {
      updateUI();
    } else {
      shakeRefused(btn);
    }
  } else if (name == "btn_set") {
    // Flips _isSetButtonShown before the pause below reads it, so opening the panel pauses and
    // closing it resumes. On the start screen neither sign is active and nothing is paused.
    showSetButtons(!_isSetButtonShown, true);
    SceneObject* pause = btn->findChild("pause");
    // During play (the gear shows pause or resume) the open panel pauses.
    SceneObject* resume = btn->findChild("resume");
    if ((pause && pause->activeSelf()) || (resume && resume->activeSelf())) pauseGame(_isSetButtonShown);
  } else if (SetButtons::toggleOptionButton(setButtonsParent.get(), name)) {
    // "btn_shake" / "btn_sound": the switch flipped and its icons shown, as on every panel.
  } else if (name == "btn_restart") {
    if (_mode != MODE_START) restart();
  }
}

bool BalloonGun::cannotAfford(int32_t type) const {
  return GlobalData::intByKey(GlobalData::KEY_COINS, 0) < getUpgradeCoins(type);
}

void BalloonGun::shakeRefused(SceneObject* btn) {
  // Entries whose button is gone are dropped first, so the list does not grow with dead
  // references.
  std::erase_if(m_shaking, [](const Ref<SceneObject>& r) { return !r; });
  for (const Ref<SceneObject>& r : m_shaking)
    if (r.get() == btn) return;  // already shaking
  m_shaking.emplace_back(btn);
  // A quick wobble about the button's centre: right, left, back upright.
  Ref<SceneObject> b(btn);
  Ref<BalloonGun> self(this);
  // Runs at every way out of the wobble, also when the button vanishes midway. Without it the
  // button would stay listed as shaking and never wobble again.
  auto done = [self, b] {
    if (self) std::erase_if(self->m_shaking, [&](const Ref<SceneObject>& r) { return r.get() == b.get(); });
  };
  Utils::RotateTo(btn->transform(), kShakeStep, glm::vec3(0, 0, kShakeAngle), false, [b, done] {
    if (!b) return done();
    // Twice the time because the swing from +7 to -7 degrees is twice as wide, which keeps the
    // speed even. The whole wobble takes 0.05 + 0.1 + 0.05 = 0.2 s.
    Utils::RotateTo(b->transform(), 2 * kShakeStep, glm::vec3(0, 0, -kShakeAngle), false, [b, done] {
      if (!b) return done();
      Utils::RotateTo(b->transform(), kShakeStep, glm::vec3(0.0f), false, done);
    });
  });
}

void BalloonGun::showSetButtons(bool show, bool animated) {
  _isSetButtonShown = show;
  int gen = ++m_setButtonsGeneration;
  Ref<BalloonGun> self(this);
  // The last argument is a test that turns false once a later call has bumped the counter or the
  // controller is gone.
  SetButtons::popOutButtons(this, setButtonsParent.get(), show, animated,
                            [self, gen] { return self && self->m_setButtonsGeneration == gen; });
}

void BalloonGun::updateSetButtons() { SetButtons::showOptionButtons(setButtonsParent.get()); }

void BalloonGun::updateOptionButton(const std::string& btn, bool check) {
  SceneObject* parent = setButtonsParent.get();
  SceneObject* b = parent ? parent->findChild(btn) : nullptr;
  if (!b) return;
  setActive(b, "yes", check);
  setActive(b, "no", !check);
}

// ---------------------------------------------------------------------------
// Level building (BalloonGunLevelBuilder)

void BalloonGun::initLevel() { BalloonGunLevelBuilder(*this).initLevel(); }
// Each of these calls makes a temporary builder around this controller, so whatever must last from
// one call to the next has to live in the controller's fields.
void BalloonGun::createStages() { BalloonGunLevelBuilder(*this).createStages(); }
void BalloonGun::replaceEnemy(SceneObject* stage) { BalloonGunLevelBuilder(*this).replaceEnemy(stage); }
void BalloonGun::initStage() { BalloonGunLevelBuilder(*this).initStage(); }
void BalloonGun::explodeAllBalloons(bool immediate) { BalloonGunLevelBuilder(*this).explodeAllBalloons(immediate); }

// ---------------------------------------------------------------------------
// Report

void BalloonGun::report(Json& out) const {
  out["_mode"] = _mode;
  out["_level"] = _levelIndex;
  out["_gameResult"] = _gameResult;
  out["_coinsCount"] = _coinsCount;
  out["_currStageIndex"] = _currStageIndex;
  out["stage_names"] = stage_names;
  // The full list size, 0 also while the list is unset. "flown" and "caught" go through killers(),
  // which skips objects that are gone, so they may not add up to it.
  out["killers"] = _killers ? static_cast<int>(_killers->size()) : 0;
  int flown = 0;
  for (Killer* k : killers())
    if (k->isFlyAway()) ++flown;
  out["flown"] = flown;
  out["caught"] = getCatchedEnemyCount();
}
