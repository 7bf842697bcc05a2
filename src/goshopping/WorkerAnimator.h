#pragma once
#include "platform/base/Ref.h"
#include "platform/scene/Animator.h"

// The worker figure's animation: poses legs, arms and head from "state"
// (6 run, 7 in the air, anything else standing), with the arms up over the
// head while `carryPoint` holds a load.
class WorkerAnimator : public Animator {
 public:
  Ref<SceneObject> legL, legR, armL, armR, head;
  Ref<SceneObject> carryPoint;
  float stride = 9.0f;     // leg swings per second (radians)
  float legSwing = 40.0f;  // degrees
  float armSwing = 35.0f;

  float _time = 0;

  void update() override;
};
