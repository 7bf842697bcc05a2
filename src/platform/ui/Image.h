#pragma once
#include <memory>

#include "platform/ui/Graphic.h"

class Texture;

// A sprite (any texture by resource path, "sprites/coin") drawn over the
// rectangle, tinted by `color`. Without a sprite it is a solid colour.
class Image : public Graphic {
 public:
  enum Type { Simple = 0, Sliced = 1, Filled = 2 };
  enum FillMethod { Horizontal = 0, Vertical = 1 };

  std::shared_ptr<Texture> sprite;
  // "imageType" in content, where "type" names the component.
  int type = Simple;
  // Sliced: the fixed edges of the sprite in texture pixels (left, bottom,
  // right, top), drawn at `borderScale` UI units per pixel; the middle stretches.
  glm::vec4 border{0.0f};
  float borderScale = 1.0f;
  // Filled: a part of the sprite from the origin edge (0 left / bottom,
  // 1 right / top), `fillAmount` of the way across.
  int fillMethod = Horizontal;
  int fillOrigin = 0;
  float fillAmount = 1.0f;
  // Simple and filled: keep the sprite's aspect ratio inside the rectangle.
  bool preserveAspect = false;
  // A vertical blend from `color` at the bottom to `gradientTop` at the top.
  bool gradient = false;
  Color gradientTop{1.0f, 1.0f, 1.0f, 1.0f};

  const Texture* populate(std::vector<UIQuad>& out, float pixelsPerUnit) override;
};
