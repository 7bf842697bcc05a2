/*
 * Suspends a routine by noting in its promise what it waits for: a wait kind, with a deadline or a
 * predicate where one is needed. Returning suspend_always then hands control back to whoever
 * resumed the routine. An exception that leaves the body is logged and goes no further.
 */
#include "platform/scene/Routine.h"

#include <exception>

#include "platform/base/Log.h"
#include "platform/base/Time.h"

void Routine::promise_type::unhandled_exception() {
  // A failing routine ends; the game goes on.
  try {
    std::rethrow_exception(std::current_exception());
  } catch (const std::exception& e) {
    Log::error(std::string("routine stopped by an exception: ") + e.what());
  } catch (...) {
    Log::error("routine stopped by an unknown exception");
  }
}

std::suspend_always Routine::promise_type::await_transform(WaitForSeconds w) {
  wait = Wait::GameTime;
  until = Time::time() + w.seconds;
  return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
  wait = Wait::RealTime;
  until = Time::unscaledTime() + w.seconds;
  return {};
}
std::suspend_always Routine::promise_type::await_transform(NextFrame) {
  wait = Wait::Frame;
  return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitUntil w) {
  wait = Wait::Until;
  pred = std::move(w.pred);
  return {};
}
std::suspend_always Routine::promise_type::await_transform(RoutineHandle other) {
  wait = Wait::Until;
  // The shared_ptr is captured by value, so the other routine's state outlives this wait. A null
  // handle counts as finished.
  pred = [other] { return !other || other->done || other->stopped; };
  return {};
}
