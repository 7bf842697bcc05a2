/*
 * Keeps one number, the percent along the curve, and derives the object's position and heading
 * from it. start and setStartPercent set it, update advances it, and both routes end in place,
 * which does nothing without a spline.
 */
#include "platform/kits/SplinePathFollower.h"

#include <algorithm>

#include "platform/base/Time.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(SplinePathFollower) {
  t.field("spline", &SplinePathFollower::spline);
  t.field("followSpeed", &SplinePathFollower::followSpeed);
  t.field("follow", &SplinePathFollower::follow);
  t.field("startPercent", &SplinePathFollower::startPercent);
  t.field("faceDirection", &SplinePathFollower::faceDirection);
}

void SplinePathFollower::start() { setStartPercent(startPercent); }

void SplinePathFollower::setStartPercent(double percent) {
  startPercent = std::clamp(percent, 0.0, 1.0);
  _percent = startPercent;
  place();
}

SplinePath::Projection SplinePathFollower::project(const glm::vec3& worldPoint) const {
  if (SplinePath* s = spline.get()) return s->project(worldPoint);
  SplinePath::Projection p;
  p.position = gameObject()->transform().position();
  return p;
}

void SplinePathFollower::update() {
  SplinePath* s = spline.get();
  if (!follow || !s) return;
  const double len = s->length();
  // World distance becomes a share of the length: speed 10 for 0.02 s on a curve of 50 adds 0.004.
  if (len > 0) _percent = std::min(1.0, _percent + static_cast<double>(followSpeed) * Time::deltaTime() / len);
  place();
}

void SplinePathFollower::place() {
  SplinePath* s = spline.get();
  if (!s) return;
  Transform& t = gameObject()->transform();
  t.setPosition(s->evaluatePosition(_percent));
  if (faceDirection) {
    glm::vec3 d = s->evaluateDirection(_percent);
    // The heading is flattened so slopes don't tilt the object; on a vertical stretch it keeps its
    // last rotation.
    d.y = 0;
    if (glm::length(d) > 1e-4f) t.lookAt(t.position() + d);
  }
}
