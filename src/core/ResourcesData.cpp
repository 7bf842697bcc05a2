/*
 * Lookups and registrations share one State that lives for the rest of the program once first
 * used, so an entry registered anywhere is seen by later lookups. The ready flag is separate from
 * the contents: lookups work without loadData(), and a missing name gives null.
 */
#include "core/ResourcesData.h"

#include "platform/render/Texture.h"
#include "platform/scene/ObjectTemplate.h"

ResourcesData::State& ResourcesData::state() {
  static State s;
  return s;
}

void ResourcesData::loadData() { state().bInitizlized = true; }
bool ResourcesData::initialized() { return state().bInitizlized; }

std::shared_ptr<Texture> ResourcesData::getTexture2DByName(const std::string& name) {
  auto& t = state().textures;
  auto it = t.find(name);
  return it == t.end() ? nullptr : it->second;
}

Color ResourcesData::getColorByIndex(int clrIdx) {
  const auto& c = state().colors;
  // With two colours registered, indexes 0 and 1 are valid and 2 gives black.
  if (clrIdx < 0 || static_cast<size_t>(clrIdx) >= c.size()) return Color(0, 0, 0, 1);
  return c[static_cast<size_t>(clrIdx)];
}

std::shared_ptr<ObjectTemplate> ResourcesData::getTemplateByName(const std::string& name) {
  auto& t = state().templates;
  auto it = t.find(name);
  return it == t.end() ? nullptr : it->second;
}

void ResourcesData::registerTexture(const std::string& name, std::shared_ptr<Texture> texture) {
  // Registering a name again replaces the earlier texture.
  state().textures[name] = std::move(texture);
}
void ResourcesData::registerColor(const Color& color) { state().colors.push_back(color); }
void ResourcesData::registerTemplate(const std::string& name, std::shared_ptr<ObjectTemplate> tmpl) {
  state().templates[name] = std::move(tmpl);
}
// Drops the registry's references only; a texture or template still held elsewhere stays alive.
void ResourcesData::clear() { state() = State{}; }
