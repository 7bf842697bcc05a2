/*
 * Tracks the canvases that exist and works out which root each belongs to, its scale and the
 * drawing order. The constructor and destructor maintain the list of all canvases, onEnable and
 * onDisable the list of live ones. Scale and camera are looked up through rootCanvas, so a nested
 * screen-space canvas follows its outermost enabled ancestor.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>

#include "platform/render/Camera.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/input/Input.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/UISystem.h"

REGISTER_COMPONENT(Canvas) {
  t.field("renderMode", &Canvas::renderMode);
  t.field("worldCamera", &Canvas::worldCamera);
  t.field("planeDistance", &Canvas::planeDistance);
  t.field("sortingOrder", &Canvas::sortingOrder);
}

std::vector<Canvas*>& Canvas::registry() {
  static std::vector<Canvas*> r;
  return r;
}

std::vector<Canvas*>& Canvas::all() {
  static std::vector<Canvas*> a;
  return a;
}

Canvas::Canvas() { all().push_back(this); }

Canvas::~Canvas() {
  std::erase(all(), this);
  // Leaves the live list here as well, so no dangling pointer stays behind if onDisable has not
  // run.
  std::erase(registry(), this);
}

Canvas* Canvas::on(const SceneObject* o) {
  if (!o) return nullptr;
  for (Canvas* c : all())
    if (c->gameObject() == o) return o->getComponent<Canvas>();  // the first live one, as before
  return nullptr;
}

void Canvas::onEnable() {
  UISystem::ensureInstalled();
  auto& r = registry();
  if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
}

void Canvas::onDisable() { std::erase(registry(), this); }

float Canvas::scaleFactor() const {
  if (renderMode == WorldSpace) return 1.0f;
  const Canvas* root = rootCanvas();
  // Only the root's scaler counts; one on a nested canvas is not asked.
  if (root != this) return root->scaleFactor();
  if (auto* s = gameObject()->getComponent<CanvasScaler>(); s && s->enabled())
    return s->factorFor(Screen::width(), Screen::height());
  return 1.0f;
}

Camera* Canvas::eventCamera() const {
  const Canvas* root = rootCanvas();
  if (root->renderMode == ScreenSpaceOverlay) return nullptr;
  if (Camera* c = root->worldCamera.get()) return c;
  return Camera::main();
}

bool Canvas::isRootCanvas() const { return rootCanvas() == this; }

Canvas* Canvas::rootCanvas() const {
  // Starts from this canvas even when it is disabled, so the result is never null. canvasOf counts
  // enabled canvases only and can return null.
  Canvas* top = const_cast<Canvas*>(this);
  for (SceneObject* o = gameObject()->parent(); o; o = o->parent())
    if (auto* c = on(o); c && c->enabled()) top = c;
  return top;
}

Canvas* Canvas::canvasOf(const SceneObject* o) {
  Canvas* top = nullptr;
  for (; o; o = o->parent())
    if (auto* c = on(o); c && c->enabled()) top = c;
  return top;
}

std::vector<Canvas*> Canvas::sortedForDrawing() {
  std::vector<Canvas*> out;
  for (Canvas* c : registry())
    if (c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
  // The mode outranks the order: a camera canvas of order 10 still draws before an overlay of
  // order -5. Equal orders fall back to the place in the hierarchy.
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
    bool ao = a->renderMode == ScreenSpaceOverlay, bo = b->renderMode == ScreenSpaceOverlay;
    if (ao != bo) return bo;  // overlays last, on top
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return RectLayout::hierarchyBefore(a->gameObject(), b->gameObject());
  });
  return out;
}
