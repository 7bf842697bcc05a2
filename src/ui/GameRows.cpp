/*
 * Creates rows by letting a patch function edit a copy of a template's JSON before it is
 * instantiated; component() and child() find the entries to edit and add missing ones.
 */
#include "ui/GameRows.h"

#include "platform/scene/ObjectTemplate.h"

namespace GameRows {

SceneObject* instantiate(const ObjectTemplate& t, SceneObject* parent, const std::function<void(Json&)>& patch) {
  ObjectTemplate row = t;
  patch(row.json);
  return row.instantiate(parent);
}

Json& component(Json& object, const std::string& type) {
  Json& list = object["components"];
  for (Json& c : list)
    if (c.value("type", "") == type) return c;
  list.push_back({{"type", type}});
  return list.back();
}

// Goes down one name per call: "a/b" finds or adds "a", then calls itself on it with "b".
Json& child(Json& object, const std::string& path) {
  const size_t slash = path.find('/');
  const std::string name = path.substr(0, slash);
  Json& list = object["children"];
  Json* found = nullptr;
  for (Json& c : list)
    if (c.value("name", "") == name) {
      found = &c;
      break;
    }
  if (!found) {
    list.push_back({{"name", name}});
    found = &list.back();
  }
  return slash == std::string::npos ? *found : child(*found, path.substr(slash + 1));
}

// Offsets are symmetric about the centre: four items at step 10 around 0 land on -15, -5, 5 and
// 15.
float spread(int i, int n, float step, float centre) {
  return centre + (static_cast<float>(i) - static_cast<float>(n - 1) / 2.0f) * step;
}

}  // namespace GameRows
