/*
 * Holds a line's points and gives them out in world space, with bounds and a default material;
 * bounds() works from worldPositions() at each call, so edits to the points need no notification.
 */
#include "platform/render/LineRenderer.h"

#include <algorithm>

#include "platform/scene/ComponentRegistry.h"

REGISTER_COMPONENT(LineRenderer) {
  t.base<Renderer>();
  t.field("positions", &LineRenderer::positions);
  t.field("useWorldSpace", &LineRenderer::useWorldSpace);
  t.field("loop", &LineRenderer::loop);
  t.field("startWidth", &LineRenderer::startWidth);
  t.field("endWidth", &LineRenderer::endWidth);
  t.field("startColor", &LineRenderer::startColor);
  t.field("endColor", &LineRenderer::endColor);
}

// An index out of range is ignored and does not grow the list.
void LineRenderer::setPosition(int i, const glm::vec3& p) {
  if (i >= 0 && i < positionCount()) positions[static_cast<size_t>(i)] = p;
}

glm::vec3 LineRenderer::getPosition(int i) const {
  return i >= 0 && i < positionCount() ? positions[static_cast<size_t>(i)] : glm::vec3(0.0f);
}

std::vector<glm::vec3> LineRenderer::worldPositions() const {
  if (useWorldSpace) return positions;
  std::vector<glm::vec3> out;
  out.reserve(positions.size());
  const glm::mat4& m = transform().localToWorld();
  for (const auto& p : positions) out.emplace_back(m * glm::vec4(p, 1.0f));
  return out;
}

Bounds LineRenderer::bounds() const {
  auto ps = worldPositions();
  // Without points the bounds shrink to the object's own position.
  if (ps.empty()) return Bounds(transform().position(), glm::vec3(0.0f));
  glm::vec3 mn = ps[0], mx = ps[0];
  for (const auto& p : ps) {
    mn = glm::min(mn, p);
    mx = glm::max(mx, p);
  }
  // Half the wider end, not scaled by the transform: widths 0.1 and 0.4 pad each side by 0.2.
  float r = std::max(startWidth, endWidth) * 0.5f;
  return Bounds::fromMinMax(mn - r, mx + r);
}

const std::shared_ptr<Material>& LineRenderer::fallbackMaterial() const {
  // One instance shared by all lines, static because the function returns a reference.
  static const std::shared_ptr<Material> m = [] {
    auto d = std::make_shared<Material>();
    d->shader = "unlit";
    d->resourcePath = "(default line)";
    return d;
  }();
  return m;
}
