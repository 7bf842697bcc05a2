#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/base/Color.h"
#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

// The launcher on the truck. A press and drag aims it: up and down change the
// launch speed along `cannoDirection`, sideways turns it about the vertical,
// and a row of shrinking balls shows the flight arc.
class Projectile : public Component {
 public:
  float minSpeed = 5;
  float maxSpeed = 10;
  int32_t ballCount = 10;
  float timeInterval = 0.1f;
  glm::vec3 cannoDirection{0, 1, 1};
  Color color{1, 1, 1, 1};
  bool hideWhenTouchRelease = true;
  // Speed of a tap without a drag (0: the built-in starting velocity), held
  // inside minSpeed … maxSpeed.
  float startSpeed = 0;
  glm::vec3 _currentVelocity{0, 5, 5};
  glm::vec3 _touchDownPosition{0.0f};
  glm::vec3 _downVolocity{0.0f};
  glm::vec3 _downAngles{0.0f};
  glm::vec3 _eulerAnglues{0.0f};
  std::vector<Ref<SceneObject>> _balls;
  bool _mouseDown = false;

  // The launch velocity in world space.
  glm::vec3 getCurrentVelocity() const;
  void drawBalls();

  void awake() override;
  void update() override;

 private:
  void showBalls(bool show);
  glm::vec2 pointerOnCanvas() const;
};
