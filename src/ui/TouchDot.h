#pragma once
#include <glm/vec3.hpp>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

// A floating joystick: where the finger goes down (off the UI) the ring
// `circle` appears, the `dot` follows the finger while it is held, and
// getDirection() is the vector from the ring to the dot in this object's
// rectangle (it keeps its last value after the finger lifts). The ring and
// the dot are children of this object.
class TouchDot : public Component {
 public:
  bool showTouchDot = true;
  Ref<SceneObject> circle;
  Ref<SceneObject> dot;
  glm::vec3 _touchDown{0.0f};
  glm::vec3 _direction{0.0f};

  glm::vec3 getDirection() const { return _direction; }

  void awake() override;
  void update() override;

 private:
  glm::vec3 pointerInRect();
  static void show(const Ref<SceneObject>& o, bool on);
};
