/*
 * Walks the canvases' trees to find what is drawn and what lies under a point. forEachGraphic
 * brings the layout up to date, then walk goes down the active objects and narrows the clip
 * rectangle at each mask. raycastAll collects hits through that same walk, so touches follow the
 * drawing order and its clipping.
 */
#include "platform/ui/UI.h"

#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/RectMask.h"

namespace {

// An inactive object ends the walk for its whole subtree. `own` lives on this call's stack, so a
// visitor that needs the clip later must copy it. A mask also clips the graphics on its own
// object, and nested masks intersect.
void walk(SceneObject* o, const Rect* clip, const UI::GraphicVisitor& fn) {
  if (!o->activeSelf()) return;
  Rect own;
  if (auto* m = o->getComponent<RectMask>(); m && m->enabled() && o->transform().hasRect()) {
    own = RectLayout::screenRect(o);
    if (clip) own = own.intersect(*clip);
    clip = &own;
  }
  for (auto& c : o->components())
    if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->enabled()) fn(g, clip);
  for (SceneObject* ch : o->children()) walk(ch, clip, fn);
}

}  // namespace

void UI::forEachGraphic(Canvas* canvas, const GraphicVisitor& fn) {
  // walk tests only activeSelf from the canvas down, so inactive ancestors have to be caught here.
  if (!canvas || !canvas->gameObject()->activeInHierarchy()) return;
  RectLayout::syncTree(canvas->gameObject());
  walk(canvas->gameObject(), nullptr, fn);
}

std::vector<Graphic*> UI::raycastAll(const glm::vec2& screen) {
  std::vector<Graphic*> out;
  auto canvases = Canvas::sortedForDrawing();
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    Canvas* c = *it;
    Camera* cam = c->eventCamera();
    std::vector<Graphic*> hits;
    forEachGraphic(c, [&](Graphic* g, const Rect* clip) {
      if (!g->raycastTarget) return;
      if (clip && !clip->contains(screen)) return;
      if (g->hitTest(screen, cam)) hits.push_back(g);
    });
    // Drawing order is reversed both between canvases and within each: A drawing a1, a2 and then B
    // drawing b1 gives b1, a2, a1.
    out.insert(out.end(), hits.rbegin(), hits.rend());
  }
  return out;
}

Graphic* UI::raycast(const glm::vec2& screen) {
  auto all = raycastAll(screen);
  return all.empty() ? nullptr : all.front();
}

bool UI::isPointerOverUI() { return raycast(glm::vec2(Input::mousePosition())) != nullptr; }

std::optional<glm::vec2> UI::screenPointOf(SceneObject* o) {
  if (!o || !o->activeInHierarchy()) return std::nullopt;
  if (o->transform().hasRect() && Canvas::canvasOf(o)) return RectLayout::screenRect(o).center();
  Camera* cam = Camera::main();
  if (!cam) return std::nullopt;
  glm::vec3 s = cam->worldToScreenPoint(o->transform().position());
  if (s.z <= 0) return std::nullopt;  // behind the camera
  return glm::vec2(s);
}

std::optional<glm::vec2> UI::screenPointOf(const std::string& path) { return screenPointOf(SceneObject::find(path)); }
