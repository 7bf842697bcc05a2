#pragma once
#include <glm/glm.hpp>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

// A scroll view: `content` (a child of `viewport`) is dragged by the pointer
// along the enabled axes and kept covering the viewport; a content smaller
// than the viewport sits at its top (or left) edge. The viewport clips what
// is drawn (it gets a RectMask). A flick keeps moving and slows down.
class ScrollRect : public Component {
 public:
  Ref<SceneObject> content;
  // This object when empty.
  Ref<SceneObject> viewport;
  bool horizontal = false;
  bool vertical = true;
  bool inertia = true;
  // Fraction of the speed left after one second of coasting.
  float decelerationRate = 0.135f;

  // 0 … 1 along each axis: x 0 = left edge shown, y 1 = top edge shown.
  glm::vec2 normalizedPosition();
  void setNormalizedPosition(const glm::vec2& p);
  glm::vec2 velocity() const { return m_velocity; }
  bool dragging() const { return m_dragging; }

  // Driven by the UI system with screen points.
  void beginDrag(const glm::vec2& screen);
  void drag(const glm::vec2& screen);
  void endDrag();

  void awake() override;
  void lateUpdate() override;
  void onDisable() override;

 private:
  SceneObject* view() const;
  bool toLocal(const glm::vec2& screen, glm::vec2& out) const;
  // Moves the content by `d` in viewport units and clamps; returns the move made.
  glm::vec2 moveContent(glm::vec2 d);
  // How far the content can move from its top-left rest (>= 0 per axis).
  glm::vec2 range(glm::vec2& offsetFromRest);

  bool m_dragging = false;
  glm::vec2 m_last{0.0f};
  glm::vec2 m_velocity{0.0f};
  double m_lastTime = 0;
};
