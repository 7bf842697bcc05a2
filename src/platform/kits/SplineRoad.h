#pragma once
#include <memory>

#include "platform/base/Ref.h"
#include "platform/kits/SplinePath.h"
#include "platform/scene/Component.h"

class Material;

// A flat road surface generated along a SplinePath into the MeshRenderer of
// its object, drawn only between the clip percents. With `lines` set, that
// object's MeshRenderer gets the white edge lines and the dashed middle line.
class SplineRoad : public Component {
 public:
  // ---- Settings (content) ----
  Ref<SplinePath> spline;
  float width = 6.0f;
  float height = 0.02f;  // above the curve, so the road sits on the ground
  float step = 0.5f;     // length of one strip of the surface
  double clipFrom = 0;   // the road is drawn from this percent …
  double clipTo = 1;     // … up to this one
  Ref<SceneObject> lines;
  float lineWidth = 0.22f;
  float dashLength = 1.6f;
  float gapLength = 1.4f;

  double getClipFrom() const { return clipFrom; }
  // Builds the meshes again (after changing the settings from code).
  void rebuild();

  void start() override;
};
