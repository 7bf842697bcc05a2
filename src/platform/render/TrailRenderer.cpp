/*
 * Records timestamped positions of a moving object and gives them out as a line from the head
 * back. Each late update drops expired points before it may add one at the end, so m_points stays
 * ordered oldest first, and ribbon walks it backwards.
 */
#include "platform/render/TrailRenderer.h"

#include <algorithm>

#include "platform/base/Time.h"
#include "platform/scene/ComponentRegistry.h"

REGISTER_COMPONENT(TrailRenderer) {
  t.base<Renderer>();
  t.field("time", &TrailRenderer::time);
  t.field("startWidth", &TrailRenderer::startWidth);
  t.field("endWidth", &TrailRenderer::endWidth);
  t.field("colorGradient", &TrailRenderer::colorGradient);
  t.field("minVertexDistance", &TrailRenderer::minVertexDistance);
  t.field("emitting", &TrailRenderer::emitting);
}

void TrailRenderer::onEnable() {
  Renderer::onEnable();
  // A trail switched on again starts afresh instead of streaking from where it was.
  m_points.clear();
}

void TrailRenderer::lateUpdate() {
  const double now = Time::time();
  // Runs before the emitting check, so a trail that stopped emitting still fades out.
  std::erase_if(m_points, [&](const Point& p) { return now - p.born >= time; });
  if (!emitting) return;
  glm::vec3 here = transform().position();
  // The 1e-4 floor keeps a resting object from adding a point every frame when minVertexDistance
  // is 0.
  if (m_points.empty() || glm::distance(m_points.back().position, here) >= std::max(minVertexDistance, 1e-4f))
    m_points.push_back({here, now});
}

std::vector<glm::vec3> TrailRenderer::ribbon() const {
  std::vector<glm::vec3> out;
  out.reserve(m_points.size() + 1);
  glm::vec3 head = transform().position();
  out.push_back(head);
  // A point just dropped lies on the head; skipping it avoids a segment without length.
  for (auto it = m_points.rbegin(); it != m_points.rend(); ++it)
    if (glm::distance(it->position, out.back()) > 1e-5f) out.push_back(it->position);
  if (out.size() < 2) out.clear();
  return out;
}

float TrailRenderer::ageFraction(double born) const {
  // Avoids dividing by zero. With time 0.5, a point 0.2 seconds old gives 0.4.
  if (time <= 0.0f) return 1.0f;
  return std::clamp(static_cast<float>((Time::time() - born) / time), 0.0f, 1.0f);
}

Bounds TrailRenderer::bounds() const {
  Bounds b(transform().position(), glm::vec3(0.0f));
  for (const auto& p : m_points) b.encapsulate(p.position);
  float r = std::max(startWidth, endWidth) * 0.5f;
  b.extents += glm::vec3(r);
  return b;
}

const std::shared_ptr<Material>& TrailRenderer::fallbackMaterial() const {
  static const std::shared_ptr<Material> m = Material::defaultParticleMaterial();
  return m;
}
