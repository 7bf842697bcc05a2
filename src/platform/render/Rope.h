#pragma once
#include <vector>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class LineRenderer;

// Keeps the LineRenderer on its object strung through the given objects
// (a balloon string from hand to balloon, a bow string tip - nock - tip),
// sagging by `sag` units at the middle of each span. Adds the line renderer
// when the object has none. Fewer than two live points draw nothing.
class Rope : public Component {
 public:
  std::vector<Ref<SceneObject>> points;
  float sag = 0.0f;
  int segmentsPerSpan = 8;  // points per span when sagging (straight spans use 1)

  // The line's world points for the current placement of `points`.
  std::vector<glm::vec3> shape() const;

  void awake() override;
  void lateUpdate() override;

 private:
  LineRenderer* line();
  Ref<LineRenderer> m_line;
};
