/*
 * Samples a curve through the live anchor objects in each late update and writes it over the
 * LineRenderer's positions. The renderer is found or added in awake, and looked up again whenever
 * the reference is empty.
 */
#include "platform/render/Rope.h"

#include <algorithm>

#include "platform/render/LineRenderer.h"
#include "platform/scene/ComponentRegistry.h"

REGISTER_COMPONENT(Rope) {
  t.field("points", &Rope::points);
  t.field("sag", &Rope::sag);
  t.field("segmentsPerSpan", &Rope::segmentsPerSpan, 0, 256);
}

LineRenderer* Rope::line() {
  if (!m_line && gameObject()) {
    LineRenderer* l = gameObject()->getComponent<LineRenderer>();
    if (!l) l = gameObject()->addComponent<LineRenderer>();
    m_line = Ref<LineRenderer>(l);
  }
  return m_line.get();
}

void Rope::awake() { line(); }

std::vector<glm::vec3> Rope::shape() const {
  std::vector<glm::vec3> anchors;
  for (const auto& r : points)
    if (SceneObject* o = r.get()) anchors.push_back(o->transform().position());
  std::vector<glm::vec3> out;
  if (anchors.size() < 2) return out;
  const int seg = sag != 0.0f ? std::max(1, segmentsPerSpan) : 1;
  out.push_back(anchors[0]);
  // Sampling starts at i = 1 because a span's first point is already in the list: 3 anchors with 8
  // segments give 17 points.
  for (size_t s = 0; s + 1 < anchors.size(); ++s)
    for (int i = 1; i <= seg; ++i) {
      float t = static_cast<float>(i) / static_cast<float>(seg);
      glm::vec3 p = anchors[s] + (anchors[s + 1] - anchors[s]) * t;
      // With sag 2 the drop is 2 * 4 * 0.25 = 2 at t = 0.5 and 1.5 at t = 0.25.
      p.y -= sag * 4.0f * t * (1.0f - t);  // parabola through both ends
      out.push_back(p);
    }
  return out;
}

void Rope::lateUpdate() {
  if (LineRenderer* l = line()) {
    l->useWorldSpace = true;
    l->positions = shape();
  }
}
