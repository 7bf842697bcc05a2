#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

// Inverse kinematics for a character's arms, applied on top of the frame's
// animated pose: each hand effector bends its chain (upper arm at the
// shoulder, forearm at the elbow, hand at the wrist) so that the wrist
// reaches the effector's target object, and turns the hand towards the
// target's rotation. Two-bone analytic solution; the elbow keeps to the
// plane the animated arm bends in (or the one given by the chain's bend
// normal while the arm is straight). Weights blend from the animated pose
// (0) to the solved one (1); the overall `positionWeight` scales both
// effectors' weights.
class FullBodyIK : public Component {
 public:
  enum Side { Left = 0, Right = 1 };

  // ---- Settings (content) ----
  float positionWeight = 1;  // overall weight
  Ref<SceneObject> leftUpperArm, leftForearm, leftHand;
  Ref<SceneObject> rightUpperArm, rightForearm, rightHand;
  // Elbow bend-plane normals in this object's space, for a straight arm.
  glm::vec3 leftBendNormal{0.0f, 0.0f, 1.0f};
  glm::vec3 rightBendNormal{0.0f, 0.0f, -1.0f};
  // The hand effectors: where each wrist goes and how much of the solution applies.
  Ref<SceneObject> leftHandTarget, rightHandTarget;
  float leftHandPositionWeight = 0, leftHandRotationWeight = 0;
  float rightHandPositionWeight = 0, rightHandRotationWeight = 0;

  void setHandWeights(Side side, float position, float rotation);
  SceneObject* handTarget(Side side) const { return side == Left ? leftHandTarget.get() : rightHandTarget.get(); }
  // Solves both arms now (lateUpdate does this every frame).
  void solve();

  void lateUpdate() override;

 private:
  struct Chain {
    SceneObject* upper;
    SceneObject* fore;
    SceneObject* hand;
    glm::vec3 bendNormal;
  };
  struct Rest {
    glm::quat fore{1, 0, 0, 0}, hand{1, 0, 0, 0};
    bool taken = false;
    // The upper arm as animated before the last solution and as solved: when
    // nothing animated it since, the solution is taken back before solving anew.
    glm::quat upperAnimated{1, 0, 0, 0}, upperSolved{1, 0, 0, 0};
    bool solved = false;
  };
  Chain chain(Side side) const;
  void solveChain(const Chain& c, SceneObject* target, float positionW, float rotationW, Rest& rest) const;
  static void restore(const Chain& c, Rest& rest);
  Rest m_rest[2];
  bool m_wasActive = false;
};
