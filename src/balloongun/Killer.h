#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class ActiveRagdoll;
class BallBullet;
class RagdollAnimator;
class Rigidbody;

// An enemy on an active ragdoll: walks to `moveTarget` while it stands and
// its way is clear, goes slack when a balloon bullet sticks to it, gets up
// again two seconds later a little weaker, and counts as flown away once its
// head has risen more than 4 units.
class Killer : public Component {
 public:
  static constexpr int32_t MODE_IDLE = 0;
  static constexpr int32_t MODE_HIT = 1;
  static constexpr int32_t MODE_WALK = 2;
  static constexpr int32_t MODE_FLOWN = -1;
  // Animation "state" values of the target skeleton.
  static constexpr int STATE_IDLE = 0;
  static constexpr int STATE_WALK = 5;
  static constexpr int STATE_GET_UP = 10;
  static constexpr float FLY_AWAY_HEIGHT = 4.0f;
  static constexpr float HIT_PIN_WEIGHT = 0.3f;
  static constexpr float RECOVER_TIME = 2.0f;
  static constexpr float WALK_SPEED = 0.5f;

  int32_t _mode = MODE_IDLE;
  Ref<RagdollAnimator> _animator;  // declared for the rig; the code drives the ragdoll's own
  Ref<ActiveRagdoll> _ragdollController;
  Ref<SceneObject> moveTarget;
  Ref<SceneObject> head;
  std::vector<Ref<SceneObject>> feet;
  glm::vec3 _originPosition{0.0f};
  bool _flyAway = false;
  bool isCatched = false;
  float _pinWeight = 2;
  float _waitTime = 0;

  bool isFlyAway() const { return _flyAway; }
  void setMode(int32_t m) { _mode = m; }
  void onHitByBullet(BallBullet* b);
  bool isStanding() const;

  void start() override;
  void update() override;

 private:
  RagdollAnimator* targetAnimator() const;
  Rigidbody* targetBody() const;
  void setState(int state) const;
  void setPin(float w) const;
  // Standing and a clear way, as looked at last (see mayWalk).
  bool mayWalk(const glm::vec3& from, const glm::vec3& goal);
  mutable Ref<Rigidbody> m_targetBody;
  double m_lastLook = -1;
  glm::vec3 m_lastFrom{0.0f}, m_lastGoal{0.0f};
  bool m_mayWalk = false;
};
