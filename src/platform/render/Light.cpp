/*
 * Keeps a list of the enabled lights in the order they were enabled and registers the content
 * fields; onEnable() adds, onDisable() and the destructor remove, and m_listed makes repeated
 * calls harmless.
 */
#include "platform/render/Light.h"

#include <algorithm>

#include "platform/scene/ComponentRegistry.h"

namespace {
std::vector<Light*>& list() {
  static std::vector<Light*> l;
  return l;
}
}  // namespace

template <>
struct EnumRange<Light::Type> {
  static constexpr int lo = 0, hi = 2;
};
template <>
struct EnumRange<Light::Shadows> {
  static constexpr int lo = 0, hi = 2;
};

REGISTER_COMPONENT(Light) {
  t.field("type", &Light::type);
  t.field("color", &Light::color);
  t.field("intensity", &Light::intensity);
  t.field("range", &Light::range);
  t.field("shadows", &Light::shadows);
  t.field("shadowStrength", &Light::shadowStrength);
}

// A light destroyed while enabled must not leave its pointer in the list.
Light::~Light() { unlist(); }

void Light::onEnable() {
  if (m_listed) return;
  list().push_back(this);
  m_listed = true;
}

void Light::onDisable() { unlist(); }

void Light::unlist() {
  if (!m_listed) return;
  std::erase(list(), this);
  m_listed = false;
}

const std::vector<Light*>& Light::all() { return list(); }

// Disabling and re-enabling the sun moves it behind other directional lights, so another may take
// over.
Light* Light::sun() {
  for (Light* l : list())
    if (l->type == Directional) return l;
  return nullptr;
}
