/*
 * On a press, sets hasTouched for others to read and then deactivates its own object.
 */
#include "ui/TapToStartTip.h"

#include "platform/input/Input.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(TapToStartTip) {}

void TapToStartTip::update() {
  if (!Input::getMouseButtonDown(0)) return;
  hasTouched = true;
  gameObject()->setActive(false);
}
