/*
 * Reads the marker children into both positions and an XLiner, which answers the length and
 * position queries. The route does not follow markers that move later; updateChildToLinePath has
 * to be called to read them again.
 */
#include "paths/XLinePath.h"

#include <glm/geometric.hpp>

#include "core/Utils.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(XLinePath) { t.field("useLocalPosition", &XLinePath::useLocalPosition); }

void XLinePath::awake() { init(); }

void XLinePath::init() {
  if (_initialized) return;
  _initialized = true;
  updateChildToLinePath();
}

void XLinePath::updateChildToLinePath() {
  _liner.clear();
  positions.clear();
  for (SceneObject* c : gameObject()->children()) {
    glm::vec3 p = useLocalPosition ? c->transform().localPosition() : c->transform().position();
    positions.push_back(p);
    // Adjoining duplicates are dropped by the liner, so it can hold fewer corners than positions.
    _liner.addPosition(p, false);
  }
  // clear() leaves the total alone: a path whose children are all gone has none.
  if (_liner._lstPositions.size() < 2) _liner._totalLength = 0;
}

void XLinePath::addMarker(const glm::vec3& pos, int layer) {
  SceneObject* m = SceneObject::create("point_" + std::to_string(gameObject()->childCount()), gameObject());
  m->transform().setLocalPosition(pos);
  m->layer = layer;
  m->transform().setLocalScale(glm::vec3(0.1f));
}

void XLinePath::createAllChildrenByPoints(const std::vector<glm::vec3>& points, int layer) {
  // The old children must go at once, or they would be read into the new route and shift the
  // marker numbers.
  Utils::DestroyAllChildren(gameObject(), true);
  if (!points.empty()) {
    const glm::vec3 f = points.front();
    const glm::vec3 e = points.back();
    for (const glm::vec3& p : points) addMarker(p, layer);
    const glm::vec3 m = (f - e) / 2.0f + e;
    float h = glm::length(f - e) * 0.5f;
    const float lm = glm::length(m);
    // The closing marker stops 0.3 short of the origin: ends (2,0,0) and (0,2,0) give lm = h =
    // 1.414, so h becomes 1.114.
    if (h > lm - 0.3f) h = lm - 0.3f;
    const glm::vec3 toOrigin = lm > 0.00001f ? -m / lm : glm::vec3(0.0f);
    addMarker(m + toOrigin * h, layer);
    addMarker(f, layer);
  }
  updateChildToLinePath();
}

void XLinePath::resetPath() {
  Utils::DestroyAllChildren(gameObject(), true);
  _liner.clear();
  _liner._totalLength = 0;
}
