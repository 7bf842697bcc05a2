#pragma once
#include <cstdint>
#include <functional>
#include <map>

#include <glm/glm.hpp>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class BridgeCreator;
class ParticleSystem;
class Projectile;
class SplinePathFollower;
class Text;
class WalkMan;
class YellowWorker;

// The garbage truck: drives along the road, fires volleys of workers from its
// launcher, shows the waiting crew, stacks the pieces delivered to it and
// counts deliveries in its "$" label, and at the end unloads onto a bridge.
// A truck at its capacity takes no more pieces.
class ShoppingBus : public Component {
 public:
  static constexpr const char* WORKER_TEMPLATE = "goshopping/prefabs/worker";
  static constexpr float PRESS_LOCK = 0.5f;

  int32_t maxWorkerAmount = 10;
  int32_t capacity = 3000;
  Ref<Projectile> projectile;
  float _createWorkerInterval = 0.5f;
  float _waitTime = 0;
  Ref<Text> _label;
  Ref<SceneObject> _garbageParent;
  bool _isPopGarbage = false;
  bool _initialized = false;
  Ref<SplinePathFollower> _follower;
  double _targetPercent = 0;
  std::function<void()> _moveToCallback;
  Ref<ParticleSystem> _smoke;
  bool _canInteraction = false;
  int32_t _earn = 0;
  int32_t _shootCount = 0;
  Ref<SceneObject> _workerSample;
  Ref<SceneObject> _workerSampleParent;
  std::map<int32_t, Ref<SceneObject>> _pool;

  // Upgrade levels read from the store are held to 0 … MAX_UPGRADE_LEVEL
  // (storedInRange).
  static constexpr int32_t MAX_UPGRADE_LEVEL = 50;
  static int32_t storedUpgradeLevel(const char* key);
  // Upgrade formulas by upgrade level (held to the same range).
  static int32_t capacityForLevel(int32_t level);
  static int32_t workerAmountForLevel(int32_t level);
  static float workerIntervalForLevel(int32_t level);

  void init();
  void resetCapacityAndWorkerAmount();
  void setInteractionEnabled(bool enabled) { _canInteraction = enabled; }
  void showProjectile(bool show);
  int32_t getGarbageCount() const;
  bool isFull() const { return getGarbageCount() >= capacity; }
  // Whether a delivery would be stacked now.
  bool canTakeGarbage() const { return !isFull(); }
  bool isAllWorkerStuck() const;
  int32_t getEarnCoin() const { return _earn; }
  void addEarnCoin(int32_t coin);
  void updateUI();
  void moveToPercent(double percent, std::function<void()> cb);
  void moveToPosition(const glm::vec3& position, std::function<void()> cb);
  void popAllGarbage(BridgeCreator* bridge);
  void OnCollisionWithWorker(YellowWorker* worker);
  // Shows as many crew figures as workers are not out.
  void refreshCrew() { createSampleWorkers(); }
  // Where stacked piece `index` lies in the garbage parent.
  static glm::vec3 positionByIndex(int32_t index);
  // Where crew figure `index` stands in the figures' parent.
  static glm::vec3 crewPosition(int32_t index);

  void awake() override;
  void start() override;
  void update() override;
  void onCollisionEnter(const Collision& c) override;

 private:
  bool m_pressIgnored = false;  // the current press is the UI's (or the paused game's)
  bool m_pressLocked = false;   // the 0.5 s lock of a press is running
  SceneObject* getFromPool();
  void recycle(SceneObject* obj);
  void createSampleWorkers();
  void addBrick(WalkMan* brick, SceneObject* parent);
  void onProcessGarbage(YellowWorker* worker);
  void launchWorker();
  void setEngineMuted(bool muted);
};
