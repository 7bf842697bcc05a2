/*
 * Runs a callback after a wait in game or real time, and drives a repeating timer from its owner's
 * updates.
 */
#include "core/Utils.h"

#include "platform/base/Time.h"
#include "platform/scene/Component.h"

void Utils::runDelay(Component* mono, std::function<void()> action, float delay, bool realtime) {
  if (!mono || !action) return;
  mono->startRoutine(DelayFunc(std::move(action), delay, realtime));
}

Routine Utils::DelayFunc(std::function<void()> action, float delaySeconds, bool realtime) {
  if (realtime)
    co_await WaitForSecondsRealtime(delaySeconds);
  else
    co_await WaitForSeconds(delaySeconds);
  if (action) action();
}

void Utils::WaitObject::update() {
  _time += Time::deltaTime();
  if (_time >= waitTime) {
    // Any overshoot is dropped: with a period of 1, reaching 1.02 restarts at 0.
    _time = 0;
    if (callback) callback();
  }
}
