#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

// A piece of a character's skin that moves with one bone of its skeleton
// (the skins live side by side under "Geometry", so only the shown one is
// drawn). Placed each frame after the pose and the arm IK are applied.
class BoneFollow : public Component {
 public:
  Ref<SceneObject> bone;
  glm::vec3 offset{0.0f};  // in the bone's space
  glm::vec3 rotation{0.0f};  // Euler degrees, in the bone's space

  void follow();
  void lateUpdate() override;
  void onEnable() override;
};
