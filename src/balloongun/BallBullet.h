#pragma once
#include <cstdint>

#include <glm/glm.hpp>

#include "platform/base/Ref.h"
#include "platform/physics/RaycastHit.h"
#include "platform/scene/Component.h"

class Balloon;
class Rigidbody;

// The Balloon Gun's projectile. In balloon mode it carries a balloon that
// grows while the player holds; the flying bullet sticks with a rigid joint
// to the enemy, debris or ground it touches and its balloon starts to rise.
// In arrow mode it carries no balloon and pops the balloons it hits. Contacts
// come from a short sphere cast along its path in every physics step.
class BallBullet : public Component {
 public:
  static constexpr const char* BALLOON_TEMPLATE = "prefabs/balloongun/balloon";
  static constexpr float CAST_RADIUS = 0.03f;
  static constexpr float CAST_LENGTH = 0.5f;
  // Flight distance after which a shot that hit nothing stops looking.
  static constexpr float OUT_OF_REACH = 250.0f;

  Ref<Rigidbody> _rigidbody;
  bool _hasConnected = false;
  Ref<Balloon> _balloon;
  int32_t _arrowMode = 0;
  int32_t _sizeLevel = 1;
  float _sizeRate = 1;
  float _currSize = 1;
  bool _initialized = false;
  glm::vec3 prevpos{0.0f};

  void init();
  // (1 − 0.9^_sizeLevel) × 0.5 + 2: the largest balloon scale.
  float getSizeByLevel() const;
  void setArrowMode(int32_t mode);
  void showTrail(bool show);
  Balloon* getBalloon() const;
  // Grows the balloon by one frame's step (creating it first).
  void inflectBalloon();
  // Ties the bullet rigidly to `r`, or to the world when it is null.
  void connectWithObject(Rigidbody* r);
  void processCollision(const RaycastHit& hit);

  void awake() override;
  void fixedUpdate() override;

 private:
  float m_flight = 0;
};
