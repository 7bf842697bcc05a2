/*
 * Turns the control points into a dense polyline and answers queries by arc length along it. The
 * queries go through `ensure`, which resamples the curve after `rebuild` and measures it again
 * when the transform's version changes. Samples stay in local space while the cumulative lengths
 * are in world units, so moving the object costs a new measurement but no resampling. Both caches
 * are mutable and filled inside const calls, so even const queries on one path must not run
 * concurrently.
 */
#include "platform/kits/SplinePath.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(SplinePath) {
  t.field("points", &SplinePath::points);
  t.field("samplesPerSegment", &SplinePath::samplesPerSegment, 0, 256);
}

namespace {

// Centripetal Catmull-Rom between p1 and p2 (no cusps or loops on uneven spacing).
glm::vec3 catmullRom(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3, float u) {
  // Knots are spaced by the square root of the distance: points 4 units apart lie 2 apart in
  // parameter. The floor keeps coincident points from dividing by zero below.
  auto knot = [](float t, const glm::vec3& a, const glm::vec3& b) {
    return t + std::max(std::sqrt(glm::length(b - a)), 1e-4f);
  };
  const float t0 = 0, t1 = knot(t0, p0, p1), t2 = knot(t1, p1, p2), t3 = knot(t2, p2, p3);
  const float t = t1 + (t2 - t1) * u;
  glm::vec3 a1 = (t1 - t) / (t1 - t0) * p0 + (t - t0) / (t1 - t0) * p1;
  glm::vec3 a2 = (t2 - t) / (t2 - t1) * p1 + (t - t1) / (t2 - t1) * p2;
  glm::vec3 a3 = (t3 - t) / (t3 - t2) * p2 + (t - t2) / (t3 - t2) * p3;
  glm::vec3 b1 = (t2 - t) / (t2 - t0) * a1 + (t - t0) / (t2 - t0) * a2;
  glm::vec3 b2 = (t3 - t) / (t3 - t1) * a2 + (t - t1) / (t3 - t1) * a3;
  return (t2 - t) / (t2 - t1) * b1 + (t - t1) / (t2 - t1) * b2;
}

}  // namespace

void SplinePath::rebuild() {
  // Only marks the caches stale; the next query does the work.
  m_built = false;
  m_version = ~0ull;
}

void SplinePath::ensure() const {
  const Transform& tr = gameObject()->transform();
  if (!m_built) {
    m_local.clear();
    const size_t n = points.size();
    if (n == 1) m_local.push_back(points[0]);
    if (n >= 2) {
      const int per = std::max(1, samplesPerSegment);
      // Mirrored end points make the curve start and end on its first and last points.
      auto at = [&](long i) {
        if (i < 0) return points[0] * 2.0f - points[1];
        if (i >= static_cast<long>(n)) return points[n - 1] * 2.0f - points[n - 2];
        return points[static_cast<size_t>(i)];
      };
      // Each segment leaves out its end point because the next one starts there, and the last
      // point is added after the loop. Three points at 24 samples per segment give 2 * 24 + 1 = 49
      // samples.
      for (size_t s = 0; s + 1 < n; ++s)
        for (int k = 0; k < per; ++k)
          m_local.push_back(catmullRom(at(static_cast<long>(s) - 1), at(static_cast<long>(s)),
                                       at(static_cast<long>(s) + 1), at(static_cast<long>(s) + 2),
                                       static_cast<float>(k) / static_cast<float>(per)));
      m_local.push_back(points[n - 1]);
    }
    m_built = true;
    // Forces the measurement below even if the transform has not moved and the new curve has as
    // many samples as the old one.
    m_version = ~0ull;
  }
  // Lengths are world lengths: measured again when the object moved or scaled.
  tr.position();  // a read, so later parent changes bump the version
  if (m_version == tr.version() && m_cum.size() == m_local.size()) return;
  m_version = tr.version();
  m_cum.assign(m_local.size(), 0.0);
  for (size_t i = 1; i < m_local.size(); ++i)
    m_cum[i] = m_cum[i - 1] + glm::length(tr.transformPoint(m_local[i]) - tr.transformPoint(m_local[i - 1]));
}

double SplinePath::length() const {
  ensure();
  return m_cum.empty() ? 0.0 : m_cum.back();
}

glm::vec3 SplinePath::sampleLocal(double percent, size_t* segment) const {
  ensure();
  if (m_local.empty()) return glm::vec3(0.0f);
  // A zero-length curve has no share to divide by, so it answers with its first sample.
  if (m_local.size() == 1 || m_cum.back() <= 0) {
    if (segment) *segment = 0;
    return m_local.front();
  }
  const double target = std::clamp(percent, 0.0, 1.0) * m_cum.back();
  // Finds the first sample beyond the target length. With lengths 0, 2, 6 and percent 0.5 the
  // target is 3, so i is 2 and u is (3 - 2) / 4 = 0.25.
  size_t i = static_cast<size_t>(std::upper_bound(m_cum.begin(), m_cum.end(), target) - m_cum.begin());
  // At percent 1 no sample lies beyond the target, so i is brought back to the last one; the lower
  // bound keeps i - 1 valid.
  i = std::clamp<size_t>(i, 1, m_cum.size() - 1);
  const double span = m_cum[i] - m_cum[i - 1];
  const float u = span > 0 ? static_cast<float>((target - m_cum[i - 1]) / span) : 0.0f;
  if (segment) *segment = i - 1;
  return glm::mix(m_local[i - 1], m_local[i], u);
}

glm::vec3 SplinePath::evaluatePosition(double percent) const {
  return gameObject()->transform().transformPoint(sampleLocal(percent));
}

glm::vec3 SplinePath::evaluateDirection(double percent) const {
  size_t seg = 0;
  sampleLocal(percent, &seg);
  // Must come after sampleLocal, which fills m_local. From two samples on, seg + 1 is a valid
  // index.
  if (m_local.size() < 2) return gameObject()->transform().forward();
  glm::vec3 d = m_local[seg + 1] - m_local[seg];
  glm::vec3 w = gameObject()->transform().transformDirection(d);
  float l = glm::length(w);
  return l > 0 ? w / l : gameObject()->transform().forward();
}

SplinePath::Projection SplinePath::project(const glm::vec3& worldPoint) const {
  ensure();
  Projection best;
  const Transform& tr = gameObject()->transform();
  if (m_local.empty()) {
    best.position = tr.position();
    return best;
  }
  best.position = tr.transformPoint(m_local.front());
  if (m_local.size() == 1 || m_cum.back() <= 0) return best;
  double bestD = 1e300;
  glm::vec3 a = tr.transformPoint(m_local[0]);
  for (size_t i = 1; i < m_local.size(); ++i) {
    const glm::vec3 b = tr.transformPoint(m_local[i]);
    const glm::vec3 ab = b - a;
    const float l2 = glm::dot(ab, ab);
    // Clamping keeps the foot of the perpendicular within this piece; a piece of zero length uses
    // its start.
    const float u = l2 > 0 ? std::clamp(glm::dot(worldPoint - a, ab) / l2, 0.0f, 1.0f) : 0.0f;
    const glm::vec3 p = a + ab * u;
    const double d = glm::dot(worldPoint - p, worldPoint - p);
    if (d < bestD) {
      bestD = d;
      best.position = p;
      // Converts the position within the piece to a share of the whole: halfway between lengths 2
      // and 6 on a curve of 10 gives 4 / 10 = 0.4.
      best.percent = (m_cum[i - 1] + (m_cum[i] - m_cum[i - 1]) * u) / m_cum.back();
    }
    a = b;
  }
  return best;
}
