/*
 * Waits for a press, records it in hasTouched and then deactivates its own object.
 */
#include "ui/SlideTip.h"

#include "platform/input/Input.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(SlideTip) {}

void SlideTip::update() {
  if (!Input::getMouseButtonDown(0)) return;
  hasTouched = true;
  gameObject()->setActive(false);
}
