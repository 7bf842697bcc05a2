/*
 * Turns mouse button 0 into fly and stopFly calls on the current runner, with _pressed marking an
 * order still open.
 */
#include "balloonrace/RaceTouchArea.h"

#include "balloonrace/Runner.h"
#include "core/Utils.h"
#include "platform/input/Input.h"
#include "platform/scene/ComponentRegistry.h"

REGISTER_COMPONENT(RaceTouchArea) {}

void RaceTouchArea::setRunner(Runner* r) {
  // Ends the old figure's order, since the release will no longer reach it.
  if (Runner* old = runner.get(); old && _pressed) old->stopFly();
  runner = Ref<Runner>(r);
  _pressed = false;
}

void RaceTouchArea::update() {
  Runner* r = runner.get();
  if (!r) {
    _pressed = false;
    return;
  }
  if (Input::getMouseButtonDown(0) && !Utils::IsPointerOverUI()) {
    _pressed = true;
    r->fly();
  }
  if (Input::getMouseButtonUp(0) && _pressed) {
    _pressed = false;
    r->stopFly();
  }
}
