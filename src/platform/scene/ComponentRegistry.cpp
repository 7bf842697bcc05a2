/*
 * Stores component types by name and by C++ type, finds their fields through base types, and turns
 * object references into JSON and back. Bases are kept as type indexes and looked up at query
 * time, so a type can register before its base.
 */
#include "platform/scene/ComponentRegistry.h"

#include <map>
#include <unordered_map>

#include "platform/base/Log.h"
#include "platform/scene/SceneObject.h"

namespace {
struct Tables {
  std::map<std::string, std::unique_ptr<ComponentType>> byName;
  std::unordered_map<std::type_index, ComponentType*> byType;
};
// Built on first use, because registrations run during static initialisation, whose order across
// source files is not fixed.
Tables& tables() {
  static Tables t;
  return t;
}
}  // namespace

void ComponentRegistry::add(ComponentType t) {
  auto& tb = tables();
  if (tb.byName.count(t.name)) {
    Log::error("component type \"" + t.name + "\" registered twice");
    return;
  }
  auto p = std::make_unique<ComponentType>(std::move(t));
  // byName owns the type. This pointer stays valid when the unique_ptr moves into the map, as the
  // object itself does not move.
  tb.byType[p->type] = p.get();
  std::string n = p->name;
  tb.byName[n] = std::move(p);
}

const ComponentType* ComponentRegistry::find(const std::string& name) {
  auto& tb = tables();
  auto it = tb.byName.find(name);
  return it == tb.byName.end() ? nullptr : it->second.get();
}

const ComponentType* ComponentRegistry::find(std::type_index t) {
  auto& tb = tables();
  auto it = tb.byType.find(t);
  return it == tb.byType.end() ? nullptr : it->second;
}

// Own fields are searched first, so they hide a base field of the same name; allFields lists both,
// bases first.
const FieldInfo* ComponentType::field(const std::string& n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  for (auto& b : bases)
    if (const ComponentType* bt = ComponentRegistry::find(b))
      if (const FieldInfo* f = bt->field(n)) return f;
  return nullptr;
}

std::vector<const FieldInfo*> ComponentType::allFields() const {
  std::vector<const FieldInfo*> out;
  for (auto& b : bases)
    if (const ComponentType* bt = ComponentRegistry::find(b))
      for (auto* f : bt->allFields()) out.push_back(f);
  for (auto& f : fields) out.push_back(&f);
  return out;
}

SceneObject* FieldReadContext::resolve(const Json& v, std::string& err, bool& missing) const {
  missing = false;
  if (v.is_null()) return nullptr;
  // An id that names no living scene object is reported as missing, not as malformed.
  if (v.is_object() && v.contains("$id") && v["$id"].is_number_integer()) {
    Object* o = Object::byInstanceId(v["$id"].get<int32_t>());
    auto* so = dynamic_cast<SceneObject*>(o);
    if (!so) missing = true;
    return so;
  }
  if (!v.is_string()) {
    err = "expected a child path (text) or null";
    return nullptr;
  }
  std::string path = v.get<std::string>();
  if (path.empty()) return nullptr;
  SceneObject* found = nullptr;
  if (root) {
    found = (path == ".") ? root : root->findChild(path);
  } else {
    // "Door/Handle" looks for "Handle" below a root named "Door". If several roots share that
    // name, the search goes on until one has the child.
    size_t slash = path.find('/');
    std::string first = path.substr(0, slash);
    for (SceneObject* r : roots)
      if (r->name == first) {
        found = slash == std::string::npos ? r : r->findChild(path.substr(slash + 1));
        if (found) break;
      }
  }
  if (!found) missing = true;
  return found;
}

Json FieldWriteContext::refTo(const SceneObject* o) const {
  if (!o) return nullptr;
  if (o == root) return ".";
  // Without a root, every object is written by its instance id.
  if (root && o->isChildOf(root)) {
    std::string p;
    // Climbs from the object to the root, so each step goes in front: "#2" becomes "#0/#2".
    for (const SceneObject* x = o; x != root; x = x->parent())
      p = "#" + std::to_string(x->siblingIndex()) + (p.empty() ? "" : "/" + p);
    return p;
  }
  return Json{{"$id", o->instanceId()}};
}
