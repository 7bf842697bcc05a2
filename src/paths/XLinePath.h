#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "paths/XLiner.h"
#include "platform/scene/Component.h"

// A route marked by the children of its object, in child order: their
// positions (relative to this object, or in world space) are read into an
// XLiner once at creation and again on request. It can also make the marker
// children from a list of points, closing the route into a loop.
class XLinePath : public Component {
 public:
  bool useLocalPosition = false;
  XLiner _liner;
  // The children's positions as last read, duplicates included.
  std::vector<glm::vec3> positions;
  bool _initialized = false;

  void init();
  void updateChildToLinePath();
  // Replaces the children by markers at `points` (relative to this object)
  // on `layer`, plus a closing marker bent towards the origin and the first
  // point again.
  void createAllChildrenByPoints(const std::vector<glm::vec3>& points, int layer);
  // Destroys the children at once and clears the polyline (not `positions`).
  void resetPath();
  float getTotalLength() const { return _liner.getTotoalLength(); }
  glm::vec3 calculatePosition(float t, const glm::vec3& defaltValue) const {
    return _liner.getPosition(t, defaltValue);
  }

  void awake() override;

 private:
  void addMarker(const glm::vec3& pos, int layer);
};
