#pragma once
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

using Json = nlohmann::json;

class Component;
class SceneObject;

// Where references in a template resolve: child paths below `root`, or for a
// scene file, paths whose first name is one of the scene's root objects.
struct FieldReadContext {
  SceneObject* root = nullptr;
  std::vector<SceneObject*> roots;
  // Null when the value names nothing; `err` is set when it is malformed.
  SceneObject* resolve(const Json& v, std::string& err, bool& missing) const;
  // Set by a codec for a content problem that is not fatal (a reference to a
  // missing object, a missing asset); the loader logs it with the field.
  mutable std::string warning;
};

// References to objects inside `root` are written as index paths ("#0/#2") so
// a copy points at its own parts; others keep their instance id.
struct FieldWriteContext {
  const SceneObject* root = nullptr;
  Json refTo(const SceneObject* o) const;
};

struct FieldInfo {
  std::string name;
  // Returns false with `err` set for a value of the wrong kind.
  std::function<bool(Component*, const Json&, const FieldReadContext&, std::string& err)> read;
  std::function<Json(const Component*, const FieldWriteContext&)> write;
};

struct ComponentType {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;  // null for abstract types
  std::vector<FieldInfo> fields;
  std::vector<std::type_index> bases;
  const FieldInfo* field(const std::string& n) const;
  std::vector<const FieldInfo*> allFields() const;
};

template <class T, class Enable = void>
struct FieldCodec;

template <class C>
class FieldBinder {
 public:
  explicit FieldBinder(ComponentType& t) : m_t(t) {}
  // Binds a content field name to a member; the codec is chosen by its type.
  // A name starting with "_" (the design's "_forwardSpeed") is known to
  // content without it ("forwardSpeed"): "_" keys in content are comments.
  template <class M>
  FieldBinder& field(const char* name, M C::*member) {
    FieldInfo f;
    f.name = name[0] == '_' && name[1] ? name + 1 : name;
    f.read = [member](Component* c, const Json& j, const FieldReadContext& ctx, std::string& err) {
      return FieldCodec<M>::read(static_cast<C*>(c)->*member, j, ctx, err);
    };
    f.write = [member](const Component* c, const FieldWriteContext& ctx) {
      return FieldCodec<M>::write(static_cast<const C*>(c)->*member, ctx);
    };
    m_t.fields.push_back(std::move(f));
    return *this;
  }
  // A field whose value also sets other members: `then` runs after each read.
  template <class M>
  FieldBinder& field(const char* name, M C::*member, void (*then)(C&)) {
    field(name, member);
    auto plain = std::move(m_t.fields.back().read);
    m_t.fields.back().read = [plain, then](Component* c, const Json& j, const FieldReadContext& ctx,
                                           std::string& err) {
      if (!plain(c, j, ctx, err)) return false;
      then(*static_cast<C*>(c));
      return true;
    };
    return *this;
  }
  // A number that sizes something the game allocates: a value outside
  // [lo, hi] is clamped with a warning, so content cannot ask for gigabytes.
  template <class M>
  FieldBinder& field(const char* name, M C::*member, M lo, M hi) {
    static_assert(std::is_arithmetic_v<M>, "limits apply to numbers");
    field(name, member);
    auto plain = std::move(m_t.fields.back().read);
    m_t.fields.back().read = [plain, member, lo, hi](Component* c, const Json& j, const FieldReadContext& ctx,
                                                      std::string& err) {
      if (!plain(c, j, ctx, err)) return false;
      M& v = static_cast<C*>(c)->*member;
      if (v < lo || v > hi) {
        M was = v;
        v = v < lo ? lo : hi;
        ctx.warning = "value " + std::to_string(was) + " is outside " + std::to_string(lo) + " to " +
                      std::to_string(hi) + ", clamped to " + std::to_string(v);
      }
      return true;
    };
    return *this;
  }
  // Inherits the fields another registered type describes.
  template <class B>
  FieldBinder& base() {
    m_t.bases.push_back(typeid(B));
    return *this;
  }

 private:
  ComponentType& m_t;
};

class ComponentRegistry {
 public:
  template <class C>
  static bool registerType(const char* name, void (*describe)(FieldBinder<C>&)) {
    ComponentType t;
    t.name = name;
    t.type = typeid(C);
    if constexpr (!std::is_abstract_v<C>) t.create = [] { return std::unique_ptr<Component>(new C()); };
    FieldBinder<C> b(t);
    describe(b);
    add(std::move(t));
    return true;
  }
  static void add(ComponentType t);
  static const ComponentType* find(const std::string& name);
  static const ComponentType* find(std::type_index t);
};

// Registers a component type under its class name and describes its content
// fields in the block that follows:  REGISTER_COMPONENT(Foo) { t.field("speed", &Foo::speed); }
#define REGISTER_COMPONENT(T)                                                          \
  static void quartetDescribe_##T(FieldBinder<T>& t);                                  \
  [[maybe_unused]] static const bool quartetRegistered_##T =                           \
      ComponentRegistry::registerType<T>(#T, &quartetDescribe_##T);                    \
  static void quartetDescribe_##T([[maybe_unused]] FieldBinder<T>& t)

#include "platform/scene/FieldCodec.h"
