/*
 * Tracks enabled renderers in one shared list and picks the material each draws with. onEnable
 * appends the renderer and records its slot in m_listIndex; onDisable and the destructor both
 * release that slot through unlist, so a renderer destroyed while enabled leaves no dangling
 * pointer.
 */
#include "platform/render/Renderer.h"

#include "platform/scene/ComponentRegistry.h"

namespace {
std::vector<Renderer*>& list() {
  static std::vector<Renderer*> l;
  return l;
}
}  // namespace

REGISTER_COMPONENT(Renderer) {
  t.field("material", &Renderer::sharedMaterial);
  t.field("castShadows", &Renderer::castShadows);
  t.field("receiveShadows", &Renderer::receiveShadows);
  t.field("sortingOrder", &Renderer::sortingOrder);
}

Material* Renderer::material() {
  if (!m_instance || sharedMaterial != m_instance) {
    const Material& src = sharedMaterial ? *sharedMaterial : *fallbackMaterial();
    m_instance = std::make_shared<Material>(src);
    sharedMaterial = m_instance;
  }
  return m_instance.get();
}

const Material& Renderer::drawMaterial() const { return sharedMaterial ? *sharedMaterial : *fallbackMaterial(); }

const std::shared_ptr<Material>& Renderer::fallbackMaterial() const {
  static const std::shared_ptr<Material> m = Material::defaultMaterial();
  return m;
}

void Renderer::onEnable() {
  if (m_listIndex >= 0) return;
  m_listIndex = static_cast<int>(list().size());
  list().push_back(this);
}

Renderer::~Renderer() { unlist(); }

void Renderer::onDisable() { unlist(); }

void Renderer::unlist() {
  if (m_listIndex < 0) return;
  auto& l = list();
  // The last entry fills the gap: with [A, B, C], removing B gives [A, C] and C takes index 1. The
  // index is reset at the end because the last entry may be this one.
  Renderer* last = l.back();
  l[static_cast<size_t>(m_listIndex)] = last;
  last->m_listIndex = m_listIndex;
  l.pop_back();
  m_listIndex = -1;
}

const std::vector<Renderer*>& Renderer::all() { return list(); }
