/*
 * Keeps a list of corners together with its cached length, which getPosition and trimLeft use to
 * turn a fraction into a distance. Each change of corners through addPosition or trimLeft
 * therefore ends in recomputeLength.
 */
#include "paths/XLiner.h"

#include <glm/geometric.hpp>

bool XLiner::samePoint(const glm::vec3& a, const glm::vec3& b) {
  glm::vec3 d = a - b;
  return glm::dot(d, d) < SAME_POINT_SQR;
}

void XLiner::addPosition(const glm::vec3& pos, bool first) {
  if (first) {
    if (!_lstPositions.empty() && samePoint(_lstPositions.front(), pos)) return;
    _lstPositions.insert(_lstPositions.begin(), pos);
  } else {
    if (!_lstPositions.empty() && samePoint(_lstPositions.back(), pos)) return;
    _lstPositions.push_back(pos);
  }
  recomputeLength();
}

void XLiner::recomputeLength() {
  _totalLength = 0;
  // The limit uses the corner count before any cut: three corners with segments 4 and 5 give a
  // limit of 6, so the last corner goes and the total is 4.
  const float limit = static_cast<float>(_lstPositions.size()) + 3.0f;
  for (size_t k = 1; k < _lstPositions.size(); ++k) {
    float s = glm::distance(_lstPositions[k - 1], _lstPositions[k]);
    if (useMaxLen && _totalLength + s > limit) {
      // The corners past the limit go, and the total stays the length of
      // the route that is left.
      _lstPositions.resize(k);
      return;
    }
    _totalLength += s;
  }
}

glm::vec3 XLiner::getPosition(float t, const glm::vec3& defVal) const {
  const size_t n = _lstPositions.size();
  if (n < 2) return defVal;
  if (t >= 1) return _lstPositions.back();
  const float target = _totalLength * t;
  float sum = 0;
  for (size_t k = 1; k < n; ++k) {
    const glm::vec3& a = _lstPositions[k - 1];
    const glm::vec3& b = _lstPositions[k];
    float s = glm::distance(a, b);
    sum += s;
    if (target <= sum) {
      if (s == 0) return a;
      // Corners at x = 0, 4 and 10 with t = 0.7 give a target of 7, which is (7 - 4) / 6 = 0.5
      // along the second segment.
      return a + (b - a) * ((target - (sum - s)) / s);
    }
  }
  // Reached when rounding leaves the target just past the summed length.
  return _lstPositions.back();
}

void XLiner::trimLeft(float val) {
  // A route without a segment has nothing to cut.
  if (_lstPositions.size() < 2) return;
  const glm::vec3 p = getPosition(val, glm::vec3(0.0f));
  const float target = _totalLength * val;
  size_t k = _lstPositions.size() - 1;
  float sum = 0;
  for (size_t i = 0; i + 1 < _lstPositions.size(); ++i) {
    sum += glm::distance(_lstPositions[i], _lstPositions[i + 1]);
    // The strict comparison makes a cut exactly on a corner drop that corner, as p takes its
    // place. For val >= 1 no segment matches, so k stays at the last corner and only p remains,
    // with length 0.
    if (target < sum) {
      k = i;
      break;
    }
  }
  _lstPositions.erase(_lstPositions.begin(), _lstPositions.begin() + static_cast<std::ptrdiff_t>(k + 1));
  _lstPositions.insert(_lstPositions.begin(), p);
  // Fractions after a cut are fractions of the route that is left.
  recomputeLength();
}
