/*
 * Computes how many screen pixels one canvas unit takes, either as a fixed factor or from the
 * ratio of the screen to the reference size.
 */
#include "platform/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/ComponentRegistry.h"

REGISTER_COMPONENT(CanvasScaler) {
  t.field("uiScaleMode", &CanvasScaler::uiScaleMode);
  t.field("referenceResolution", &CanvasScaler::referenceResolution);
  t.field("screenMatchMode", &CanvasScaler::screenMatchMode);
  t.field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
  t.field("scaleFactor", &CanvasScaler::scaleFactor);
}

float CanvasScaler::factorFor(int screenWidth, int screenHeight) const {
  if (uiScaleMode != ScaleWithScreenSize) return scaleFactor > 0 ? scaleFactor : 1.0f;
  // The floors at 1 keep zero sizes out of the divisions and logarithms below.
  float rw = std::max(1.0f, referenceResolution.x), rh = std::max(1.0f, referenceResolution.y);
  float w = std::log2(std::max(1, screenWidth) / rw);
  float h = std::log2(std::max(1, screenHeight) / rh);
  // With the default reference, a 1920 x 1080 screen has w = 0.83 and h = -0.83: Expand gives
  // 0.5625, Shrink 1.78 and an even match 1.
  if (screenMatchMode == Expand) return std::exp2(std::min(w, h));
  if (screenMatchMode == Shrink) return std::exp2(std::max(w, h));
  float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  return std::exp2(w + (h - w) * m);
}
