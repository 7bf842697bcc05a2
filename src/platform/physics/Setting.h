#pragma once
// A body or collider setting that counts its writes process-wide, so the
// world polls the settings only after one was written. It reads as its value
// and is written by plain assignment (or +=, |= ...), as a field would be.
#include <cstdint>
#include <glm/glm.hpp>
#include <type_traits>

#include "platform/scene/ComponentRegistry.h"

namespace physics_setting {
inline uint64_t s_writes = 0;
}

class PhysicsSettings {
 public:
  static uint64_t writeCount() { return physics_setting::s_writes; }
  static void noteWrite() { ++physics_setting::s_writes; }
};

template <class T>
class Setting {
 public:
  Setting(T v = T{}) : m_v(v) {}
  Setting(const Setting& o) : m_v(o.m_v) {}
  Setting& operator=(const T& v) {
    m_v = v;
    PhysicsSettings::noteWrite();
    return *this;
  }
  Setting& operator=(const Setting& o) { return *this = o.m_v; }
  operator const T&() const { return m_v; }
  const T& get() const { return m_v; }

  template <class U>
  Setting& operator+=(const U& u) { return *this = T(m_v + u); }
  template <class U>
  Setting& operator-=(const U& u) { return *this = T(m_v - u); }
  template <class U>
  Setting& operator*=(const U& u) { return *this = T(m_v * u); }
  template <class U>
  Setting& operator/=(const U& u) { return *this = T(m_v / u); }
  template <class U>
  Setting& operator|=(const U& u) { return *this = T(m_v | u); }
  template <class U>
  Setting& operator&=(const U& u) { return *this = T(m_v & u); }

 private:
  T m_v;
};

// Vectors stay vectors (glm's operators and functions take them as they
// are), but their components are read-only: a write goes through the whole
// value, so it is counted.
template <>
class Setting<glm::vec3> : public glm::vec3 {
 public:
  Setting(const glm::vec3& v = glm::vec3(0.0f)) : glm::vec3(v) {}
  explicit Setting(float v) : glm::vec3(v) {}
  Setting(const Setting& o) : glm::vec3(o) {}
  Setting& operator=(const glm::vec3& v) {
    glm::vec3::operator=(v);
    PhysicsSettings::noteWrite();
    return *this;
  }
  Setting& operator=(const Setting& o) { return *this = static_cast<const glm::vec3&>(o); }
  const glm::vec3& get() const { return *this; }
  float operator[](int i) const { return glm::vec3::operator[](i); }
  template <class U>
  Setting& operator+=(const U& u) { return *this = get() + u; }
  template <class U>
  Setting& operator-=(const U& u) { return *this = get() - u; }
  template <class U>
  Setting& operator*=(const U& u) { return *this = get() * u; }
  template <class U>
  Setting& operator/=(const U& u) { return *this = get() / u; }


 private:
  // Components are read through get(), so no write can pass uncounted.
  using glm::vec3::x;
  using glm::vec3::y;
  using glm::vec3::z;
  using glm::vec3::r;
  using glm::vec3::g;
  using glm::vec3::b;
  using glm::vec3::s;
  using glm::vec3::t;
  using glm::vec3::p;
};

template <class T>
struct FieldCodec<Setting<T>> {
  static bool read(Setting<T>& out, const Json& j, const FieldReadContext& ctx, std::string& err) {
    T v = out.get();
    if (!FieldCodec<T>::read(v, j, ctx, err)) return false;
    out = v;
    return true;
  }
  static Json write(const Setting<T>& v, const FieldWriteContext& ctx) {
    return FieldCodec<T>::write(v.get(), ctx);
  }
};
