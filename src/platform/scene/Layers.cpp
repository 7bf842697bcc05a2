#include "platform/scene/Layers.h"

#include <algorithm>
#include <array>

namespace {
std::array<std::string, Layers::kCount>& names() {
  static std::array<std::string, Layers::kCount> n = [] {
    std::array<std::string, Layers::kCount> a;
    const char* defaults[] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI",
                              "ground", "enemy", "debris", "dots", "road", "sensor", "person",
                              "obstacle", "vehicle", "player", "wall", "fire", "bullet", "balloon",
                              "item", "house"};
    for (size_t i = 0; i < std::size(defaults); ++i) a[i] = defaults[i];
    return a;
  }();
  return n;
}
std::vector<std::string>& tagList() {
  static std::vector<std::string> t = {"Untagged", "Respawn", "Finish", "EditorOnly", "MainCamera",
                                       "Player", "GameController", "enemy", "ground", "wall",
                                       "fire", "balloon", "coin", "cage", "house", "person",
                                       "vehicle", "obstacle", "road", "debris"};
  return t;
}
}  // namespace

int Layers::nameToLayer(const std::string& name) {
  if (name.empty()) return -1;
  auto& n = names();
  for (int i = 0; i < kCount; ++i)
    if (n[i] == name) return i;
  return -1;
}

std::string Layers::layerToName(int layer) {
  return layer >= 0 && layer < kCount ? names()[layer] : std::string();
}

uint32_t Layers::getMask(std::initializer_list<const char*> ns) {
  uint32_t m = 0;
  for (const char* s : ns) {
    int l = nameToLayer(s);
    if (l >= 0) m |= 1u << l;
  }
  return m;
}

uint32_t Layers::maskOf(const std::vector<std::string>& ns) {
  uint32_t m = 0;
  for (auto& s : ns) {
    int l = nameToLayer(s);
    if (l >= 0) m |= 1u << l;
  }
  return m;
}

void Layers::setLayerName(int layer, const std::string& name) {
  if (layer >= 0 && layer < kCount) names()[layer] = name;
}

bool Layers::isKnownTag(const std::string& tag) {
  auto& t = tagList();
  return std::find(t.begin(), t.end(), tag) != t.end();
}

void Layers::addTag(const std::string& tag) {
  if (!isKnownTag(tag)) tagList().push_back(tag);
}

const std::vector<std::string>& Layers::tags() { return tagList(); }
