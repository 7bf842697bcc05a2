/*
 * Converts content values between JSON and typed C++ members, with one FieldCodec specialisation
 * picked at compile time from the member's type. FieldBinder's read and write functions call in
 * here, and the list codec calls the codec of its element type, so lists can nest. A value of the
 * wrong kind makes read return false with `err` set. A reference or asset that cannot be found
 * instead leaves a null pointer, returns true and puts a note in `ctx.warning`, so the rest of the
 * template still loads. SceneObject.h comes last because the reference codec needs the complete
 * type only when it is instantiated.
 */
#pragma once
// Reading and writing content fields by C++ type. Included by ComponentRegistry.h.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/base/Ref.h"
#include "platform/scene/Resources.h"

namespace fieldcodec_detail {
// Reads a JSON number into any arithmetic type, refusing values the type
// cannot hold (content must not wrap a layer or a size into something else).
template <class T>
bool readNumber(T& out, const Json& j, std::string& err) {
  if (!j.is_number()) {
    err = "expected a number";
    return false;
  }
  // Returns false itself so each check can refuse in one statement; `out` is assigned only after
  // the checks pass, so a refused number leaves the member as it was.
  auto outOfRange = [&] {
    err = "number " + j.dump() + " out of range (" + std::to_string(std::numeric_limits<T>::lowest()) + " to " +
          std::to_string(std::numeric_limits<T>::max()) + ")";
    return false;
  };
  if constexpr (std::is_integral_v<T>) {
    // Unsigned comes first because is_number_integer() is true for unsigned values too, and one
    // above the int64_t maximum would turn negative if read as signed. With T = uint8_t, 300 fails
    // in_range here and -1 fails it in the next branch.
    if (j.is_number_unsigned()) {
      uint64_t u = j.get<uint64_t>();
      if (!std::in_range<T>(u)) return outOfRange();
      out = static_cast<T>(u);
    } else if (j.is_number_integer()) {
      int64_t v = j.get<int64_t>();
      if (!std::in_range<T>(v)) return outOfRange();
      out = static_cast<T>(v);
    } else {
      double d = j.get<double>();
      // The range is tested before the cast, since converting an out-of-range double to an integer
      // is undefined; the negated form also refuses NaN. For uint8_t, 256.0 stops here, 255.5
      // passes and is then refused as not whole, and 255.0 is stored.
      if (!(d >= static_cast<double>(std::numeric_limits<T>::min()) &&
            d < static_cast<double>(std::numeric_limits<T>::max()) + 1.0))
        return outOfRange();
      if (d != std::floor(d)) {
        err = "expected a whole number";
        return false;
      }
      out = static_cast<T>(d);
    }
  } else {
    double d = j.get<double>();
    // A finite double beyond the target's range has no defined conversion, so 1e39 is refused for
    // a float.
    if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max())) return outOfRange();
    out = static_cast<T>(d);
  }
  return true;
}
}  // namespace fieldcodec_detail

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
  static bool read(T& out, const Json& j, const FieldReadContext&, std::string& err) {
    return fieldcodec_detail::readNumber(out, j, err);
  }
  static Json write(const T& v, const FieldWriteContext&) { return v; }
};

template <>
struct FieldCodec<bool> {
  static bool read(bool& out, const Json& j, const FieldReadContext&, std::string& err) {
    if (j.is_boolean()) {
      out = j.get<bool>();
      return true;
    }
    // Whole numbers count as flags, 0 as false and anything else as true; 1.0 is stored as a
    // floating value and is refused.
    if (j.is_number_integer()) {
      out = j.get<int64_t>() != 0;
      return true;
    }
    err = "expected true or false";
    return false;
  }
  static Json write(const bool& v, const FieldWriteContext&) { return v; }
};

// Every enumeration read from content names its valid values beside its
// registration:  template <> struct EnumRange<Foo::Mode> { static constexpr int lo = 0, hi = 2; };
// so a stray integer in a file can never become a value the code does not know.
template <class E>
struct EnumRange;

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static_assert(requires { EnumRange<E>::lo; EnumRange<E>::hi; },
                "an enumeration read from content needs an EnumRange specialisation");
  static bool read(E& out, const Json& j, const FieldReadContext&, std::string& err) {
    // Stricter than a plain integer field, which accepts 2.0: an enumeration value has to be
    // written as an integer.
    if (!j.is_number_integer()) {
      err = "expected a whole number (enumeration value)";
      return false;
    }
    // Read at full width so the limits are checked before the cast; with a one-byte enumeration,
    // 257 cast first would wrap to 1 and pass as valid.
    int64_t v = 0;
    if (!fieldcodec_detail::readNumber(v, j, err)) return false;
    if (v < EnumRange<E>::lo || v > EnumRange<E>::hi) {
      err = "value " + j.dump() + " out of range (" + std::to_string(EnumRange<E>::lo) + " to " +
            std::to_string(EnumRange<E>::hi) + ")";
      return false;
    }
    out = static_cast<E>(v);
    return true;
  }
  static Json write(const E& v, const FieldWriteContext&) { return static_cast<int>(v); }
};

template <>
struct FieldCodec<std::string> {
  static bool read(std::string& out, const Json& j, const FieldReadContext&, std::string& err) {
    if (!j.is_string()) {
      err = "expected a text";
      return false;
    }
    out = j.get<std::string>();
    return true;
  }
  static Json write(const std::string& v, const FieldWriteContext&) { return v; }
};

namespace fieldcodec_detail {
// Dependent wrappers: SceneObject and Component are complete only later.
template <class T, class O>
T* componentOn(O* o) {
  return o->template getComponent<T>();
}
template <class C>
auto ownerOf(C* c) {
  return c->gameObject();
}
bool readFloats(const Json& j, float* out, int minN, int maxN, int& got, std::string& err);
bool readHexColor(const std::string& s, glm::vec4& out);
}  // namespace fieldcodec_detail

template <int N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
  using V = glm::vec<N, float, glm::defaultp>;
  static bool read(V& out, const Json& j, const FieldReadContext&, std::string& err) {
    if constexpr (N == 4) {
      // Colours may be written "#rrggbb" or "#rrggbbaa".
      if (j.is_string()) {
        if (fieldcodec_detail::readHexColor(j.get<std::string>(), out)) return true;
        err = "expected a colour \"#rrggbb\" or \"#rrggbbaa\"";
        return false;
      }
    }
    // w starts at 1 because a four-part vector may be given as only three numbers, which supply no
    // alpha; the smaller vectors need exactly N.
    float f[4] = {0, 0, 0, 1};
    int got = 0;
    if (!fieldcodec_detail::readFloats(j, f, N == 4 ? 3 : N, N, got, err)) return false;
    for (int i = 0; i < N; ++i) out[i] = f[i];
    return true;
  }
  static Json write(const V& v, const FieldWriteContext&) {
    Json a = Json::array();
    for (int i = 0; i < N; ++i) a.push_back(v[i]);
    return a;
  }
};

template <>
struct FieldCodec<glm::quat> {
  // Euler degrees [x, y, z] as the transform's rotation, or a quaternion [x, y, z, w].
  static bool read(glm::quat& out, const Json& j, const FieldReadContext&, std::string& err);
  static Json write(const glm::quat& v, const FieldWriteContext&);
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static bool read(std::vector<T>& out, const Json& j, const FieldReadContext& ctx, std::string& err) {
    if (!j.is_array()) {
      err = "expected a list";
      return false;
    }
    // Filled aside and moved in at the end, so a bad item leaves the member's old list whole.
    std::vector<T> v(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      if (!FieldCodec<T>::read(v[i], j[i], ctx, err)) {
        // Each nesting level puts its index in front, giving for example "item 2: item 0: expected
        // a number".
        err = "item " + std::to_string(i) + ": " + err;
        return false;
      }
    }
    out = std::move(v);
    return true;
  }
  static Json write(const std::vector<T>& v, const FieldWriteContext& ctx) {
    Json a = Json::array();
    for (auto& e : v) a.push_back(FieldCodec<T>::write(e, ctx));
    return a;
  }
};

// References to objects (child paths) and to their components.
template <class T>
struct FieldCodec<Ref<T>> {
  static bool read(Ref<T>& out, const Json& j, const FieldReadContext& ctx, std::string& err) {
    bool missing = false;
    SceneObject* o = ctx.resolve(j, err, missing);
    // Failure is recognised by `err` alone, so callers must pass it in empty.
    if (!err.empty()) return false;
    if (missing) {
      ctx.warning = "no object at " + j.dump();
      out = nullptr;
      return true;
    }
    if constexpr (std::is_same_v<T, SceneObject>) {
      out = Ref<T>(o);
    } else {
      // A null `o` without `missing` is a deliberate empty reference and gives no warning; an
      // object lacking the component does.
      T* c = o ? fieldcodec_detail::componentOn<T>(o) : nullptr;
      if (o && !c) ctx.warning = "object at " + j.dump() + " has no such component";
      out = Ref<T>(c);
    }
    return true;
  }
  // A component is written as the path of its owning object, without its type; read finds it again
  // through T.
  static Json write(const Ref<T>& v, const FieldWriteContext& ctx) {
    T* p = v.get();
    if (!p) return nullptr;
    if constexpr (std::is_same_v<T, SceneObject>)
      return ctx.refTo(p);
    else
      return ctx.refTo(fieldcodec_detail::ownerOf(p));
  }
};

// Assets by resource path ("materials/glass").
template <class T>
struct FieldCodec<std::shared_ptr<T>> {
  static bool read(std::shared_ptr<T>& out, const Json& j, const FieldReadContext& ctx,
                   std::string& err) {
    if (j.is_null()) {
      out.reset();
      return true;
    }
    if (!j.is_string()) {
      err = "expected a resource path";
      return false;
    }
    // A failed load replaces the old asset with null and still counts as read.
    out = Resources::load<T>(j.get<std::string>());
    // Once per asset: the template is built again and again.
    if (!out && Resources::firstNotice("asset " + j.get<std::string>()))
      ctx.warning = "asset \"" + j.get<std::string>() + "\" could not be loaded";
    return true;
  }
  static Json write(const std::shared_ptr<T>& v, const FieldWriteContext&) {
    if (!v) return nullptr;
    return v->resourcePath;
  }
};

#include "platform/scene/SceneObject.h"
