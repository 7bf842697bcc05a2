/*
 * Moves a child object along a path by a looping clock that each update turns into a fraction of
 * the path.
 */
#include "ui/JoystickTip.h"

#include <cmath>

#include "core/Utils.h"
#include "paths/XLinePath.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(JoystickTip) {
  t.field("path", &JoystickTip::path);
  t.field("duration", &JoystickTip::duration);
}

void JoystickTip::awake() { _hand = Ref<SceneObject>(gameObject()->findChild("hand")); }

void JoystickTip::update() {
  // fmod carries the excess into the next round: with duration 3, a time of 2.9 plus a 0.2 second
  // frame gives 0.1, not 0.
  if (duration > 0) _currentTime = std::fmod(_currentTime + Time::deltaTime(), duration);
  SceneObject* hand = _hand.get();
  XLinePath* p = path.get();
  if (hand && p && duration > 0) {
    const glm::vec3 at = p->calculatePosition(_currentTime / duration, glm::vec3(0.0f));
    hand->transform().setLocalPosition(at);
  }
  if (Input::getMouseButtonDown(0) && !Utils::IsPointerOverUI()) gameObject()->setActive(false);
}
