/*
 * Drives the truck along its path, fires workers while interaction is enabled, stacks what they
 * bring back and finally unloads the pile onto a bridge. init has to come first, since it reads
 * the upgrade levels that size the crew and finds the child objects. update then carries both the
 * drive, which ends in a callback, and the volley, where press, release and launchWorker share
 * _shootCount and _waitTime. Pile and crew have no counters of their own: the children of
 * _garbageParent and the live workers are counted afresh when needed.
 */
#include "goshopping/ShoppingBus.h"

#include <algorithm>
#include <cmath>

#include "core/GlobalData.h"
#include "core/Utils.h"
#include "goshopping/BridgeCreator.h"
#include "goshopping/Projectile.h"
#include "goshopping/StoredRange.h"
#include "goshopping/WalkMan.h"
#include "goshopping/YellowWorker.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/kits/SplinePathFollower.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"

REGISTER_COMPONENT(ShoppingBus) {
  t.field("maxWorkerAmount", &ShoppingBus::maxWorkerAmount);
  t.field("capacity", &ShoppingBus::capacity);
  t.field("projectile", &ShoppingBus::projectile);
}

namespace {
// Clamps silently, so the formulas below also accept levels that did not come through
// storedUpgradeLevel.
int32_t upgradeRange(int32_t level) { return std::clamp(level, 0, ShoppingBus::MAX_UPGRADE_LEVEL); }
}  // namespace

int32_t ShoppingBus::storedUpgradeLevel(const char* key) {
  return storedInRange(key, 0, MAX_UPGRADE_LEVEL);
}

int32_t ShoppingBus::capacityForLevel(int32_t level) {
  return static_cast<int32_t>(Utils::getValueByLevel(100.0f, 1000.0f, upgradeRange(level)));
}

int32_t ShoppingBus::workerAmountForLevel(int32_t level) { return 3 * upgradeRange(level) + 30; }

// Each level cuts the wait by a tenth: 0.125 s at level 0, about 0.044 s at level 10. From level
// 46 the product drops below 0.001 and the floor applies. update launches at most one worker a
// frame, so waits shorter than a frame bring no further gain.
float ShoppingBus::workerIntervalForLevel(int32_t level) {
  return std::max(0.125f * std::pow(0.9f, static_cast<float>(upgradeRange(level))), 0.001f);
}

// Layers of 33 pieces, 11 along x by 3 along z, each layer 0.3 higher. Index 40 has r = 7 in layer
// 1, which gives (1.0, 0.3, 1).
glm::vec3 ShoppingBus::positionByIndex(int32_t index) {
  const int32_t r = index % 33;
  return glm::vec3(static_cast<float>(r / 3) * 0.5f, static_cast<float>(index / 33) * 0.3f, static_cast<float>(r % 3));
}

// Rows of ten run back along negative z, and each full row moves one unit along x: index 23 stands
// at (2, 0, -3).
glm::vec3 ShoppingBus::crewPosition(int32_t index) {
  return glm::vec3(static_cast<float>(index / 10), 0, -static_cast<float>(index % 10));
}

void ShoppingBus::awake() {}

void ShoppingBus::start() { init(); }

void ShoppingBus::init() {
  if (_initialized) return;
  _initialized = true;
  // Replaces the registered values of capacity and maxWorkerAmount, and has to precede
  // createSampleWorkers, which sizes the crew by them.
  resetCapacityAndWorkerAmount();
  SceneObject* self = gameObject();
  _workerSample = self->findChild("worker_sample");
  if (SceneObject* p = self->parent()) _workerSampleParent = p->findChild("body_parent");
  if (SceneObject* l = self->findChild("ui/title")) _label = l->getComponent<Text>();
  _follower = self->getComponent<SplinePathFollower>();
  if (SplinePathFollower* f = _follower.get()) f->setFollow(false);
  if (SceneObject* s = self->findChild("smoke")) _smoke = s->getComponent<ParticleSystem>();
  _garbageParent = self->findChild("garbage_parent");
  if (!_garbageParent) Log::error("ShoppingBus: the truck has no child \"garbage_parent\"");
  _canInteraction = false;
  updateUI();
  showProjectile(false);
  createSampleWorkers();
}

void ShoppingBus::resetCapacityAndWorkerAmount() {
  capacity = capacityForLevel(storedUpgradeLevel(GlobalData::KEY_CAPACITY_LEVEL));
  maxWorkerAmount = workerAmountForLevel(storedUpgradeLevel(GlobalData::KEY_AMOUNT_LEVEL));
  _createWorkerInterval = workerIntervalForLevel(storedUpgradeLevel(GlobalData::KEY_SPEED_LEVEL));
}

void ShoppingBus::showProjectile(bool show) {
  if (Projectile* p = projectile.get()) p->gameObject()->setActive(show);
}

// Unloading moves pieces to the bridge object, so this count falls, and isFull can turn false,
// while the pile is leaving.
int32_t ShoppingBus::getGarbageCount() const {
  SceneObject* g = _garbageParent.get();
  return g ? g->childCount() : 0;
}

// Holds only when the entire crew is out: with 29 of 30 workers launched it is false, however
// stuck they are, because one more can still be fired.
bool ShoppingBus::isAllWorkerStuck() const {
  std::vector<YellowWorker*> ws = YellowWorker::workers();
  if (ws.empty() || static_cast<int32_t>(ws.size()) != maxWorkerAmount) return false;
  for (YellowWorker* w : ws)
    if (!w->isStuck()) return false;
  return true;
}

void ShoppingBus::addEarnCoin(int32_t coin) {
  _earn += coin;
  updateUI();
}

void ShoppingBus::updateUI() {
  if (Text* l = _label.get()) l->text = "$" + std::to_string(_earn);
}

void ShoppingBus::setEngineMuted(bool muted) {
  if (AudioSource* a = gameObject()->getComponent<AudioSource>()) a->mute = muted;
}

// The drive only ends when the follower's percent reaches the target, so a target already passed
// finishes on the next update. A new call replaces the target and callback of a drive still
// running, and the earlier callback is then not called.
void ShoppingBus::moveToPercent(double percent, std::function<void()> cb) {
  setEngineMuted(GlobalData::intByKey(GlobalData::KEY_PLAY_SOUND, 0) == 1);
  if (SplinePathFollower* f = _follower.get()) f->setFollow(true);
  _moveToCallback = std::move(cb);
  _targetPercent = percent;
  if (ParticleSystem* s = _smoke.get()) s->play();
}

void ShoppingBus::moveToPosition(const glm::vec3& position, std::function<void()> cb) {
  SplinePathFollower* f = _follower.get();
  double p = f ? f->project(position).percent : 0.0;
  moveToPercent(p, std::move(cb));
}

void ShoppingBus::update() {
  SplinePathFollower* f = _follower.get();
  if (f && f->isFollowing() && f->getPercent() >= _targetPercent) {
    if (ParticleSystem* s = _smoke.get()) s->stop();
    // With following off, later frames fail the test above, so one drive gives one callback.
    f->setFollow(false);
    setEngineMuted(true);
    if (_moveToCallback) _moveToCallback();
  }

  // A press made while the game stands still (the leave dialog or the pause
  // is up) or on a UI element (the gear, a button) is not the player's aim:
  // neither it nor its release touches the volley.
  if (Input::getMouseButtonDown(0)) m_pressIgnored = Time::timeScale() == 0 || Utils::IsPointerOverUI();
  // The flag changes only at the next press, so a release is judged by where its press began, even
  // if the pointer has moved since.
  const bool ownPress = !m_pressIgnored;
  // A press during the lock of an earlier one leaves that lock running, so
  // quick taps still let workers out once it ends.
  if (Input::getMouseButtonDown(0) && _canInteraction && ownPress && !m_pressLocked) {
    // A press halts the volley in progress; its release sets a new count. With 30 workers and 12
    // out, the release asks for 18, and the first leaves once the 0.5 s lock has run out.
    _shootCount = 0;
    _waitTime = PRESS_LOCK;
    m_pressLocked = true;
  }
  if (Input::getMouseButtonUp(0) && _canInteraction && ownPress)
    _shootCount = maxWorkerAmount - static_cast<int32_t>(YellowWorker::workers().size());
  // The worker leaves on the frame its wait runs out, so a tap every few
  // frames cannot keep catching the volley one frame before it starts.
  if (_waitTime > 0) {
    // One timer serves both the press lock and the gap between launches. Clamping at zero makes
    // the launch test below pass in this same frame.
    _waitTime = std::max(0.0f, _waitTime - Time::deltaTime());
    if (_waitTime <= 0) m_pressLocked = false;
  }
  if (_waitTime <= 0 && _canInteraction && _shootCount > 0 &&
      static_cast<int32_t>(YellowWorker::workers().size()) < maxWorkerAmount)
    launchWorker();
}

void ShoppingBus::launchWorker() {
  Projectile* p = projectile.get();
  SceneObject* parent = gameObject()->parent();
  if (!p) return;
  --_shootCount;
  glm::vec3 euler(static_cast<float>(Random::range(0, 360)), static_cast<float>(Random::range(0, 360)),
                  static_cast<float>(Random::range(0, 360)));
  SceneObject* w = SceneObject::instantiate(WORKER_TEMPLATE, p->transform().position(), Transform::eulerToQuat(euler),
                                            parent);
  YellowWorker* worker = w ? w->getComponent<YellowWorker>() : nullptr;
  if (!worker) {
    Log::error(std::string("ShoppingBus: the template \"") + WORKER_TEMPLATE + "\" has no YellowWorker");
    if (w) SceneObject::destroyImmediate(w);
    // Dropping the rest of the volley keeps a bad template from being instantiated and logged
    // again every frame.
    _shootCount = 0;
    return;
  }
  if (Rigidbody* rb = w->getComponent<Rigidbody>()) rb->setVelocity(p->getCurrentVelocity());
  worker->shoppingBus = this;
  if (Random::range(0, 10) < 2) {
    // The scale has to be set before init, which multiplies the body's mass by it.
    w->transform().setLocalScale(glm::vec3(2.0f));
    worker->maxCount *= 2;
    worker->damageValue *= 2;
  }
  // Called here rather than left to start, so that the worker is registered before
  // createSampleWorkers counts those out; the later call from start returns at once.
  worker->init();
  _waitTime = _createWorkerInterval;
  updateUI();
  Utils::playAudio("audio/soo");
  createSampleWorkers();
}

SceneObject* ShoppingBus::getFromPool() {
  SceneObject* fig = nullptr;
  // A pooled figure may have been destroyed meanwhile. Its empty reference is erased and the next
  // one tried, and a new copy is made only when the pool runs dry.
  while (!fig && !_pool.empty()) {
    auto it = _pool.begin();
    fig = it->second.get();
    _pool.erase(it);
  }
  if (!fig) {
    SceneObject* sample = _workerSample.get();
    if (!sample) return nullptr;
    fig = SceneObject::instantiate(sample, _workerSampleParent.get());
    if (!fig) return nullptr;
  }
  fig->setActive(true);
  return fig;
}

void ShoppingBus::recycle(SceneObject* obj) {
  // The pool is keyed by instance id, so recycling a figure twice cannot hand it out twice.
  if (!obj || _pool.count(obj->instanceId())) return;
  _pool[obj->instanceId()] = obj;
  obj->setActive(false);
}

void ShoppingBus::createSampleWorkers() {
  SceneObject* parent = _workerSampleParent.get();
  if (!parent || !_workerSample) return;
  std::vector<SceneObject*> active;
  for (SceneObject* c : parent->children())
    if (c->activeSelf()) active.push_back(c);
  // All visible figures go back to the pool, then the needed number is taken out and placed anew,
  // so the crew closes up without gaps. With 30 workers and 12 out, 18 figures take places 0 to
  // 17; at zero or below none is shown.
  for (SceneObject* c : active) recycle(c);
  const int32_t n = maxWorkerAmount - static_cast<int32_t>(YellowWorker::workers().size());
  for (int32_t i = 0; i < n; ++i)
    if (SceneObject* fig = getFromPool()) fig->transform().setLocalPosition(crewPosition(i));
}

void ShoppingBus::addBrick(WalkMan* brick, SceneObject* parent) {
  if (!brick || !parent) return;
  // Read before the piece is attached, or it would count itself and leave a gap in the pile.
  const int32_t index = parent->childCount();
  Transform& t = brick->transform();
  brick->gameObject()->setParent(parent, false);
  t.setLocalPosition(positionByIndex(index));
  t.setLocalScale(glm::vec3(0.5f, 0.25f, 1.0f));
  t.setLocalRotation(glm::quat(1, 0, 0, 0));
}

// A delivery earns one coin on the label whatever its size. Nothing is taken once unloading has
// begun.
void ShoppingBus::onProcessGarbage(YellowWorker* worker) {
  if (_isPopGarbage) return;
  std::vector<WalkMan*> pieces = worker->carried();
  if (pieces.empty() || isFull()) return;
  Utils::playAudio("audio/coin");
  addEarnCoin(1);
  std::vector<Ref<WalkMan>> kept;
  for (WalkMan* piece : pieces) {
    // Tested again for each piece because addBrick raises the count: with capacity 100 and 98
    // stacked, a load of 5 leaves 3 with the worker.
    if (isFull()) {
      kept.emplace_back(piece);
      continue;
    }
    piece->setState(WalkMan::STATE_STACKED);
    addBrick(piece, _garbageParent.get());
  }
  worker->_carriedWalkmans = kept;
}

void ShoppingBus::OnCollisionWithWorker(YellowWorker* worker) {
  if (worker && worker->getGarbageCount() > 0) onProcessGarbage(worker);
  if (worker) createSampleWorkers();
}

void ShoppingBus::onCollisionEnter(const Collision& c) {
  SceneObject* other = c.gameObject;
  if (!other || other->tag != "walkman" || isFull()) return;
  WalkMan* piece = other->getComponent<WalkMan>();
  if (!piece || piece->state != WalkMan::STATE_FREE) return;
  // A loose piece that touches the truck skips the worker's pick-up, where the count of pieces
  // left is otherwise lowered, so it is lowered here. No coin is added to the label.
  --WalkMan::s_count;
  piece->setState(WalkMan::STATE_STACKED);
  if (Rigidbody* rb = piece->_rigidbody.get()) rb->setIsKinematic(true);
  addBrick(piece, _garbageParent.get());
}

void ShoppingBus::popAllGarbage(BridgeCreator* bridge) {
  _isPopGarbage = true;
  SceneObject* g = _garbageParent.get();
  const int32_t n = getGarbageCount();
  // The whole sum is stored at once, while the label climbs by one as each piece leaves, so ending
  // the scene midway does not reduce the stored coins.
  GlobalData::addValue(GlobalData::KEY_COINS, n);
  Utils::playAudio("audio/coins_long");
  if (!g || !bridge || n <= 0) return;
  // Spreads the departures over just under 3 seconds: 60 pieces leave 0.05 s apart, the last at
  // 2.95 s. The check for n above protects this division.
  const float step = 3.0f / static_cast<float>(n);
  SceneObject* bridgeObj = bridge->gameObject();
  for (int32_t i = 0; i < n; ++i) {
    // Works from the end of the child list, so pieces that leave do not shift the indices still to
    // be read.
    Ref<SceneObject> piece = g->child(n - 1 - i);
    const glm::vec3 station = bridgeObj->transform().transformPoint(bridge->positionByIndex(i));
    Ref<SceneObject> target = bridgeObj;
    Utils::runDelay(
        this,
        [this, piece, station, target] {
          SceneObject* p = piece.get();
          SceneObject* b = target.get();
          // The delayed call holds references, and either object may be gone by the time it runs.
          if (!p || !b) return;
          p->setParent(b, true);
          p->transform().setLocalRotation(glm::quat(1, 0, 0, 0));
          p->setActive(true);
          Ref<SceneObject> moved = p;
          Utils::MoveTo(p->transform(), 0.5f, station, true, [moved] {
            if (SceneObject* o = moved.get())
              if (WalkMan* w = o->getComponent<WalkMan>()) w->setState(WalkMan::STATE_UNLOADED);
          });
          addEarnCoin(1);
        },
        step * static_cast<float>(i), false);
  }
}
