#pragma once
#include "platform/base/Color.h"
#include "platform/scene/Component.h"

// The scene's light and air: hemisphere ambient, the sky gradient that
// cameras with Skybox clear draw, optional stars and fog. Put one on any
// object of a scene; without one the defaults below are used (a bright
// outdoor day).
class RenderSettings : public Component {
 public:
  // Cool so that shaded sides read blue-grey; with the default sun the two
  // add up to about white on faces looking up.
  Color ambientSkyColor{0.506f, 0.549f, 0.62f, 1.0f};   // light on faces looking up
  Color ambientGroundColor{0.40f, 0.40f, 0.45f, 1.0f};  // light on faces looking down
  float ambientIntensity = 1.0f;
  Color skyTopColor{0.45f, 0.72f, 0.96f, 1.0f};
  Color skyHorizonColor{0.80f, 0.95f, 0.97f, 1.0f};
  int stars = 0;  // star dots in the sky (space scenes)
  bool fog = false;
  Color fogColor{0.80f, 0.95f, 0.97f, 1.0f};
  float fogStartDistance = 30.0f;
  float fogEndDistance = 120.0f;
  float shadowDistance = 40.0f;  // shadows are drawn this far from the camera

  // The first enabled one in the scene, else the defaults.
  static const RenderSettings& current();

  ~RenderSettings() override;
  void onEnable() override;
  void onDisable() override;

 private:
  void unlist();
  bool m_listed = false;
};
