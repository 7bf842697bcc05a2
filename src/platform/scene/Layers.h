#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// The 32 named layers and the known tags. Defaults are built in; the project
// settings file (assets/settings/project.json) can name more.
class Layers {
 public:
  static constexpr int kCount = 32;
  // -1 for an unknown name.
  static int nameToLayer(const std::string& name);
  static std::string layerToName(int layer);
  static uint32_t getMask(std::initializer_list<const char*> names);
  static uint32_t maskOf(const std::vector<std::string>& names);
  static void setLayerName(int layer, const std::string& name);

  static bool isKnownTag(const std::string& tag);
  static void addTag(const std::string& tag);
  static const std::vector<std::string>& tags();
};
