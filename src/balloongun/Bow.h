#pragma once
#include <cstdint>

#include <glm/glm.hpp>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class BallBullet;

// The player's bow: holds one balloon bullet at `emitter` while the player
// holds the pointer (its balloon growing), launches it towards the release
// point at a speed set by "speed_level", draws its two string segments from
// the tips to the nock point every frame and animates the nock on each shot.
class Bow : public Component {
 public:
  static constexpr const char* BULLET_TEMPLATE = "prefabs/balloongun/bullet";

  Ref<SceneObject> pt1;
  Ref<SceneObject> pt2;
  Ref<SceneObject> pt3;
  Ref<SceneObject> line1;
  Ref<SceneObject> line2;
  Ref<SceneObject> arrow;
  Ref<SceneObject> emitter;
  Ref<BallBullet> _bullet;
  int32_t _arrowMode = 0;
  int32_t _speedLevel = 1;
  float _speedRate = 1;

  // (1 − 0.9^L) × 15 + 5 with L = stored "speed_level" + 1.
  float getSpeedByLevel();
  void draw();
  void shoot();
  void shootToPosition(const glm::vec3& position);
  void setArrowMode(int32_t mode);
  void inflectTheBullet();

  void update() override;
  void fixedUpdate() override;
};
