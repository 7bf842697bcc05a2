#pragma once
#include "platform/base/Ref.h"
#include "platform/kits/SplinePath.h"
#include "platform/scene/Component.h"

// Moves its object along a SplinePath at `followSpeed` world units a second
// of game time while following is on, facing along the curve. It stops at
// percent 1. The object is placed on the curve only while following and when
// the start percent is set, so code may turn it freely while it stands.
class SplinePathFollower : public Component {
 public:
  // ---- Settings (content) ----
  Ref<SplinePath> spline;
  float followSpeed = 10.0f;
  bool follow = false;
  double startPercent = 0;
  bool faceDirection = true;

  // ---- State ----
  double _percent = 0;

  void setFollow(bool on) { follow = on; }
  bool isFollowing() const { return follow; }
  // Puts the object at `percent` of the curve and continues from there.
  void setStartPercent(double percent);
  double getPercent() const { return _percent; }
  // Nearest point of the curve and its percent (the start when there is no curve).
  SplinePath::Projection project(const glm::vec3& worldPoint) const;

  void start() override;
  void update() override;

 private:
  void place();
};
