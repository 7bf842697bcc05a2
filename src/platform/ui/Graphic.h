#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "platform/base/Color.h"
#include "platform/scene/Component.h"

class Camera;
class Texture;

// One textured quad of a UI graphic in the object's local rectangle space;
// corners bottom-left, top-left, top-right, bottom-right.
struct UIQuad {
  glm::vec2 pos[4];
  glm::vec2 uv[4];
  Color col[4];
};

// Base of everything the UI draws (images, texts). Hit by the UI ray cast
// over its rectangle when `raycastTarget` is set.
class Graphic : public Component {
 public:
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  bool raycastTarget = true;
  // Multiplied into the colour by the press look of a button; not content.
  Color tint{1.0f, 1.0f, 1.0f, 1.0f};

  // Appends the quads to draw and returns their texture (null draws white).
  // `pixelsPerUnit` is how many screen pixels one local unit covers, so texts
  // can be rasterised sharp.
  virtual const Texture* populate(std::vector<UIQuad>& out, float pixelsPerUnit) = 0;
  Color drawColor() const { return color * tint; }

  // Whether the screen point falls on this graphic (its rectangle).
  virtual bool hitTest(const glm::vec2& screen, const Camera* cam) const;
};
