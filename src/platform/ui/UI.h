#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/ui/Rect.h"

class Canvas;
class Graphic;
class SceneObject;

// The UI ray cast and walks over what the canvases draw. Draw order: root
// canvases by Canvas::sortedForDrawing, each tree depth first (a parent
// before its children, siblings in order); later is on top.
class UI {
 public:
  // The topmost raycast-target graphic under the screen point (pixels,
  // origin bottom left): active, enabled, inside its masks. Null for none.
  static Graphic* raycast(const glm::vec2& screen);
  // Every such graphic, topmost first.
  static std::vector<Graphic*> raycastAll(const glm::vec2& screen);
  // Whether the primary pointer is over a raycast target.
  static bool isPointerOverUI();

  // Calls `fn` for each enabled graphic of the canvas's tree on an active
  // object, in draw order, with its clip rectangle on screen (null: none).
  using GraphicVisitor = std::function<void(Graphic*, const Rect* clip)>;
  static void forEachGraphic(Canvas* canvas, const GraphicVisitor& fn);

  // The centre of a named object on screen ("Canvas/normal/btn_play"): its
  // rectangle's centre, or a 3D object's position through the main camera.
  // Nothing when it is missing or inactive. Input's target resolver.
  static std::optional<glm::vec2> screenPointOf(const std::string& path);
  static std::optional<glm::vec2> screenPointOf(SceneObject* o);
};
