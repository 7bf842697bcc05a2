#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// The 32 named layers and the known tags. The engine names layers 0 to 5 and a
// few tags; the game's names are content (assets/settings/layers.json), read
// from the content root when a name is first needed.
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

  // Reads settings/layers.json from the content root again (names set or
  // added at run time are forgotten).
  static void loadSettings();
};
