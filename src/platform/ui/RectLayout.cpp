/*
 * Places UI rectangles from their anchors, pivots and size deltas, and converts between their
 * local space, the world and the screen. Parents are handled before children, because a child's
 * place depends on its parent's size, and a root canvas takes its size and transform from the
 * screen or camera. A map of the positions written last lets the layout recognise a transform
 * moved by other code and adopt that move. The screen queries build on the resulting transforms;
 * those that take a const object do not refresh the layout first.
 */
#include "platform/ui/RectLayout.h"

#include <unordered_map>
#include <vector>

#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"

namespace {

// The local x, y the layout wrote last for each object (by instance id), to
// tell a move by code from our own write.
struct Written {
  glm::vec2 local;
  // Frame of the last layout write, which prune() reads to drop stale entries.
  int64_t seen;
};
std::unordered_map<int32_t, Written> g_written;
int64_t g_lastPrune = 0;

constexpr int64_t kPruneEvery = 600;  // frames

// A disabled or nested canvas yields null, so its object is laid out like an ordinary rectangle.
Canvas* rootCanvasOn(const SceneObject* o) {
  auto* c = Canvas::on(o);
  if (!c || !c->enabled()) return nullptr;
  return c->isRootCanvas() ? c : nullptr;
}

bool screenSpace(const Canvas* c) { return c && c->renderMode != Canvas::WorldSpace; }

glm::vec2 screenSize() { return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}; }

// Keeps the map from growing with objects that are no longer laid out. An object whose entry was
// dropped is treated as new on its next visit.
void prune() {
  int64_t f = Time::frameCount();
  if (f - g_lastPrune < kPruneEvery) return;
  g_lastPrune = f;
  std::erase_if(g_written, [f](const auto& kv) { return f - kv.second.seen > kPruneEvery; });
}

// Positions one rectangle inside its parent's rectangle of size `ps`.
void placeInParent(SceneObject* o, const SceneObject* parent, glm::vec2 ps, int64_t frame) {
  Transform& t = o->transform();
  RectData& r = t.rect();
  const RectData& pr = parent->transform().rect();
  // Positions are relative to the parent's pivot. A 200 x 100 parent with pivot 0.5 starts at
  // (-100, -50); anchors at (1, 1) put `ref` at (100, 50), and an anchoredPosition of (-10, -10)
  // gives (90, 40).
  glm::vec2 parentMin = -pr.pivot * ps;
  glm::vec2 ref = parentMin + ps * glm::mix(r.anchorMin, r.anchorMax, r.pivot);
  glm::vec3 lp = t.localPosition();
  glm::vec2 cur(lp.x, lp.y);
  auto [it, first] = g_written.try_emplace(o->instanceId());
  // On the first visit there is nothing to compare with: a non-zero position counts as set by
  // code, while zero lets anchoredPosition decide.
  bool movedByCode = first ? cur != glm::vec2(0.0f) : cur != it->second.local;
  // Storing the move as an anchored offset makes it survive later passes and follow the anchor
  // when the parent is resized.
  if (movedByCode) r.anchoredPosition = cur - ref;
  glm::vec2 target = ref + r.anchoredPosition;
  if (target != cur) t.setLocalPosition(glm::vec3(target, lp.z));
  // The entry must hold exactly what the transform now has, or the next pass would take the
  // layout's own write for a move.
  it->second = {target, frame};
}

void setIfChanged(Transform& t, const glm::vec3& p, const glm::quat& q, const glm::vec3& s) {
  if (t.localPosition() != p) t.setLocalPosition(p);
  if (t.localRotation() != q) t.setLocalRotation(q);
  if (t.localScale() != s) t.setLocalScale(s);
}

// Sizes come down the walk: a child's is its parent's, passed in, times its
// anchor span plus its sizeDelta (what RectLayout::size works out upwards).
void syncTreeFrom(SceneObject* o, const SceneObject* parentWithRect, glm::vec2 parentSize, int64_t frame) {
  bool rect = o->transform().hasRect();
  glm::vec2 mine(0.0f);
  if (rect) {
    const RectData& r = o->transform().rect();
    if (rootCanvasOn(o)) {
      RectLayout::sync(o);  // the canvas root: screen size and placement
      mine = RectLayout::size(o);
    } else if (parentWithRect) {
      placeInParent(o, parentWithRect, parentSize, frame);
      mine = parentSize * (r.anchorMax - r.anchorMin) + r.sizeDelta;
    } else {
      mine = r.sizeDelta;
    }
  }
  // An object without a rectangle breaks the chain: its children get no parent rectangle and fall
  // back to their own sizeDelta.
  for (SceneObject* c : o->children()) syncTreeFrom(c, rect ? o : nullptr, mine, frame);
}

}  // namespace

// Recurses up until a root canvas or a parent without a rectangle. With a parent 200 wide, anchors
// 0 to 1 and a sizeDelta of -20, the width is 200 * 1 - 20 = 180.
glm::vec2 RectLayout::size(const SceneObject* o) {
  if (!o || !o->transform().hasRect()) return glm::vec2(0.0f);
  const RectData& r = o->transform().rect();
  if (Canvas* c = rootCanvasOn(o)) {
    if (screenSpace(c)) return screenSize() / c->scaleFactor();
    return r.sizeDelta;
  }
  const SceneObject* p = o->parent();
  if (!p || !p->transform().hasRect()) return r.sizeDelta;
  return size(p) * (r.anchorMax - r.anchorMin) + r.sizeDelta;
}

// The pivot is the local origin, so a 100 wide object with pivot 0.25 runs from -25 to 75.
Rect RectLayout::localRect(const SceneObject* o) {
  glm::vec2 s = size(o);
  glm::vec2 pivot = o && o->transform().hasRect() ? o->transform().rect().pivot : glm::vec2(0.5f);
  return Rect(-pivot.x * s.x, -pivot.y * s.y, s.x, s.y);
}

void RectLayout::syncCanvasRoot(SceneObject* o) {
  Canvas* c = rootCanvasOn(o);
  if (!screenSpace(c)) return;
  Transform& t = o->transform();
  RectData& r = t.rect();
  float s = c->scaleFactor();
  glm::vec2 scr = screenSize();
  // A 1920 pixel wide screen at scale factor 2 is 960 canvas units wide.
  r.sizeDelta = scr / s;
  r.anchoredPosition = glm::vec2(0.0f);
  Camera* cam = c->renderMode == Canvas::ScreenSpaceCamera ? c->eventCamera() : nullptr;
  if (!cam) {
    // Overlay: one canvas unit is s pixels, world space is the screen.
    setIfChanged(t, glm::vec3(scr * r.pivot, 0.0f), glm::quat(1, 0, 0, 0), glm::vec3(s));
    return;
  }
  // Fill the camera's view at planeDistance, facing it.
  float d = c->planeDistance;
  // Three screen corners at the same depth give the view's origin and its two edges in world
  // space.
  glm::vec3 p00 = cam->screenToWorldPoint(glm::vec3(0, 0, d));
  glm::vec3 p10 = cam->screenToWorldPoint(glm::vec3(scr.x, 0, d));
  glm::vec3 p01 = cam->screenToWorldPoint(glm::vec3(0, scr.y, d));
  glm::vec3 right = p10 - p00, up = p01 - p00;
  float worldW = glm::length(right);
  // A degenerate view has no direction to normalise, so the transform keeps its last placement.
  if (worldW <= 0 || glm::length(up) <= 0) return;
  glm::vec3 rn = right / worldW, un = glm::normalize(up);
  // The columns are the canvas's local x, y and z axes in world space.
  glm::quat q = glm::quat_cast(glm::mat3(rn, un, glm::normalize(glm::cross(rn, un))));
  // One scale serves all axes: a view 16 world units wide over 1920 canvas units gives 1 / 120.
  float unit = worldW / r.sizeDelta.x;
  setIfChanged(t, p00 + right * r.pivot.x + up * r.pivot.y, q, glm::vec3(unit));
}

void RectLayout::syncOne(SceneObject* o, const SceneObject* parentWithRect) {
  if (!o->transform().hasRect()) return;
  if (rootCanvasOn(o)) {
    syncCanvasRoot(o);
    return;
  }
  if (parentWithRect) placeInParent(o, parentWithRect, size(parentWithRect), Time::frameCount());
}

// Collects the ancestors upwards, at most 64 levels counting `o`, then places them from the top
// down so that each step works from a parent already in place.
void RectLayout::sync(SceneObject* o) {
  if (!o) return;
  SceneObject* chain[64];
  int n = 0;
  for (SceneObject* p = o; p && n < 64; p = p->parent()) chain[n++] = p;
  for (int i = n - 1; i >= 0; --i) {
    SceneObject* p = chain[i]->parent();
    syncOne(chain[i], p && p->transform().hasRect() ? p : nullptr);
  }
}

void RectLayout::syncTree(SceneObject* root) {
  if (!root) return;
  prune();
  SceneObject* p = root->parent();
  bool parentRect = p && p->transform().hasRect();
  // The walk below starts at `root`, so the ancestors its placement depends on are brought up to
  // date first.
  if (parentRect) sync(p);
  syncTreeFrom(root, parentRect ? p : nullptr, parentRect ? size(p) : glm::vec2(0.0f), Time::frameCount());
}

std::array<glm::vec3, 4> RectLayout::worldCorners(SceneObject* o) {
  // The matrix read below depends on the placement of `o` and its ancestors, so the sync comes
  // first.
  sync(o);
  Rect r = localRect(o);
  const glm::mat4& m = o->transform().localToWorld();
  auto w = [&](float x, float y) { return glm::vec3(m * glm::vec4(x, y, 0.0f, 1.0f)); };
  return {w(r.xMin(), r.yMin()), w(r.xMin(), r.yMax()), w(r.xMax(), r.yMax()), w(r.xMax(), r.yMin())};
}

glm::vec2 RectLayout::worldToScreen(const glm::vec3& world, const Camera* cam) {
  // Without a camera world units are screen pixels, as syncCanvasRoot sets up for an overlay.
  if (!cam) return glm::vec2(world);
  return glm::vec2(cam->worldToScreenPoint(world));
}

std::array<glm::vec2, 4> RectLayout::screenCorners(SceneObject* o) {
  auto w = worldCorners(o);
  Canvas* c = Canvas::canvasOf(o);
  Camera* cam = c ? c->eventCamera() : nullptr;
  return {worldToScreen(w[0], cam), worldToScreen(w[1], cam), worldToScreen(w[2], cam), worldToScreen(w[3], cam)};
}

Rect RectLayout::screenRect(SceneObject* o) {
  auto s = screenCorners(o);
  // The result is the box around all four corners, so a rotated object gets a larger rectangle
  // than its own.
  glm::vec2 mn = s[0], mx = s[0];
  for (auto& p : s) {
    mn = glm::min(mn, p);
    mx = glm::max(mx, p);
  }
  return Rect::fromMinMax(mn, mx);
}

// Intersects the pointer's ray with the object's plane and converts the hit to local space. `out`
// is written only on success.
bool RectLayout::screenPointToLocalPoint(const SceneObject* o, const glm::vec2& screen, const Camera* cam,
                                         glm::vec2& out) {
  if (!o) return false;
  const Transform& t = o->transform();
  glm::vec3 origin, dir;
  if (cam) {
    Ray ray = cam->screenPointToRay(screen);
    origin = ray.origin;
    dir = ray.direction;
  } else {
    origin = glm::vec3(screen, 0.0f);
    dir = glm::vec3(0, 0, 1);
  }
  glm::vec3 n = t.rotation() * glm::vec3(0, 0, 1);
  float den = glm::dot(dir, n);
  // A plane seen edge-on has no single hit point.
  if (std::abs(den) < 1e-8f) return false;
  float dist = glm::dot(t.position() - origin, n) / den;
  // The hit lies behind the camera. Without a camera the ray merely runs along z, so either
  // direction counts.
  if (cam && dist < 0) return false;
  glm::vec3 local = t.inverseTransformPoint(origin + dir * dist);
  out = glm::vec2(local);
  return true;
}

bool RectLayout::containsScreenPoint(const SceneObject* o, const glm::vec2& screen, const Camera* cam) {
  glm::vec2 lp;
  if (!screenPointToLocalPoint(o, screen, cam, lp)) return false;
  // Both sides are relative to the pivot, so rotation and scale are already accounted for.
  return localRect(o).contains(lp);
}

// Compares sibling indices from the root down: path {0, 1} comes before {0, 1, 0}, which comes
// before {0, 2}.
bool RectLayout::hierarchyBefore(const SceneObject* a, const SceneObject* b) {
  if (a == b) return false;
  auto path = [](const SceneObject* o) {
    std::vector<int> p;
    for (; o; o = o->parent()) p.push_back(o->siblingIndex());
    return std::vector<int>(p.rbegin(), p.rend());
  };
  auto pa = path(a), pb = path(b);
  return pa < pb;  // an ancestor (a prefix) comes first
}

// Afterwards each object is laid out as if seen for the first time.
void RectLayout::forgetAll() { g_written.clear(); }
