/*
 * Keeps one launch velocity in local space and derives both the shot and the drawn arc from it. A
 * press stores the velocity and angles of that moment, dragging recomputes them from those stored
 * values, and release ends the aiming and hides the balls. The last aim stays in force between
 * presses.
 */
#include "goshopping/Projectile.h"

#include <algorithm>

#include "core/Utils.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(Projectile) {
  t.field("minSpeed", &Projectile::minSpeed);
  t.field("maxSpeed", &Projectile::maxSpeed);
  t.field("ballCount", &Projectile::ballCount, 0, 200);  // each ball is an object
  t.field("timeInterval", &Projectile::timeInterval);
  t.field("cannoDirection", &Projectile::cannoDirection);
  t.field("color", &Projectile::color);
  t.field("hideWhenTouchRelease", &Projectile::hideWhenTouchRelease);
  t.field("startSpeed", &Projectile::startSpeed, 0.0f, 1000.0f);
}

void Projectile::awake() {
  _eulerAnglues = transform().localEulerAngles();
  // A tap without a drag fires at the starting velocity: it must be a speed
  // the launcher allows (the content's range starts above the built-in 7.07).
  if (startSpeed > 0) _currentVelocity = glm::normalize(_currentVelocity) * startSpeed;
  const float m = glm::length(_currentVelocity);
  // Rescales the length and keeps the direction: with a range of 8 to 12, the built-in 7.07
  // becomes 8. If maxSpeed is below minSpeed, minSpeed wins.
  if (m > 0 && (m < minSpeed || m > maxSpeed)) _currentVelocity *= std::min(std::max(m, minSpeed), std::max(minSpeed, maxSpeed)) / m;
  for (int32_t i = 0; i < ballCount; ++i) {
    SceneObject* b = MeshRenderer::createPrimitive("sphere", gameObject(), "ball_" + std::to_string(i));
    if (!b) continue;
    if (auto* r = b->getComponent<MeshRenderer>()) {
      r->material()->color = color;
      r->castShadows = false;
    }
    _balls.emplace_back(b);
  }
  drawBalls();
}

glm::vec3 Projectile::getCurrentVelocity() const {
  // The zero w leaves out the launcher's position, so its rotation and scale alone act on the
  // velocity.
  return glm::vec3(transform().localToWorld() * glm::vec4(_currentVelocity, 0.0f));
}

void Projectile::drawBalls() {
  const float g = Physics::gravity().y;
  const int32_t n = static_cast<int32_t>(_balls.size());
  for (int32_t i = 0; i < n; ++i) {
    SceneObject* b = _balls[static_cast<size_t>(i)].get();
    if (!b) continue;
    const float t = timeInterval * static_cast<float>(i);
    // Ball i sits where a shot would be after i * timeInterval seconds: start velocity times t
    // plus half of gravity times t squared.
    b->transform().setLocalPosition(_currentVelocity * t + 0.5f * glm::vec3(0, g, 0) * t * t);
    // Shrinks from 0.5 towards 0.1 without reaching it, because i stops at n - 1: the last of 10
    // balls gets 0.14.
    const float s = 0.5f + (0.1f - 0.5f) * static_cast<float>(i) / static_cast<float>(n);
    b->transform().setLocalScale(glm::vec3(s));
  }
}

void Projectile::showBalls(bool show) {
  for (auto& r : _balls)
    if (SceneObject* b = r.get()) b->setActive(show);
}

glm::vec2 Projectile::pointerOnCanvas() const {
  const glm::vec3 m = Input::mousePosition();
  return Utils::ScreenPtToRectPoint(glm::vec2(m.x, m.y), Utils::getCanvasRect());
}

void Projectile::update() {
  Transform& t = transform();
  // While the game stands still (paused, the leave dialog) a press does not aim.
  if (Input::getMouseButtonDown(0) && !Utils::IsPointerOverUI() && Time::timeScale() > 0) {
    _touchDownPosition = glm::vec3(pointerOnCanvas(), 0.0f);
    _downVolocity = _currentVelocity;
    _downAngles = t.localEulerAngles();
    _mouseDown = true;
    showBalls(true);
  }
  // Not tied to the time scale, so letting go while the game stands still also ends the drag.
  if (Input::getMouseButtonUp(0)) {
    _mouseDown = false;
    showBalls(false);
  }
  if (Input::getMouseButton(0) && _mouseDown) {
    const glm::vec3 d = glm::vec3(pointerOnCanvas(), 0.0f) - _touchDownPosition;
    // Measured from the press, not the previous frame, so nothing accumulates. Dragging up 60
    // canvas units adds 1 times cannoDirection, taking (0, 5, 5) to (0, 6, 6) before the speed
    // limits apply; 60 sideways turns it 10 degrees.
    _currentVelocity = _downVolocity + cannoDirection * d.y * 0.05f / 3.0f;
    const float m = glm::length(_currentVelocity);
    if (m > maxSpeed)
      _currentVelocity *= maxSpeed / m;
    else if (m < minSpeed && m > 0)
      _currentVelocity *= minSpeed / m;
    _eulerAnglues = _downAngles + glm::vec3(0, d.x / 6.0f, 0);
    drawBalls();
  }
  // Written each frame, drag or not, so a rotation set elsewhere is overwritten; change
  // _eulerAnglues instead.
  t.setLocalEulerAngles(_eulerAnglues);
}
