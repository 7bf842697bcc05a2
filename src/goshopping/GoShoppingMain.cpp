/*
 * Runs one street of the game as a state machine on _mode, advanced by update(). A level start
 * builds the street and counts its pieces, the truck drives in, and a press outside the UI begins
 * play. Play compares the share of pieces on the truck with the completion ratio and ends either
 * in the failure screen or in the drive to the bridge, the unloading and the success screen. Truck
 * movements and delayed calls set the next mode from their callbacks, so update() idles in the
 * modes between. Coins and upgrade levels live in the store and are read again whenever the
 * buttons are refreshed.
 */
#include "goshopping/GoShoppingMain.h"

#include <algorithm>
#include <any>
#include <cmath>

#include "camera/FollowCamera.h"
#include "core/Actions.h"
#include "core/GlobalData.h"
#include "core/Lang.h"
#include "core/LevelFlow.h"
#include "core/Utils.h"
#include "goshopping/Bridge.h"
#include "goshopping/BridgeCreator.h"
#include "goshopping/House.h"
#include "goshopping/ShoppingBus.h"
#include "goshopping/StoredRange.h"
#include "goshopping/WalkMan.h"
#include "goshopping/YellowWorker.h"
#include "platform/base/Color.h"
#include "platform/render/Camera.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/kits/SplinePathFollower.h"
#include "platform/prefs/Prefs.h"
#include "platform/kits/SplineRoad.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"
#include "ui/SetButtons.h"
#include "ui/XProgress.h"

REGISTER_COMPONENT(GoShoppingMain) {
  t.base<MainController>();
  t.field("world", &GoShoppingMain::world);
  t.field("levelLabel", &GoShoppingMain::levelLabel);
  t.field("followCamera", &GoShoppingMain::followCamera);
  t.field("progress", &GoShoppingMain::progress);
  t.field("setButtons", &GoShoppingMain::setButtons);
}

namespace {
void setText(SceneObject* root, const std::string& path, const std::string& value) {
  SceneObject* o = root ? root->findChild(path) : nullptr;
  if (Text* t = o ? o->getComponent<Text>() : nullptr) t->text = value;
}

// Ties an upgrade type to its button under "normal/bottom". onBtnClicked compares the same names
// as literals, so a renamed button has to change in both places.
struct Upgrade {
  int32_t type;
  const char* button;
};
constexpr Upgrade kUpgrades[] = {{GoShoppingMain::UPGRADE_SPEED, "btn_upgrade_speed"},
                                 {GoShoppingMain::UPGRADE_AMOUNT, "btn_upgrade_amount"},
                                 {GoShoppingMain::UPGRADE_CAPACITY, "btn_upgrade_capacity"}};
}  // namespace

// Number of full passes through the templates: levels 0 to LEVEL_TEMPLATE_COUNT - 1 give 0, the
// next set gives 1. A negative level counts as 0.
int32_t GoShoppingMain::loopOf(int32_t level) { return std::max(0, level) / LEVEL_TEMPLATE_COUNT; }

// Adds a quarter per loop: 1, 1.25, 1.5 and so on, until HARDEST_LOOP stops the growth.
float GoShoppingMain::pieceLifeFactor(int32_t level) {
  return 1.0f + 0.25f * static_cast<float>(std::min(loopOf(level), HARDEST_LOOP));
}

// Gives 0.2 on the first loop, 0.25 on the second and 0.3 from the third on.
float GoShoppingMain::collapseShareFor(int32_t level) {
  return 0.2f + 0.05f * static_cast<float>(std::min(loopOf(level), 2));
}

int32_t GoShoppingMain::storedLevel() { return storedInRange(GlobalData::KEY_CURRENT_LEVEL, 0, MAX_LEVEL); }

// An unknown type gives null, which buyUpgrade and getUpgradeCoins test before they touch the
// store.
const char* GoShoppingMain::upgradeKey(int32_t type) {
  switch (type) {
    case UPGRADE_SPEED: return GlobalData::KEY_SPEED_LEVEL;
    case UPGRADE_AMOUNT: return GlobalData::KEY_AMOUNT_LEVEL;
    case UPGRADE_CAPACITY: return GlobalData::KEY_CAPACITY_LEVEL;
    default: return nullptr;
  }
}

void GoShoppingMain::awake() {
  // any_cast matches the exact type held, so both integer types are tried; a message with another
  // payload is ignored.
  registerMessage("OnMessageAddCoins", [this](const std::any& a) {
    if (auto* n = std::any_cast<int32_t>(&a)) OnMessageAddCoins(*n);
    else if (auto* i = std::any_cast<int>(&a)) OnMessageAddCoins(*i);
  });
  // Makes the first update() that is not waiting build the level.
  _mode = MODE_LEVEL_START;
}

void GoShoppingMain::start() {
  if (SetButtons* s = setButtons.get())
    s->setCallback([this](const std::string& name) {
      if (name == "btn_restart") {
        requestRestart();
      } else if (name == "btn_set") {
        // As in the other games, the open panel holds play.
        if (SetButtons* b = setButtons.get(); b && _mode == MODE_PLAYING) setPaused(b->_isSetButtonShown);
      }
    });
  if (FollowCamera* cam = followCamera.get()) {
    cam->init();
    // Kept before fitFieldOfView changes the camera, so later fits start from the authored angle
    // and do not build on each other. While it is 0 or less, no fit takes place.
    m_authoredFov = cam->_targetFieldOfView;
  }
  fitFieldOfView(true);
}

void GoShoppingMain::fitFieldOfView(bool immediate) {
  FollowCamera* fc = followCamera.get();
  Camera* cam = fc ? fc->getComponent<Camera>() : nullptr;
  if (!cam || m_authoredFov <= 0) return;
  const float aspect = cam->aspect();
  // update() calls this each frame; the work is done again just when the screen's shape has
  // changed.
  if (aspect == m_fittedAspect) return;
  m_fittedAspect = aspect;
  // Keep at least the width the street was framed with at 9:16; wider
  // screens keep the authored height and see more at the sides.
  const float halfV = glm::radians(m_authoredFov) * 0.5f;
  float fov = m_authoredFov;
  // tan(halfV) * DESIGN_ASPECT is half the framed width at unit distance, and dividing by the real
  // aspect gives the half height that keeps it. With 60 degrees authored, a screen at 0.8 of the
  // design aspect gets about 71.6.
  if (aspect > 0 && aspect < DESIGN_ASPECT)
    fov = glm::degrees(2.0f * std::atan(std::tan(halfV) * DESIGN_ASPECT / aspect));
  // On very narrow screens this cap wins over the kept width.
  fov = std::min(fov, 90.0f);
  fc->setFieldOfView(fov);
  // Writes the angle straight into the follower's current value and the camera, so the first view
  // already has it.
  if (immediate) {
    fc->_currFieldOfView = fov;
    cam->fieldOfView = fov;
  }
}

void GoShoppingMain::onBtnClicked(SceneObject* btn) {
  Utils::playAudio("audio/click");
  if (!btn) return;
  const std::string& n = btn->name;
  if (n == "btn_play" || n == "btn_next") {
    _mode = MODE_LEVEL_START;
  } else if (n == "btn_restart") {
    requestRestart();
  } else if (n == "btn_upgrade_speed") {
    buyUpgrade(UPGRADE_SPEED);
  } else if (n == "btn_upgrade_amount") {
    buyUpgrade(UPGRADE_AMOUNT);
  } else if (n == "btn_upgrade_capacity") {
    buyUpgrade(UPGRADE_CAPACITY);
  }
}

// The wait is cleared last, because update() returns early while one is running and would hold the
// restart back.
void GoShoppingMain::requestRestart() {
  restartLevel();
  _restart = true;
  _waitTime = 0;
}

// Can raise the capacity but not lower it, so it must follow whatever sets the truck's own
// capacity, and the count of pieces must be complete. Rounding up matters: with a ratio of 0.8,
// 101 pieces need 81 places, since 80 would fall short of the ratio.
void GoShoppingMain::applyStreetCapacity() {
  // Every street can be completed without an upgrade: the truck holds at
  // least the completion share; the capacity upgrade is what the whole
  // street (the perfect bonus) of a long one needs.
  if (ShoppingBus* bus = _bus.get())
    bus->capacity = std::max(bus->capacity, static_cast<int32_t>(std::ceil(COMPLETE_RATIO * static_cast<float>(_houseDebrisCount))));
}

void GoShoppingMain::buyUpgrade(int32_t type) {
  const char* key = upgradeKey(type);
  if (!key) return;
  // At the top of the range another level would change nothing.
  if (ShoppingBus::storedUpgradeLevel(key) >= ShoppingBus::MAX_UPGRADE_LEVEL) return;
  // The price and the level go together or not at all: a kill (or a failed
  // write) between the two never takes the coins for nothing.
  const int32_t price = getUpgradeCoins(type);
  const bool bought = Prefs::transaction([&] {
    if (!GlobalData::addValueSafe(GlobalData::KEY_COINS, -price)) return false;
    // The level is read again inside the transaction, and a result of false from either step makes
    // the purchase count as not bought.
    return GlobalData::setIntIfBigger(key, ShoppingBus::storedUpgradeLevel(key) + 1);
  });
  if (!bought) return;
  // The truck takes its values from the new level first; the street's minimum is then applied on
  // top.
  if (ShoppingBus* bus = _bus.get()) bus->resetCapacityAndWorkerAmount();
  applyStreetCapacity();
  updateUI();
}

void GoShoppingMain::OnMessageAddCoins(int32_t num) {
  GlobalData::addValue(GlobalData::KEY_COINS, num);
  updateUI();
}

// Level 0 costs 100, level 5 costs 600, and from level 19 on the price stays at 2000. The 64-bit
// sum cannot overflow before it is clamped. An unknown type costs 0.
int32_t GoShoppingMain::getUpgradeCoins(int32_t type) const {
  const char* key = upgradeKey(type);
  if (!key) return 0;
  const int64_t level = ShoppingBus::storedUpgradeLevel(key);
  return static_cast<int32_t>(std::clamp<int64_t>(100 * level + 100, INT32_MIN, 2000));
}

// m_result is negative until the truck leaves. After that the bar shows the result kept then, even
// while the truck is being emptied.
float GoShoppingMain::shownPercent() const { return m_result >= 0 ? m_result : getGarbageTakenPercent(); }

// A fraction in spite of the name: 30 of 120 pieces give 0.25.
float GoShoppingMain::getGarbageTakenPercent() const {
  const ShoppingBus* bus = _bus.get();
  const float n = bus ? static_cast<float>(bus->getGarbageCount()) : 0.0f;
  // A level without pieces reads as empty rather than dividing by zero.
  return _houseDebrisCount > 0 ? n / static_cast<float>(_houseDebrisCount) : 0.0f;
}

void GoShoppingMain::initLevel() {
  // What the last try still had scheduled (the drive to the bridge, the drive
  // off, a late stamp, coin tips) must not reach this street's truck: the
  // set-up cancels the level's calls.
  if (!beginSetUp()) return;
  _restart = false;
  _isLevelCompeleted = false;
  _isPerfectCompleted = false;
  m_firstCompletion = false;
  m_result = -1;
  m_stampFreeAt = 0;
  // The crew and the walkers' registry are cleared before the old street is destroyed, so neither
  // list carries over into the new one.
  YellowWorker::removeAllWorkders();
  WalkMan::resetRegistry();

  _houses.clear();
  _bus = nullptr;
  _mall = nullptr;
  _houseDebrisCount = 0;
  SceneObject* w = world.get();
  SceneObject* parent = w ? w->findChild("level_parent") : nullptr;
  if (!parent) {
    Log::error("GoShoppingMain: no \"world\" with a child \"level_parent\"; no level is built");
    return;
  }
  // Destroyed at once, because the searches below start at parent and could otherwise still find
  // the last street's houses and truck.
  Utils::DestroyAllChildren(parent, true);
  const std::string path = levelTemplatePath(_level);
  SceneObject* level = SceneObject::instantiate(path, parent);
  if (!level) {
    Log::error("GoShoppingMain: the level template \"" + path + "\" could not be built");
    return;
  }
  if (SceneObject* g = level->findChild("available_ground")) g->setActive(false);
  // startUnloading looks for the road under "level_parent/level", so the instance needs this name
  // whatever the template is called.
  level->name = "level";
  // Comes before the searches for houses and truck, so that objects added by the creators are
  // found too.
  Utils::createAllCreators(level);

  // A house is set up before it is toughened and counted. On the first loop toughen is skipped and
  // the houses stay as they were set up.
  for (House* h : parent->getComponentsInChildren<House>()) {
    h->init();
    if (loopOf(_level) > 0) h->toughen(pieceLifeFactor(_level), collapseShareFor(_level));
    _houseDebrisCount += h->getGarbageCount();
    _houses.emplace_back(h);
  }
  ShoppingBus* bus = parent->getComponentInChildren<ShoppingBus>();
  _bus = bus;
  _mall = parent->getComponentInChildren<Bridge>();
  if (!bus) {
    Log::error("GoShoppingMain: the level \"" + path + "\" has no ShoppingBus");
    updateUI();
    return;
  }
  bus->init();
  // Needs both the finished count of pieces and the truck's capacity from init().
  applyStreetCapacity();
  bus->updateUI();

  SceneObject* t = level->findChild("truck_position");
  const glm::vec3 target = t ? t->transform().position() : bus->transform().position();
  if (SplinePathFollower* f = bus->gameObject()->getComponent<SplinePathFollower>()) {
    // The drive starts at the path point nearest to a spot 30 units before the stop along z: a
    // stop at z = 50 is projected from z = 20. The follower gets the matching percent, so its
    // position on the path agrees with the transform.
    SplinePath::Projection p = f->project(target - glm::vec3(0, 0, 30));
    bus->transform().setPosition(p.position);
    f->setStartPercent(p.percent);
  }
  if (FollowCamera* cam = followCamera.get()) {
    cam->setCameraTarget(bus->gameObject());
    cam->resetCameraPositionByTarget();
  }
  // Until this callback runs the mode stays MODE_DRIVING_IN, for which update() has no case.
  bus->moveToPosition(target, [this] { _mode = MODE_TRUCK_IN_PLACE; });
  updateUI();
  showConfetti(false);
  // The upgrade buttons are hidden on the very first street.
  if (SceneObject* b = gameObject()->findChild("normal/bottom")) b->setActive(_level != 0);
  if (!m_firstHintShown) {
    m_firstHintShown = true;
    LevelFlow::showFirstHint(gameObject()->findChild("normal"), _level);
  }
}

void GoShoppingMain::updateUI() {
  if (XProgress* p = progress.get()) p->setProgress(shownPercent(), false);
  if (Text* l = levelLabel.get()) l->text = Lang::text("common.level", {{"level", int64_t{_level} + 1}});
  showPanels();
  updateUpgradeButton();
}

void GoShoppingMain::updateUpgradeButton() {
  const int32_t coins = GlobalData::intByKey(GlobalData::KEY_COINS, 0);
  for (const Upgrade& u : kUpgrades) {
    SceneObject* btn = gameObject()->findChild(std::string("normal/bottom/") + u.button);
    if (!btn) continue;
    // Levels are stored from 0 and shown from 1. The demo player compares this text with the one
    // for level 1 to choose what to buy first.
    setText(btn, "level", Lang::text("common.upgrade_level", {{"level", int64_t{ShoppingBus::storedUpgradeLevel(upgradeKey(u.type))} + 1}}));
    const int32_t price = getUpgradeCoins(u.type);
    if (SceneObject* c = btn->findChild("coins"))
      if (Text* t = c->getComponent<Text>()) {
        t->text = std::to_string(price);
        // The demo player reads affordability from this colour: it skips a price whose green is
        // below 0.5.
        t->color = coins >= price ? Color(1, 1, 1, 1) : Color(1, 0, 0, 1);
      }
    if (u.type == UPGRADE_AMOUNT) {
      const ShoppingBus* bus = _bus.get();
      // Before a truck exists, the crew size is worked out from the stored level.
      const int32_t n = bus ? bus->maxWorkerAmount
                            : ShoppingBus::workerAmountForLevel(ShoppingBus::storedUpgradeLevel(GlobalData::KEY_AMOUNT_LEVEL));
      setText(btn, "title", Lang::text("goshopping.crew", {{"count", int64_t{n}}}));
    }
  }
}

void GoShoppingMain::showConfetti(bool show) {
  SceneObject* w = world.get();
  SceneObject* c = w ? w->findChild("confetti") : nullptr;
  if (!c) return;
  c->setActive(show);
  if (show)
    for (ParticleSystem* p : c->getComponentsInChildren<ParticleSystem>()) p->play();
}

// Spreads the tips over three seconds: a count of 6 starts one every 0.5 s, from 0 to 2.5. With a
// count of 0 the loop body, and so the division, is not reached, but the sound still plays.
void GoShoppingMain::showCoinsTip(int32_t count) {
  Utils::playAudio("audio/coins_short");
  for (int32_t i = 0; i < count; ++i) {
    runLevelDelay(
        [this] {
          ShoppingBus* bus = _bus.get();
          if (!bus) return;
          const glm::vec3 p = bus->transform().position() + Random::insideUnitSphere() * 5.0f;
          if (SceneObject* tip = Utils::tipTextWorldSpace(p, "+1", "sprites/coin", 1.0f, 0.5f))
            tip->transform().setLocalScale(glm::vec3(0.8f));
        },
        3.0f / static_cast<float>(count) * static_cast<float>(i));
  }
}

// The callback runs on every path, at once if the object or its Actions is missing. The title is
// hidden during the fade and comes back after a fade to black.
void GoShoppingMain::playBlackScreenAnimation(bool changeToBlack, std::function<void()> callback) {
  SceneObject* black = gameObject()->findChild("black_screen");
  if (!black) {
    if (callback) callback();
    return;
  }
  black->setActive(true);
  SceneObject* title = black->findChild("title");
  if (title) title->setActive(false);
  Actions* a = black->getComponent<Actions>();
  if (!a) {
    if (callback) callback();
    return;
  }
  // Held as a Ref because the title may be gone by the time the action ends.
  Ref<SceneObject> titleRef = title;
  a->runAction(!changeToBlack, [titleRef, changeToBlack, callback](Actions*) {
    if (changeToBlack)
      if (SceneObject* t = titleRef.get()) t->setActive(true);
    if (callback) callback();
  });
}

// With no workers out the loop finds nothing and the answer is true.
bool GoShoppingMain::crewDone() const {
  // Workers stuck for good (or waiting at a full truck) would hold the
  // truck back for ever: they are left behind.
  for (YellowWorker* w : YellowWorker::workers())
    if (!w->isStuck()) return false;
  return true;
}

// The order of the checks matters: completion, then the perfect bonus, then departure, and defeat
// last. One frame can pass both thresholds, and the bonus relies on m_firstCompletion having been
// set just before.
void GoShoppingMain::handlePlaying() {
  ShoppingBus* bus = _bus.get();
  if (!bus) return;
  const float p = getGarbageTakenPercent();
  if (XProgress* pr = progress.get()) pr->setProgress(p, false);
  if (p >= COMPLETE_RATIO && !_isLevelCompeleted) {
    _isLevelCompeleted = true;
    showStamp(Lang::text("common.level_completed"));
    LevelFlow::playWin();
    updateUI();
    // The street after this one is what the store offers next; a replay of a
    // street already completed raises nothing.
    m_firstCompletion = GlobalData::setIntIfBigger(GlobalData::KEY_CURRENT_LEVEL, _level + 1);
  }
  if (p >= 1 && !_isPerfectCompleted) {
    _isPerfectCompleted = true;
    // Paid by the try that completed the street, once.
    const int32_t bonus = m_firstCompletion ? bus->getEarnCoin() / 2 : 0;
    // The bonus is half the earnings, rounded down (25 gives 12), and was taken before addEarnCoin
    // raises them. A replay of a completed street still gets the stamp, with 0 coins.
    showStamp(Lang::text("goshopping.perfect", {{"coins", int64_t{bonus}}}));
    showCoinsTip(bonus);
    bus->addEarnCoin(bonus);
    bus->setInteractionEnabled(false);
    if (bonus > 0) GlobalData::addValue(GlobalData::KEY_COINS, bonus);
    updateUI();
    showConfetti(true);
  }
  // A completed street returns from this block, so it can no longer be lost, even with a full
  // truck or a stuck crew.
  if (_isLevelCompeleted) {
    if (crewDone()) {
      // Leaving MODE_PLAYING here keeps the next frame from scheduling the departure a second
      // time.
      _mode = MODE_LEAVING;
      m_result = p;
      // Play is over: the gear is the settings gear again (an open panel
      // stays open).
      if (SetButtons* s = setButtons.get(); s && !s->_isSetButtonShown) s->showPauseButton(false);
      runLevelDelay(
          [this] {
            ShoppingBus* b = _bus.get();
            Bridge* m = _mall.get();
            if (!b) return;
            b->setInteractionEnabled(false);
            b->showProjectile(false);
            // Without a bridge the truck is sent to where it already stands, so the same callback
            // still leads on to the unloading.
            const glm::vec3 to = m ? m->transform().position() : b->transform().position();
            b->moveToPosition(to, [this] {
              // update() returns while this second runs, so the truck rests at the bridge before
              // MODE_AT_BRIDGE is handled.
              _waitTime = 1;
              _mode = MODE_AT_BRIDGE;
            });
          },
          1.0f);
    }
    return;
  }
  if (bus->isAllWorkerStuck() || bus->isFull()) _mode = MODE_LOST;
}

// Runs as a chain of callbacks: turn, unload, wait three seconds, turn again, drive off, and then
// MODE_WON. Each link fetches the truck again and stops if it is gone. Without a truck at the
// start the level goes straight to MODE_WON.
void GoShoppingMain::startUnloading() {
  ShoppingBus* bus = _bus.get();
  if (!bus) {
    _mode = MODE_WON;
    return;
  }
  _mode = MODE_UNLOADING;
  Utils::RotateTo(bus->transform(), 0.5f, glm::vec3(0, 180, 0), true, [this] {
    ShoppingBus* b = _bus.get();
    if (!b) return;
    Bridge* m = _mall.get();
    b->popAllGarbage(m ? m->creator.get() : nullptr);
    runLevelDelay(
        [this] {
          ShoppingBus* b2 = _bus.get();
          if (!b2) return;
          Utils::RotateTo(b2->transform(), 0.5f, glm::vec3(0, -90, 0), true, [this] {
            ShoppingBus* b3 = _bus.get();
            if (!b3) return;
            // The end of the path, used when the street has no "road_1" with a SplineRoad.
            double percent = 1;
            SceneObject* w = world.get();
            SceneObject* road = w ? w->findChild("level_parent/level/road/road_1") : nullptr;
            if (SplineRoad* r = road ? road->getComponent<SplineRoad>() : nullptr) percent = r->getClipFrom();
            b3->moveToPercent(percent, [this] { _mode = MODE_WON; });
          });
        },
        3.0f);
  });
}

void GoShoppingMain::showStamp(const std::string& text) {
  // One stamp at a time: a second one waits until the first is gone.
  const double now = Time::time();
  const float delay = static_cast<float>(std::max(0.0, m_stampFreeAt - now));
  // Books the time for this stamp. If completion and the perfect bonus fall in one frame, the
  // first shows at once and the second waits STAMP_POP + STAMP_STAY. initLevel sets the booking
  // back to 0, as it also cancels waiting stamps.
  m_stampFreeAt = std::max(now, m_stampFreeAt) + STAMP_POP + STAMP_STAY;
  auto show = [text] {
    SceneObject* seal = Utils::showSealText(text, STAMP_POP, STAMP_STAY);
    if (!seal) return;
    // Upright enough and centred, so the long lines stay inside a phone's width.
    seal->transform().setLocalPosition(glm::vec3(0, 250, 0));
    seal->transform().setLocalEulerAngles(glm::vec3(0, 0, 8));
    if (Text* t = seal->getComponent<Text>()) t->bestFit = true;
  };
  if (delay <= 0) show();
  else runLevelDelay(show, delay);
}

void GoShoppingMain::showFailure() {
  _mode = MODE_FAILED_SCREEN;
  ++m_failures;
  ShoppingBus* bus = _bus.get();
  // Being stuck takes priority: if the truck is full as well, the text still names the stuck crew.
  // It is read before stopAllWorking() touches the workers.
  const bool stuck = bus && bus->isAllWorkerStuck();
  setText(gameObject(), "failed/image_label/title", Lang::text(stuck ? TEXT_STUCK : TEXT_OVERLOADED));
  updateUI();
  if (SetButtons* s = setButtons.get(); s && !s->_isSetButtonShown) s->showPauseButton(false);
  if (bus) {
    bus->setInteractionEnabled(false);
    bus->showProjectile(false);
  }
  YellowWorker::stopAllWorking();
}

void GoShoppingMain::update() {
  // Only the wait is the shared flow's: the truck's orders differ (see
  // docs/level-flow.md).
  if (_mode == MODE_READY) LevelFlow::followFirstHint(gameObject()->findChild("normal"));
  // Pause belongs to play. If the mode moves on while the settings panel is open, the hold is
  // released here so the following steps can run.
  if (paused() && _mode != MODE_PLAYING) setPaused(false);
  // Stands before the wait check, so a change of screen shape is followed during waits too.
  fitFieldOfView(false);
  if (waiting()) return;
  // A press on a button must not start play, hence the UI test. The switch below already sees
  // MODE_PLAYING in the same frame.
  if (Input::getMouseButtonDown(0) && !Utils::IsPointerOverUI() && _mode == MODE_READY) {
    _mode = MODE_PLAYING;
    if (ShoppingBus* bus = _bus.get()) bus->setInteractionEnabled(true);
    updateUI();
    if (SetButtons* s = setButtons.get()) s->showPauseButton(true);
  }
  switch (_mode) {
    case MODE_LEVEL_START:
      // Set before initLevel(), whose arrival callback sets MODE_TRUCK_IN_PLACE; setting it
      // afterwards could overwrite that.
      _mode = MODE_DRIVING_IN;
      initLevel();
      playBlackScreenAnimation(false, nullptr);
      updateUI();
      if (SetButtons* s = setButtons.get()) s->showPauseButton(false);
      break;
    case MODE_TRUCK_IN_PLACE:
      _mode = MODE_READY;
      if (ShoppingBus* bus = _bus.get()) bus->showProjectile(true);
      updateUI();
      break;
    case MODE_PLAYING:
      handlePlaying();
      break;
    case MODE_AT_BRIDGE:
      startUnloading();
      break;
    case MODE_WON:
      // Moving on at once makes the cheer play a single time.
      _mode = MODE_SUCCESS_SCREEN;
      updateUI();
      Utils::playAudio("audio/cheer");
      break;
    case MODE_LOST:
      showFailure();
      break;
    default:
      break;
  }
}

void GoShoppingMain::report(Json& out) const {
  out["_mode"] = _mode;
  out["_level"] = _level;
  out["_waitTime"] = _waitTime;
  out["_isLevelCompeleted"] = _isLevelCompeleted;
  out["_isPerfectCompleted"] = _isPerfectCompleted;
  out["_houseDebrisCount"] = _houseDebrisCount;
  out["paused"] = paused();
  out["failures"] = m_failures;
  // Without a truck these three keys are left out rather than reported as 0.
  if (const ShoppingBus* bus = _bus.get()) {
    out["garbage"] = bus->getGarbageCount();
    out["capacity"] = bus->capacity;
    out["earn"] = bus->getEarnCoin();
  }
  out["workers"] = static_cast<int>(YellowWorker::workers().size());
}
