#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class Rigidbody;
class ShoppingBus;
class WalkMan;

// A worker fired from the truck: flies, lands (knocking house pieces loose),
// stands up, fetches loose pieces one after another and carries them back to
// the truck over its head. One that hardly moves for 3 s is stuck and shows
// its emoji. `s_workers` holds every live worker by its object's id.
class YellowWorker : public Component {
 public:
  static constexpr int32_t MODE_FLYING = 0;
  static constexpr int32_t MODE_LANDED = 1;
  static constexpr int32_t MODE_WORKING = 2;
  static constexpr float STUCK_CHECK_TIME = 3.0f;
  static constexpr float STUCK_DISTANCE = 0.1f;
  // A worker is born at the launcher, inside the truck's reach: for this long
  // after its launch an empty-handed touch of the truck is not a homecoming.
  static constexpr float LAUNCH_GRACE = 0.5f;

  float maxSpeed = 2;
  float maxForce = 50;
  static std::map<int32_t, Ref<YellowWorker>> s_workers;
  Ref<ShoppingBus> shoppingBus;
  float damageValue = 50;
  int32_t maxCount = 5;
  int32_t _mode = MODE_FLYING;
  float _waitTime = 0;
  Ref<WalkMan> _walkman;
  std::vector<Ref<WalkMan>> _carriedWalkmans;
  bool _stopped = false;
  Ref<Rigidbody> _rigidbody;
  float _timeLength = 0;
  glm::vec3 _prevPosition{0.0f};
  bool _isStuck = false;
  glm::vec3 _originalPos1{0.0f};
  glm::vec3 _originalPos2{0.0f};
  bool _initialized = false;
  // Refused by a full truck: waits there with its load.
  bool _waitingAtBus = false;
  double _launchTime = 0;  // game time of init

  void init();
  int32_t getGarbageCount() const;
  WalkMan* getWolkToTarget() const { return _walkman.get(); }
  bool isStuck() const { return _isStuck; }
  void stopWorking();
  static void removeAllWorkders();
  static bool isAllWorkerEmpty();
  static void stopAllWorking();
  // Registered workers that still exist.
  static std::vector<YellowWorker*> workers();
  // The carried pieces, first picked up first.
  std::vector<WalkMan*> carried() const;
  void clearCarried() { _carriedWalkmans.clear(); }

  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void onCollisionEnter(const Collision& c) override;
  void onCollisionStay(const Collision& c) override;
  void onDestroy() override;

 private:
  void dontAimWalkMan();
  void carryWalkMan(WalkMan* man);
  void updateBricks();
  void updateCheckMovement(float t);
  void showImpactEffect(const glm::vec3& position, const glm::vec3& direction);
  void work();
  SceneObject* child(const char* path) const;
};
