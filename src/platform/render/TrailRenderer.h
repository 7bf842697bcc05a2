#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/ColorGradient.h"
#include "platform/render/FloatCurve.h"
#include "platform/render/Renderer.h"

// A ribbon left behind a moving object: points are dropped as it moves and
// fade out after `time` seconds of game time. Colour and width run from the
// head (0, the object) to the tail (1, the oldest point).
class TrailRenderer : public Renderer {
 public:
  struct Point {
    glm::vec3 position;
    double born;
  };

  float time = 0.5f;
  float startWidth = 0.2f;
  float endWidth = 0.0f;
  ColorGradient colorGradient{Color(1.0f), Color(1.0f, 1.0f, 1.0f, 0.0f)};
  float minVertexDistance = 0.1f;
  bool emitting = true;

  void clear() { m_points.clear(); }
  // The dropped points, oldest first (the head, at the object, is not among them).
  const std::vector<Point>& points() const { return m_points; }
  // Head first: the object's position and then the points, newest first.
  std::vector<glm::vec3> ribbon() const;
  // Where a point born at `born` lies along the trail now: 0 head ... 1 tail.
  float ageFraction(double born) const;

  Kind kind() const override { return Kind::Trail; }
  Bounds bounds() const override;
  void lateUpdate() override;
  void onEnable() override;

 protected:
  const std::shared_ptr<Material>& fallbackMaterial() const override;

 private:
  std::vector<Point> m_points;
};
