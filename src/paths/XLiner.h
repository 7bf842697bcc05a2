#pragma once
#include <vector>

#include <glm/vec3.hpp>

// A route of straight segments through an ordered list of corners, with the
// total length of the polyline; answers the point at a fraction of that
// length and can cut off the beginning of the route.
class XLiner {
 public:
  // Limits the route's length when set: adding a corner keeps only the
  // corners up to a length of (corner count + 3); false at construction.
  bool useMaxLen = false;
  float _totalLength = 0;
  std::vector<glm::vec3> _lstPositions;

  // Two points closer than this (squared distance) are the same point.
  static constexpr float SAME_POINT_SQR = 1e-10f;
  static bool samePoint(const glm::vec3& a, const glm::vec3& b);

  // Removes every corner; the total length is left as it was.
  void clear() { _lstPositions.clear(); }
  // Adds a corner at the front or the end, unless it is the same point as the
  // corner already there, and recomputes the total length.
  void addPosition(const glm::vec3& pos, bool first);
  float getTotoalLength() const { return _totalLength; }
  // The point at fraction `t` of the length; `defVal` for fewer than two
  // corners. t >= 1 gives the last corner; t < 0 extends the first segment.
  glm::vec3 getPosition(float t, const glm::vec3& defVal) const;
  // Cuts the route at fraction `val` and drops what lies before the cut.
  void trimLeft(float val);

 private:
  void recomputeLength();
};
