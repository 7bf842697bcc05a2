#pragma once
#include <cstdint>
#include <functional>

#include <glm/glm.hpp>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class Animator;
class Rigidbody;

// Drives a character's animation controller from its movement: measures its
// speed, writes "state" (idle, moving, in the air, or a forced state), turns
// it along its travel or to a target, walks it to a point, plays one-shot
// actions, and switches it between animation and ragdoll physics.
class AnimatorUpdate : public Component {
 public:
  static constexpr int32_t STATE_WALK = 5;
  static constexpr int32_t STATE_RUN = 6;
  static constexpr int32_t STATE_AIR = 7;
  static constexpr int32_t STATE_DANCE = 8;
  static constexpr int32_t STATE_DIE = 13;
  static constexpr int32_t STATE_AIM_IDLE = 14;
  static constexpr int32_t STATE_CROUCH_IDLE = 16;
  static constexpr int32_t STATE_IDLE = 17;
  static constexpr int32_t STATE_ATTACK = 18;
  static constexpr int32_t STATE_BE_ATTACKED = 21;
  static constexpr int32_t STATE_SAD = 22;

  // ---- Settings (content) ----
  Ref<Animator> animator;    // the own one when not set
  Ref<Rigidbody> rigidbody;  // the own one when not set
  float waitTime = 0;
  bool lookAtForward = false;
  int32_t forceState = -1;
  float inAirCheckLength = 0.5f;

  // ---- State ----
  bool _updateAnimator = true;
  int32_t _idleAnimateId = STATE_IDLE;
  int32_t _defaultMoveAnimation = STATE_RUN;
  bool _isRagdoll = false;
  glm::vec3 _currSpeed{0.0f};
  glm::vec3 _lastPosition{0.0f};
  Ref<SceneObject> _lookAtTarget;
  bool _runTo = false;
  glm::vec3 _targetPosition{0.0f};
  std::function<void()> _callback;
  float _speed = 0;
  float _timeElpse = 0.2f;
  float _waitStateTime = 0;
  int32_t _lastState = 0;

  int32_t getState();
  void runTo(const glm::vec3& position, std::function<void()> callback, float speed);
  void cancelRunTo();
  void setSpeed(float speed);
  void triggeAnimation(const std::string& name);
  void jumpAttack();
  void lookAt(SceneObject* target) { _lookAtTarget = target; }
  void cancelLookAt() { _lookAtTarget = nullptr; }
  void attack();
  void beAttacked();
  void dance();
  void die();
  void sad();
  void tripping();
  void sadIdle() { _idleAnimateId = STATE_SAD; }
  void aimIdle() { _idleAnimateId = STATE_AIM_IDLE; }
  void crouchIdle();
  void walk() { _defaultMoveAnimation = STATE_WALK; }
  void throwTo(const glm::vec3& velocity);
  void setEnableRagdoll(bool enabled);
  void setChildrenCollidersEnabled(bool enabled);
  void setCollidersEnabled(bool enabled);

  void awake() override;
  void update() override;

 private:
  void writeState(int32_t s);
  SceneObject* animatorObject() const;
};
