#pragma once
#include <glm/glm.hpp>

#include "platform/scene/Component.h"

// Sets the scale of the canvas on the same object for the screen-space modes.
// The default scales from the 1080 x 1920 portrait reference in Expand mode:
// the whole reference area is always on screen, matching the height on
// screens wider than 9:16 (a desktop window shows more at the sides) and the
// width on narrower ones (a tall phone shows more above and below), so
// nothing anchored inside the reference is ever cut off. MatchWidthOrHeight
// blends the two in log space (0 = width, 1 = height); Shrink fills the screen
// with the reference, cropping it.
class CanvasScaler : public Component {
 public:
  enum ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
  enum ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

  int uiScaleMode = ScaleWithScreenSize;
  glm::vec2 referenceResolution{1080.0f, 1920.0f};
  int screenMatchMode = Expand;
  float matchWidthOrHeight = 1.0f;
  // Used by ConstantPixelSize.
  float scaleFactor = 1.0f;

  // Screen pixels per canvas unit for a screen of this size.
  float factorFor(int screenWidth, int screenHeight) const;
};
