#pragma once
#include <array>

#include <glm/glm.hpp>

#include "platform/ui/Rect.h"

class Camera;
class SceneObject;

// Places UI rectangles (Transform::rect()) inside their parents' rectangles.
//
// A UI object's local position and its rect's anchoredPosition are two views
// of one value: localPosition.xy = anchor reference + anchoredPosition, where
// the anchor reference is the point lerp(anchorMin, anchorMax, pivot) of the
// parent's rectangle. The layout keeps them in step: content and code may set
// either; whichever changed since the last layout pass wins, and an object laid
// out for the first time keeps a non-zero local position it was given (a tip
// placed by code). Size = parent size * (anchorMax - anchorMin) + sizeDelta.
// Rotation, scale and z stay the transform's own.
//
// A root canvas in a screen-space mode is resized to the screen (divided by
// its scale factor) and placed: in overlay mode its world space is screen
// pixels; in camera mode it fills the camera's view at planeDistance.
//
// Everything here works headless; corners are bottom-left, top-left,
// top-right, bottom-right.
class RectLayout {
 public:
  // Lays out the chain from the outermost rectangle down to `o`.
  static void sync(SceneObject* o);
  // Lays out every rectangle of the tree below `root`, inactive ones too.
  static void syncTree(SceneObject* root);

  // Computed size of the object's rectangle (its own units, before scale).
  static glm::vec2 size(const SceneObject* o);
  // The rectangle in the object's local space (the pivot at the origin).
  static Rect localRect(const SceneObject* o);
  static std::array<glm::vec3, 4> worldCorners(SceneObject* o);
  static std::array<glm::vec2, 4> screenCorners(SceneObject* o);
  // The screen box around the rectangle, in pixels.
  static Rect screenRect(SceneObject* o);

  // A world point on the screen: x, y of the point itself without a camera
  // (overlay space), else projected through `cam`.
  static glm::vec2 worldToScreen(const glm::vec3& world, const Camera* cam);
  // The screen point on the plane of `o`, in o's local coordinates; false when
  // the camera's ray runs parallel to the plane or points away from it.
  static bool screenPointToLocalPoint(const SceneObject* o, const glm::vec2& screen, const Camera* cam,
                                      glm::vec2& out);
  static bool containsScreenPoint(const SceneObject* o, const glm::vec2& screen, const Camera* cam);

  // True when `a` comes before `b` in a depth-first walk of the scene.
  static bool hierarchyBefore(const SceneObject* a, const SceneObject* b);
  // Drops what the layout remembers of objects (the scene is gone).
  static void forgetAll();

 private:
  static void syncOne(SceneObject* o, const SceneObject* parentWithRect);
  static void syncCanvasRoot(SceneObject* o);
};
