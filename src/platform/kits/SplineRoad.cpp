/*
 * Builds flat strips of mesh along a spline: the road surface for its own object's renderer, and
 * two edge lines with a dashed middle line for the renderer of `lines`. `start` calls `rebuild`,
 * which makes new meshes and has `addStrip` append every strip to them. Strips are laid out in
 * world space and then converted to the local space of the object that draws them. Later changes
 * to the spline or the settings show only after another `rebuild`.
 */
#include "platform/kits/SplineRoad.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(SplineRoad) {
  t.field("spline", &SplineRoad::spline);
  t.field("width", &SplineRoad::width);
  t.field("height", &SplineRoad::height);
  t.field("step", &SplineRoad::step, 0.05f, 1000.0f);
  t.field("clipFrom", &SplineRoad::clipFrom);
  t.field("clipTo", &SplineRoad::clipTo);
  t.field("lines", &SplineRoad::lines);
  t.field("lineWidth", &SplineRoad::lineWidth);
  t.field("dashLength", &SplineRoad::dashLength);
  t.field("gapLength", &SplineRoad::gapLength);
}

namespace {

constexpr int kMaxStripSteps = 100000;

// Appends a strip between percents a and b, `offset` across from the middle
// and `halfWidth` wide, in the local space of `into`.
void addStrip(Mesh& m, const SplinePath& s, const Transform& into, double a, double b, float offset, float halfWidth,
              float lift, float step) {
  const double len = s.length();
  if (len <= 0 || b <= a) return;
  // A spline of absurd length must not ask for more strip than a mesh holds.
  const double want = std::ceil((b - a) * len / std::max(step, 0.05f));
  // Clamped while still a double, since converting an out-of-range value to int is undefined. A
  // length of 10 at step 4 gives 3 pieces, so 4 rows of 2 vertices.
  const int n = static_cast<int>(std::clamp(want, 1.0, static_cast<double>(kMaxStripSteps)));
  // Indices start after the vertices already present, which lets several strips share one mesh.
  const uint32_t base = static_cast<uint32_t>(m.positions.size());
  for (int i = 0; i <= n; ++i) {
    const double p = a + (b - a) * i / n;
    const glm::vec3 c = s.evaluatePosition(p);
    glm::vec3 d = s.evaluateDirection(p);
    glm::vec3 side = glm::cross(glm::vec3(0, 1, 0), d);
    // A spline running straight up or down has no sideways direction, so the x axis stands in
    // before normalizing.
    if (glm::length(side) < 1e-4f) side = glm::vec3(1, 0, 0);
    side = glm::normalize(side);
    const glm::vec3 mid = c + side * offset + glm::vec3(0, lift, 0);
    for (float k : {-1.0f, 1.0f}) {
      m.positions.push_back(into.inverseTransformPoint(mid + side * (halfWidth * k)));
      m.normals.push_back(glm::normalize(into.inverseTransformDirection(glm::vec3(0, 1, 0))));
      // v is the world distance from the spline's start, not the strip's, so a texture keeps its
      // place when the clip range changes.
      m.uvs.push_back(glm::vec2(k < 0 ? 0.0f : 1.0f, static_cast<float>(p * len)));
    }
  }
  for (int i = 0; i < n; ++i) {
    const uint32_t v = base + static_cast<uint32_t>(i) * 2;
    m.indices.insert(m.indices.end(), {v, v + 1, v + 2, v + 1, v + 3, v + 2});
  }
}

MeshRenderer* rendererOf(SceneObject* o) { return o ? o->getComponent<MeshRenderer>() : nullptr; }

}  // namespace

void SplineRoad::start() { rebuild(); }

void SplineRoad::rebuild() {
  SplinePath* s = spline.get();
  if (!s) return;
  // If the range is empty or reversed, addStrip adds nothing and the renderers receive empty
  // meshes.
  const double from = std::clamp(clipFrom, 0.0, 1.0), to = std::clamp(clipTo, 0.0, 1.0);
  if (MeshRenderer* r = rendererOf(gameObject())) {
    auto m = std::make_shared<Mesh>();
    addStrip(*m, *s, transform(), from, to, 0, width * 0.5f, height, step);
    m->orientTriangles();
    m->markChanged();
    r->mesh = m;
  }
  SceneObject* lo = lines.get();
  if (MeshRenderer* r = rendererOf(lo)) {
    auto m = std::make_shared<Mesh>();
    const Transform& into = lo->transform();
    // The lines sit slightly above the surface so the two don't flicker through each other. Each
    // edge line stays one line width inside the border: width 6 and lineWidth 0.2 put its middle
    // at 2.7, covering 2.6 to 2.8.
    const float lift = height + 0.01f, hw = lineWidth * 0.5f, edge = width * 0.5f - lineWidth * 1.5f;
    addStrip(*m, *s, into, from, to, -edge, hw, lift, step);
    addStrip(*m, *s, into, from, to, edge, hw, lift, step);
    const double len = s->length();
    if (len > 0 && dashLength > 0) {
      // World lengths become shares of the spline: a dash of 3 and a gap of 5 on a length of 100
      // give 0.03 and a period of 0.08.
      const double dash = dashLength / len, period = (dashLength + std::max(gapLength, 0.0f)) / len;
      // A dash pattern finer than the strip's step (or dashes past counting)
      // would loop for ever; such a road gets no dashes.
      if (period * len >= 0.05 && (to - from) / period <= kMaxStripSteps)
        for (double p = from; p < to; p += period) addStrip(*m, *s, into, p, std::min(p + dash, to), 0, hw, lift, step);
    }
    m->orientTriangles();
    m->markChanged();
    r->mesh = m;
  }
}
