/*
 * Maps screen points into the viewport's plane and shifts the content's anchoredPosition by their
 * differences. beginDrag, drag and endDrag follow the pointer and build up a velocity, which
 * lateUpdate spends as coasting after the drag. Each move goes through moveContent, which asks
 * range for the current offset and its limit and clamps against them.
 */
#include "platform/ui/ScrollRect.h"

#include <cmath>

#include "platform/base/Time.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/RectMask.h"

REGISTER_COMPONENT(ScrollRect) {
  t.field("content", &ScrollRect::content);
  t.field("viewport", &ScrollRect::viewport);
  t.field("horizontal", &ScrollRect::horizontal);
  t.field("vertical", &ScrollRect::vertical);
  t.field("inertia", &ScrollRect::inertia);
  t.field("decelerationRate", &ScrollRect::decelerationRate);
}

SceneObject* ScrollRect::view() const {
  SceneObject* v = viewport.get();
  return v ? v : gameObject();
}

void ScrollRect::awake() {
  SceneObject* v = view();
  if (!v->getComponent<RectMask>()) v->addComponent<RectMask>();
}

// The result is in the view's own units, the space of the content's local position, so drag can
// use differences of two points as moves.
bool ScrollRect::toLocal(const glm::vec2& screen, glm::vec2& out) const {
  Canvas* c = Canvas::canvasOf(gameObject());
  return RectLayout::screenPointToLocalPoint(view(), screen, c ? c->eventCamera() : nullptr, out);
}

// Callers check content first. A content 300 high in a viewport 100 high gives a y range of 200; a
// smaller one gives 0, which pins it at rest.
glm::vec2 ScrollRect::range(glm::vec2& offset) {
  // Content box in viewport space against the viewport box.
  SceneObject* c = content.get();
  SceneObject* v = view();
  RectLayout::sync(c);
  Rect vr = RectLayout::localRect(v);
  Rect cr = RectLayout::localRect(c);
  glm::vec3 lp = c->transform().localPosition();
  glm::vec2 cmin = glm::vec2(lp) + cr.min(), cmax = glm::vec2(lp) + cr.max();
  // Rest: content's left edge on the viewport's left, top on top.
  offset = glm::vec2(vr.xMin() - cmin.x, cmax.y - vr.yMax());
  return glm::max(glm::vec2(0.0f), glm::vec2(cr.width - vr.width, cr.height - vr.height));
}

glm::vec2 ScrollRect::moveContent(glm::vec2 d) {
  SceneObject* c = content.get();
  if (!c || !c->transform().hasRect()) return glm::vec2(0.0f);
  if (!horizontal) d.x = 0;
  if (!vertical) d.y = 0;
  glm::vec2 offset;
  glm::vec2 r = range(offset);
  // offset.x = how far the content is pushed left (0 at rest, r.x at the end);
  // offset.y = how far it is pushed up.
  glm::vec2 cur(offset.x, offset.y);
  // Moving right lowers the x offset and moving up raises the y offset, hence the opposite signs.
  // With offset 180 and range 200, d.y = 50 wants 230, is clamped to 200 and moves the content by
  // 20.
  glm::vec2 want(cur.x - d.x, cur.y + d.y);
  glm::vec2 clamped = glm::clamp(want, glm::vec2(0.0f), r);
  glm::vec2 move(cur.x - clamped.x, clamped.y - cur.y);
  c->transform().rect().anchoredPosition += move;
  RectLayout::sync(c);
  return move;
}

glm::vec2 ScrollRect::normalizedPosition() {
  if (!content) return glm::vec2(0, 1);
  glm::vec2 offset;
  glm::vec2 r = range(offset);
  return {r.x > 0 ? offset.x / r.x : 0.0f, r.y > 0 ? 1.0f - offset.y / r.y : 1.0f};
}

void ScrollRect::setNormalizedPosition(const glm::vec2& p) {
  if (!content) return;
  glm::vec2 offset;
  glm::vec2 r = range(offset);
  glm::vec2 want(glm::clamp(p.x, 0.0f, 1.0f) * r.x, (1.0f - glm::clamp(p.y, 0.0f, 1.0f)) * r.y);
  // moveContent drops movement along a disabled axis, so both are switched on for this one call
  // and then put back.
  bool h = horizontal, v = vertical;
  horizontal = vertical = true;
  moveContent(glm::vec2(offset.x - want.x, want.y - offset.y));
  horizontal = h;
  vertical = v;
  m_velocity = glm::vec2(0.0f);
}

// A point that does not map to the plane starts no drag, and later drag calls are then ignored. A
// successful press also stops coasting.
void ScrollRect::beginDrag(const glm::vec2& screen) {
  if (!toLocal(screen, m_last)) return;
  m_dragging = true;
  m_velocity = glm::vec2(0.0f);
  m_lastTime = Time::unscaledTime();
}

void ScrollRect::drag(const glm::vec2& screen) {
  if (!m_dragging) return;
  glm::vec2 p;
  if (!toLocal(screen, p)) return;
  glm::vec2 moved = moveContent(p - m_last);
  // Local points move with the viewport only, so the last point stays valid.
  m_last = p;
  double now = Time::unscaledTime();
  float dt = static_cast<float>(now - m_lastTime);
  if (glm::length(moved) < 1e-4f) {
    // Holding still stops a flick; a release right after moving keeps it.
    if (dt > 0.05f) m_velocity = glm::vec2(0.0f);
    return;
  }
  if (dt > 1e-4f) {
    glm::vec2 v = moved / dt;
    // The newest sample weighs 80%: from rest, 10 units in 0.02 s is 500 per second and gives 400.
    m_velocity = glm::mix(m_velocity, v, 0.8f);
    m_lastTime = now;
  }
}

void ScrollRect::endDrag() {
  m_dragging = false;
  if (!inertia) m_velocity = glm::vec2(0.0f);
}

void ScrollRect::lateUpdate() {
  if (m_dragging || !inertia || !content) return;
  if (glm::length(m_velocity) < 1.0f) {
    m_velocity = glm::vec2(0.0f);
    return;
  }
  float dt = Time::unscaledDeltaTime();
  glm::vec2 want = m_velocity * dt;
  glm::vec2 moved = moveContent(want);
  // Stopped by an edge: that axis stops coasting.
  for (int i = 0; i < 2; ++i)
    if (std::abs(moved[i]) < std::abs(want[i]) * 0.5f) m_velocity[i] = 0;
  // The power of dt makes the slowdown independent of frame rate: two steps of 0.5 s leave the
  // same fraction as one of 1 s.
  m_velocity *= std::pow(std::max(0.0f, decelerationRate), dt);
}

void ScrollRect::onDisable() {
  m_dragging = false;
  m_velocity = glm::vec2(0.0f);
}
