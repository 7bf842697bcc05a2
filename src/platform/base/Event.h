#pragma once
#include <functional>
#include <utility>
#include <vector>

// A list of listeners called in the order they were added. Listeners added or
// removed while the event runs take effect from the next invocation.
template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;

  int add(Listener l) {
    m_listeners.push_back({++m_nextId, std::move(l)});
    return m_nextId;
  }
  void remove(int id) {
    for (auto& e : m_listeners)
      if (e.id == id) e.id = 0;
    std::erase_if(m_listeners, [](const Entry& e) { return e.id == 0; });
  }
  void clear() { m_listeners.clear(); }
  int count() const { return static_cast<int>(m_listeners.size()); }
  void invoke(Args... args) const {
    auto copy = m_listeners;
    for (auto& e : copy)
      if (e.fn) e.fn(args...);
  }
  void operator()(Args... args) const { invoke(args...); }

 private:
  struct Entry {
    int id;
    Listener fn;
  };
  std::vector<Entry> m_listeners;
  int m_nextId = 0;
};
