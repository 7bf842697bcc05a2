/*
 * A plain value type for rectangles, stored as corner and size with the far edges computed on
 * demand. Sizes are not checked, so corners passed to fromMinMax in the wrong order give a
 * negative width or height.
 */
#pragma once
#include <glm/glm.hpp>

// An axis-aligned rectangle by its lower-left corner and size (screen pixels
// or UI units, whatever the caller works in).
struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  Rect() = default;
  Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
  static Rect fromMinMax(const glm::vec2& mn, const glm::vec2& mx) { return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y}; }

  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  glm::vec2 min() const { return {x, y}; }
  glm::vec2 max() const { return {x + width, y + height}; }
  glm::vec2 size() const { return {width, height}; }
  glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // Edges count as inside.
  bool contains(const glm::vec2& p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
  // Rectangles that merely share an edge or a corner count as overlapping.
  bool overlaps(const Rect& o) const { return o.x <= xMax() && o.xMax() >= x && o.y <= yMax() && o.yMax() >= y; }
  // Clamping the upper corner to the lower one keeps the size from going negative: spans 0 to 10
  // and 20 to 30 give a start of 20 and a width of 0.
  Rect intersect(const Rect& o) const {
    glm::vec2 mn = glm::max(min(), o.min());
    glm::vec2 mx = glm::max(mn, glm::min(max(), o.max()));
    return fromMinMax(mn, mx);
  }
  bool operator==(const Rect&) const = default;
};
