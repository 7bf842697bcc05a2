// Utils: scene and screen queries (the canvas, conversions between the world,
// the screen and UI rectangles, text width, child loops).
#include <algorithm>

#include "core/AutoCreateInstance.h"
#include "core/Utils.h"
#include "platform/base/Random.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Font.h"
#include "platform/ui/Rect.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/Text.h"
#include "platform/ui/UI.h"

// Answers scene and screen questions for game code: where the UI canvas is, where a world or
// screen point falls inside a UI rectangle, how wide a text is, and which children an object has.
// The canvas found by name is kept in s_canvas, and the two point conversions read a canvas's
// render mode to decide which camera, if any, the mapping needs. The child loops with a callback
// walk a copy of the child list, so the callback may change the hierarchy.
Ref<Canvas> Utils::s_canvas;

// Searches by name when the cached reference is empty. A failed search stores an empty reference,
// so the next call searches again and finds a canvas that appeared later.
Canvas* Utils::getCanvas() {
  if (Canvas* c = s_canvas.get()) return c;
  SceneObject* o = SceneObject::find("Canvas");
  Canvas* c = o ? o->getComponent<Canvas>() : nullptr;
  s_canvas = Ref<Canvas>(c);
  return c;
}

SceneObject* Utils::getCanvasObject() {
  Canvas* c = getCanvas();
  return c ? c->gameObject() : nullptr;
}

void Utils::createAllCreators(SceneObject* trans) { AutoCreateInstance::expandAll(trans); }

bool Utils::IsPointerOverUI() { return UI::isPointerOverUI(); }

namespace {
SceneObject* rectObject(Transform* rect) { return rect ? rect->gameObject() : nullptr; }
}  // namespace

// Goes from world to screen through the given or main camera, then from screen to local through
// the camera the canvas mode calls for. A null rect means the object named "Canvas". With no
// camera at all, x and y of wpos are taken as screen coordinates. A failed mapping gives zero,
// which a caller cannot tell from a point on the local origin.
glm::vec3 Utils::worldPositionToRectPosition(const glm::vec3& wpos, Transform* rect, Camera* camera) {
  Camera* cam = camera ? camera : Camera::main();
  glm::vec2 screen = cam ? glm::vec2(cam->worldToScreenPoint(wpos)) : glm::vec2(wpos);
  if (!rect) rect = getScreenRect();
  SceneObject* ro = rectObject(rect);
  if (!ro) return glm::vec3(0.0f);
  Canvas* canvas = getCanvas();
  int mode = canvas ? canvas->renderMode : Canvas::ScreenSpaceOverlay;
  // A missing canvas was read as overlay mode above, so canvas is not null where eventCamera() is
  // called.
  Camera* toRect = mode == Canvas::ScreenSpaceOverlay ? nullptr
                   : mode == Canvas::ScreenSpaceCamera ? canvas->eventCamera()
                                                       : cam;
  RectLayout::sync(ro);
  glm::vec2 local(0.0f);
  if (!RectLayout::screenPointToLocalPoint(ro, screen, toRect, local)) local = glm::vec2(0.0f);
  return glm::vec3(local, 0.0f);
}

// Unlike worldPositionToRectPosition, a null rect gives zero here, and the mode comes first from
// the canvas that holds the rect. The camera argument matters for a world-space canvas; the other
// two modes replace it.
glm::vec2 Utils::ScreenPtToRectPoint(const glm::vec2& screen, Transform* rect, Camera* camera) {
  SceneObject* ro = rectObject(rect);
  if (!ro) return glm::vec2(0.0f);
  Camera* cam = camera ? camera : Camera::main();
  Canvas* canvas = Canvas::canvasOf(ro);
  if (!canvas) canvas = getCanvas();
  int mode = canvas ? canvas->renderMode : Canvas::ScreenSpaceOverlay;
  // An overlay canvas maps to the screen without any camera; a camera there
  // would put the point on a plane of the 3D world instead.
  if (mode == Canvas::ScreenSpaceOverlay) cam = nullptr;
  if (mode == Canvas::ScreenSpaceCamera) cam = canvas->eventCamera();
  RectLayout::sync(ro);
  glm::vec2 local(0.0f);
  if (!RectLayout::screenPointToLocalPoint(ro, screen, cam, local)) return glm::vec2(0.0f);
  return local;
}

Transform* Utils::getCanvasRect() {
  Canvas* c = getCanvas();
  return c ? &c->transform() : nullptr;
}

// Searches by name on each call and needs no Canvas component on the object, where getCanvasRect
// returns null without one.
Transform* Utils::getScreenRect() {
  SceneObject* o = SceneObject::find("Canvas");
  return o ? &o->transform() : nullptr;
}

Transform* Utils::getControlRect(SceneObject* t) { return t ? &t->transform() : nullptr; }

// A screen 960 high against a reference of 1920 gives 0.5. Without a canvas or scaler 1920 stands
// in, and a reference of zero or less gives 1 instead of a division.
float Utils::getCanvasScale() {
  float refH = 1920.0f;
  if (Canvas* c = getCanvas())
    if (auto* s = c->gameObject()->getComponent<CanvasScaler>()) refH = s->referenceResolution.y;
  return refH > 0 ? static_cast<float>(Screen::height()) / refH : 1.0f;
}

// Converts a centre to the corner that Rect stores: (10, 20) with size 4 by 6 starts at (8, 17).
Rect Utils::makeRect(float centerx, float centery, float width, float height) {
  return Rect(centerx - width / 2, centery - height / 2, width, height);
}

glm::vec3 Utils::randomPositionInRect(const Rect& rect) {
  float r1 = Random::range(0.0f, 1.0f);
  float r2 = Random::range(0.0f, 1.0f);
  return glm::vec3(rect.x + rect.width * r1, rect.y + rect.height * r2, 0.0f);
}

// The label supplies the font settings, not the text, so a string can be measured before it is
// assigned.
int32_t Utils::CalculateLengthOfText(const std::string& message, const Text* tex) {
  if (!tex || tex->fontSize <= 0) return 0;
  return Font::advanceSum(message, tex->spec(tex->fontSize));
}

void Utils::FitLabelWidth(Text* text) {
  if (!text) return;
  SceneObject* o = text->gameObject();
  RectData& r = o->transform().rect();
  float parentW = RectLayout::size(o->parent()).x;
  // sizeDelta is added to the span between the anchors, so that span is taken off: a text 120 wide
  // with anchors 0.25 to 0.75 in a parent 400 wide gets 120 - 200 = -80.
  r.sizeDelta.x = static_cast<float>(CalculateLengthOfText(text->text, text)) - parentW * (r.anchorMax.x - r.anchorMin.x);
}

SceneObject* Utils::FindTopObject(const std::string& name) {
  for (SceneObject* r : Engine::instance().roots())
    if (r->name == name) return r;
  return nullptr;
}

// A child destroyed by an earlier callback is skipped, and the others keep the index they had at
// the start.
void Utils::loopChildren(SceneObject* parent, const std::function<void(SceneObject*, int32_t)>& cb) {
  if (!parent || !cb) return;
  std::vector<Ref<SceneObject>> kids(parent->children().begin(), parent->children().end());
  for (size_t i = 0; i < kids.size(); ++i)
    if (SceneObject* c = kids[i].get()) cb(c, static_cast<int32_t>(i));
}

// name is a prefix: "car" also matches "car_2" and "cart", and an empty name matches all children.
// The index counts all children, not just the matches.
void Utils::loopObjectChildren(SceneObject* parent, const std::string& name,
                               const std::function<void(SceneObject*, int32_t)>& cb) {
  if (!parent || !cb) return;
  std::vector<Ref<SceneObject>> kids(parent->children().begin(), parent->children().end());
  for (size_t i = 0; i < kids.size(); ++i) {
    SceneObject* c = kids[i].get();
    if (c && c->name.compare(0, name.size(), name) == 0) cb(c, static_cast<int32_t>(i));
  }
}

// filterName must equal the whole name, unlike the prefix in loopObjectChildren; without it all
// children go.
void Utils::DestroyAllChildren(SceneObject* trans, bool immediate, const std::optional<std::string>& filterName) {
  if (!trans) return;
  auto matches = [&](const SceneObject* c) { return !filterName || c->name == *filterName; };
  if (immediate) {
    int i = 0;
    while (i < trans->childCount()) {
      SceneObject* c = trans->child(i);
      if (matches(c))
        SceneObject::destroyImmediate(c);  // the next child takes index i
      else
        ++i;
    }
    return;
  }
  for (SceneObject* c : std::vector<SceneObject*>(trans->children()))
    if (matches(c)) SceneObject::destroy(c);
}

// Reports the border cells of a grid around the origin, side after side. For 3 by 3 it starts at
// (-1, -1), gives 8 cells, and with cap repeats the start to close the ring.
void Utils::loopSquareCircle(int32_t width, int32_t height, const std::function<void(glm::ivec2)>& cb, bool cap) {
  if (!cb || width < 1 || height < 1) return;
  // Integer division puts an even size off centre: a width of 4 covers x from -2 to 1.
  const glm::ivec2 s(-width / 2, -height / 2);
  if (width == 1 || height == 1) {
    // A grid one wide or one high is a line: its far side is its near side,
    // so the four-sided walk would report the inner points twice.
    const glm::ivec2 step = width == 1 ? glm::ivec2(0, 1) : glm::ivec2(1, 0);
    for (int32_t i = 0; i < width * height; ++i) cb(s + step * i);
    if (cap) cb(s);
    return;
  }
  const glm::ivec2 c0 = s, c1 = s + glm::ivec2(width - 1, 0), c2 = s + glm::ivec2(width - 1, height - 1),
                   c3 = s + glm::ivec2(0, height - 1);
  // Each side stops one cell before its far corner, because the next side starts there.
  for (int32_t i = 0; i <= width - 2; ++i) cb(c0 + glm::ivec2(i, 0));
  for (int32_t i = 0; i <= height - 2; ++i) cb(c1 + glm::ivec2(0, i));
  for (int32_t i = 0; i <= width - 2; ++i) cb(c2 - glm::ivec2(i, 0));
  int32_t n = cap ? height : height - 1;
  for (int32_t i = 0; i < n; ++i) cb(c3 - glm::ivec2(0, i));
}
