#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Color.h"

class Texture;
class ObjectTemplate;

// A registry of textures, colours and object templates by name or index for
// content that builds levels from data. The game fills none of it; content
// tools and tests register entries through the register* calls.
class ResourcesData {
 public:
  // Marks the registry ready on the first call; it loads nothing.
  static void loadData();
  static bool initialized();

  static std::shared_ptr<Texture> getTexture2DByName(const std::string& name);
  // Black (0, 0, 0, 1) for an index outside the registered colours.
  static Color getColorByIndex(int clrIdx);
  static std::shared_ptr<ObjectTemplate> getTemplateByName(const std::string& name);

  static void registerTexture(const std::string& name, std::shared_ptr<Texture> texture);
  static void registerColor(const Color& color);
  static void registerTemplate(const std::string& name, std::shared_ptr<ObjectTemplate> tmpl);
  // Back to the state at first use (empty, not initialized).
  static void clear();

 private:
  struct State {
    bool bInitizlized = false;
    std::map<std::string, std::shared_ptr<Texture>> textures;
    std::vector<Color> colors;
    std::map<std::string, std::shared_ptr<ObjectTemplate>> templates;
  };
  static State& state();
};
