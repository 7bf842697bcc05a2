#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "paths/XLiner.h"
#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class Balloon;
class FullBodyIK;
class Material;
class RagdollAnimator;
class Rigidbody;
class Text;

// A figure of the balloon race, the player's or a computer competitor's. It
// runs along +z on the road, collects balloons tied to it by a rope, leaps
// and flies while the fly order holds and it has balloons (letting them go
// one by one), sinks without the order, crashes as a limp ragdoll on an
// obstacle once its last balloon is gone, and finishes at rest on a part of
// the finish stage, which sets its bonus factor. Its x is held fixed.
class Runner : public Component {
 public:
  // Motion modes (getMode).
  static constexpr int32_t MODE_FALLING = 0;
  static constexpr int32_t MODE_RUNNING = 1;
  static constexpr int32_t MODE_FLYING = 2;
  static constexpr int32_t MODE_DEAD = 3;
  static constexpr int32_t MODE_ON_STAGE = 4;
  // Race outcome (`state`).
  static constexpr int32_t STATE_RACING = 0;
  static constexpr int32_t STATE_FINISHED = 1;
  static constexpr int32_t STATE_CRASHED = 2;
  // Animation "state" values of the character.
  static constexpr int ANIM_RUN = 6;
  static constexpr int ANIM_AIR = 7;
  static constexpr int ANIM_STAGE = 8;

  static constexpr float GROUND_RAY = 1.2f;
  static constexpr float ROPE_LENGTH = 1.5f;
  static constexpr float RELEASE_FLYING = 0.4f;
  static constexpr float RELEASE_FALLING = 0.5f;
  static constexpr float PERFECT_LEAP_TIME = 2.0f;
  static constexpr float ROBOT_SIGHT = 6.0f;
  static constexpr float ROBOT_FLY_AFTER = 1.5f;
  static constexpr float RELEASED_LIFETIME = 5.0f;
  static constexpr const char* BALLOON_TEMPLATE = "prefabs/balloon_race/balloon";
  static constexpr const char* PERFECT_TEXT = "balloonrace.perfect_leap";  // a text key
  // The player's figure is heard; the competitors are not (four at once would be noise).
  static constexpr const char* SOUND_GRAB = "audio/race_grab";
  static constexpr const char* SOUND_RELEASE = "audio/race_release";
  static constexpr const char* SOUND_LEAP = "audio/race_leap";
  static constexpr const char* SOUND_PERFECT = "audio/race_perfect";
  static constexpr const char* SOUND_CRASH = "audio/race_crash";

  // ---- Fields, in the design's order ----
  float bonusRate = 1;
  bool autoRun = false;
  Ref<Text> _text;
  Ref<SceneObject> crown;
  int32_t state = STATE_RACING;
  Ref<Rigidbody> _rigidbody;
  float _speed = 0;
  float _originSpeed = 8;
  float _forwardSpeed = 8;
  int32_t _mode = 0;
  float _waitTime = 0;
  float _robotWaitTime = 0;
  std::vector<Ref<Balloon>> _balloons;
  float _originX = 0;
  Ref<RagdollAnimator> _animator;
  bool _isTouchDown = false;
  bool _isDead = false;
  float _jumpTime = 0;
  int32_t _collisionCount = 0;
  Ref<SceneObject> _ui;
  Ref<FullBodyIK> _bodyIK;
  std::vector<glm::vec3> _rightArmTargets;
  bool _initialized = false;
  int32_t _updatePersonLastMode = -1;
  bool _enableRun = false;
  float _releaseBalloonTime = 0;
  float _flyTime = 0;
  int32_t _sensorCollisionCount = 0;
  int32_t _obstacleCollisionCount = 0;
  XLiner _liner;  // kept for content that reads a runner's route; the runner itself does not use it
  // A competitor's character: how far ahead it looks, how long it waits after
  // seeing an obstacle before it leaps, and how long it holds the order once
  // the obstacle is out of sight. The defaults are the plain competitor.
  float sightDistance = ROBOT_SIGHT;
  float reactionDelay = 0;
  float flyHold = ROBOT_FLY_AFTER;
  float _seenTime = 0;  // how long the obstacle ahead has been seen

  void init();
  void setRunnerEnabled(bool enabled) { _enableRun = enabled; }
  void fly() { _isTouchDown = true; }
  void stopFly() { _isTouchDown = false; }
  void die() { _isDead = true; }
  void setName(const std::string& name);
  void setCrownVisible(bool visible);
  void setSkin(const std::string& str);
  void runCompleteEffect();
  void updateUI();
  void setEnableRagdoll(bool enabled);
  void setIKType(int32_t type);
  void playCollectAnimation(const glm::vec3& pos, const std::shared_ptr<Material>& m);
  SceneObject* createBalloon(const glm::vec3& pos, const std::shared_ptr<Material>& m, int32_t balloonState);
  void updateBalloonsState(int32_t balloonState);
  void releaseAllBalloons();
  int32_t getMode();

  int balloonCount() const { return static_cast<int>(_balloons.size()); }
  bool isOnRoad() const;
  bool isStageBelow() const;
  // Whether a ray along +z from the figure hits anything but a figure within `d`.
  bool isObstacleAhead(float d) const;
  // Whether a finish-stage part lies below the point `d` ahead of the figure.
  bool isStageAhead(float d) const;
  int32_t ikType() const { return m_ikType; }

  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void onCollisionEnter(const Collision& c) override;
  void onCollisionExit(const Collision& c) override;

 private:
  void updatePerson();
  void robotStep(float dt);
  void releaseBalloon(Balloon* b);
  void cleanBalloons();
  SceneObject* character() const;
  int32_t m_ikType = 0;
};
