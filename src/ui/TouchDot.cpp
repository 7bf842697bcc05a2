/*
 * Turns a press into a stick vector: a press off the UI fixes the origin and shows both marks,
 * each held frame stores the pointer's offset from that origin, and release hides the marks.
 */
#include "ui/TouchDot.h"

#include "core/Utils.h"
#include "platform/input/Input.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(TouchDot) {
  t.field("showTouchDot", &TouchDot::showTouchDot);
  t.field("circle", &TouchDot::circle);
  t.field("dot", &TouchDot::dot);
}

void TouchDot::awake() {
  show(circle, false);
  show(dot, false);
}

void TouchDot::show(const Ref<SceneObject>& o, bool on) {
  if (SceneObject* so = o.get()) so->setActive(on);
}

glm::vec3 TouchDot::pointerInRect() {
  glm::vec2 p = Utils::ScreenPtToRectPoint(glm::vec2(Input::mousePosition()), &transform(), nullptr);
  return glm::vec3(p, 0.0f);
}

void TouchDot::update() {
  if (Input::getMouseButtonDown(0) && !Utils::IsPointerOverUI()) {
    const glm::vec3 p = pointerInRect();
    if (SceneObject* c = circle.get()) c->transform().setLocalPosition(p);
    _touchDown = p;
    show(circle, true);
    show(dot, true);
  }
  if (Input::getMouseButtonUp(0)) {
    show(circle, false);
    show(dot, false);
  }
  SceneObject* d = dot.get();
  // An active dot marks a press that began off the UI. In the frame of that press both points
  // agree, so the direction starts from zero.
  if (Input::getMouseButton(0) && d && d->activeSelf()) {
    const glm::vec3 p = pointerInRect();
    d->transform().setLocalPosition(p);
    _direction = p - _touchDown;
  }
}
