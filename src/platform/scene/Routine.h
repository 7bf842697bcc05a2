#pragma once
#include <coroutine>
#include <functional>
#include <memory>

#include "platform/base/Ref.h"

class Component;

// Waits a routine can co_await. Game-time waits follow the time scale;
// real-time waits do not.
struct WaitForSeconds {
  explicit WaitForSeconds(float s) : seconds(s) {}
  float seconds;
};
struct WaitForSecondsRealtime {
  explicit WaitForSecondsRealtime(float s) : seconds(s) {}
  float seconds;
};
struct NextFrame {};
struct WaitUntil {
  explicit WaitUntil(std::function<bool()> p) : pred(std::move(p)) {}
  std::function<bool()> pred;
};

struct RoutineState;
using RoutineHandle = std::shared_ptr<RoutineState>;

// A waiting routine: a coroutine hosted by a component. Its body runs up to
// the first wait when started, is resumed in later frames only, and is
// stopped for good when its host is disabled or destroyed.
class Routine {
 public:
  struct promise_type {
    enum class Wait { None, Frame, GameTime, RealTime, Until };
    Wait wait = Wait::None;
    double until = 0;
    std::function<bool()> pred;

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    std::suspend_always await_transform(WaitForSeconds w);
    std::suspend_always await_transform(WaitForSecondsRealtime w);
    std::suspend_always await_transform(NextFrame);
    std::suspend_always await_transform(WaitUntil w);
    // Waits until another routine has finished (or was stopped).
    std::suspend_always await_transform(RoutineHandle other);
  };

  Routine(Routine&& o) noexcept : m_h(o.m_h) { o.m_h = {}; }
  Routine& operator=(Routine&&) = delete;
  ~Routine() {
    if (m_h) m_h.destroy();
  }
  std::coroutine_handle<promise_type> release() {
    auto h = m_h;
    m_h = {};
    return h;
  }

 private:
  explicit Routine(std::coroutine_handle<promise_type> h) : m_h(h) {}
  std::coroutine_handle<promise_type> m_h;
};

struct RoutineState {
  std::coroutine_handle<Routine::promise_type> h;
  Ref<Component> host;
  int64_t startFrame = 0;
  bool done = false;
  bool stopped = false;
  bool running = false;
  ~RoutineState() {
    if (h) h.destroy();
  }
};
