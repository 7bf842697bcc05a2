/*
 * Collects the children's positions as control points and evaluates the curve through XBezier. The
 * _initialized flag keeps a second init from appending the points again.
 */
#include "paths/XBezierPath.h"

#include "paths/XBezier.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(XBezierPath) {}

void XBezierPath::awake() { init(); }

void XBezierPath::init() {
  if (_initialized) return;
  _initialized = true;
  for (SceneObject* c : gameObject()->children()) {
    positions.push_back(c->transform().position());
    c->setActive(false);
  }
}

glm::vec3 XBezierPath::calculatePosition(float t) const { return XBezier::multiPointBezier(positions, t); }
