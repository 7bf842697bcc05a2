#pragma once
#include <vector>

#include "platform/base/Color.h"
#include "platform/scene/Component.h"

// A light. Directional lights shine along their transform's +z; the first
// enabled one is the sun, the one light the renderer draws with (and the
// only one that casts shadows). The other types are kept for content.
class Light : public Component {
 public:
  enum Type { Spot = 0, Directional = 1, Point = 2 };
  enum Shadows { None = 0, Hard = 1, Soft = 2 };

  Type type = Directional;
  // Warm, and with the default ambient light (RenderSettings) faces lit from
  // above keep about their own colour.
  Color color{1.0f, 0.913f, 0.769f, 1.0f};
  float intensity = 0.62f;
  float range = 10.0f;  // point lights
  Shadows shadows = Soft;
  float shadowStrength = 0.55f;  // 0 no darkening ... 1 only ambient light in shadow

  static const std::vector<Light*>& all();
  // The first enabled directional light, or null.
  static Light* sun();

  ~Light() override;
  void onEnable() override;
  void onDisable() override;

 private:
  void unlist();
  bool m_listed = false;
};
