#pragma once
#include <memory>
#include <type_traits>

#include "platform/base/Object.h"

// Weak reference to an Object: reads empty once the target is destroyed.
// Hold these across frames; raw pointers live only within one call.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : m_handle(p ? p->handle() : nullptr) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.get()) {}

  T* get() const {
    if (!m_handle || !m_handle->ptr) return nullptr;
    return static_cast<T*>(m_handle->ptr);
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  void reset() { m_handle.reset(); }
  // True when the reference was set once and its target has since gone.
  bool wasDestroyed() const { return m_handle && !m_handle->ptr; }

 private:
  std::shared_ptr<ObjectHandle> m_handle;
};

// Downcasts a weak reference; empty when the target is not a U.
template <class U, class T>
Ref<U> refCast(const Ref<T>& r) {
  return Ref<U>(dynamic_cast<U*>(r.get()));
}
