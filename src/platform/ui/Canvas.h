#pragma once
#include <vector>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class Camera;

// Root of a UI tree. Its rectangle is the UI coordinate space of everything
// below it; the layout keeps it matched to the screen in the screen-space
// modes. In screen-space overlay mode the canvas's world space is screen
// pixels (origin bottom left), so world positions of UI objects are pixels.
class Canvas : public Component {
 public:
  // As content and code compare them (0, 1, 2).
  enum RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

  Canvas();
  ~Canvas() override;
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  int renderMode = ScreenSpaceOverlay;
  // The camera of mode 1 (and the event camera of mode 2); the main camera when empty.
  Ref<Camera> worldCamera;
  // Mode 1: how far in front of the camera the canvas plane sits.
  float planeDistance = 100.0f;
  // Higher draws later (on top). Overlay canvases draw above the others.
  int sortingOrder = 0;

  // Screen pixels per canvas unit in the screen-space modes (the scaler's
  // factor, 1 without one); 1 for world space.
  float scaleFactor() const;
  // The camera that maps this canvas to the screen: none for overlay.
  Camera* eventCamera() const;
  bool isRootCanvas() const;
  // The outermost canvas this one belongs to (itself for a root).
  Canvas* rootCanvas() const;

  // Enabled root canvases, bottom first as they are drawn.
  static std::vector<Canvas*> sortedForDrawing();
  // The root canvas that `o` is drawn on, or null.
  static Canvas* canvasOf(const SceneObject* o);
  // The canvas on `o` itself, enabled or not (as getComponent finds it), or
  // null. Layout asks this of every UI object; almost none has a canvas, and
  // the few canvases that exist answer that at once.
  static Canvas* on(const SceneObject* o);

  void onEnable() override;
  void onDisable() override;

 private:
  static std::vector<Canvas*>& registry();  // the live ones
  static std::vector<Canvas*>& all();       // every one that exists
};
