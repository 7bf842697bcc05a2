#pragma once
#include <array>
#include <map>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

// The animation controller of an active ragdoll's target skeleton: integer
// parameters by name, and a procedural pose of seven bones chosen by the
// parameter "state": 0 idle, 5 walk, 6 run, 7 in the air, 8 cheering, 10
// getting up (from a crouch to standing over `getUpTime`). Other values hold
// the idle pose. A change of state
// cross-fades over `crossFade` seconds. Poses are offsets from the bones'
// rest placement, taken when the first pose is applied.
class RagdollAnimator : public Component {
 public:
  static constexpr int kIdle = 0;
  static constexpr int kWalk = 5;
  static constexpr int kRun = 6;
  static constexpr int kInAir = 7;
  static constexpr int kCheer = 8;
  static constexpr int kGetUp = 10;

  enum Bone { Hips, Spine, Head, ArmL, ArmR, LegL, LegR, BoneCount };

  // ---- Settings (content) ----
  Ref<SceneObject> hips, spine, head, armL, armR, legL, legR;
  float speed = 1.0f;          // playback rate
  float strideTime = 0.8f;     // seconds for one step of each leg
  float legSwing = 32.0f;      // degrees each way
  float armSwing = 28.0f;
  float crossFade = 0.2f;
  float getUpTime = 1.0f;

  void setInteger(const std::string& name, int value);
  // 0 for a parameter never set.
  int getInteger(const std::string& name) const;
  int state() const { return getInteger("state"); }
  // Seconds since "state" last changed.
  float stateTime() const { return m_stateTime; }
  // The pose applied last, as (pitch, yaw, roll) degree offsets per bone and
  // the hips' height offset; for tests.
  const std::array<glm::vec3, BoneCount>& pose() const { return m_pose; }
  float hipsDrop() const { return m_hipsDrop; }

  void awake() override;
  void update() override;

  // Poses the bones for the current time (update does this each frame).
  void apply();

 private:
  struct Frame {
    std::array<glm::vec3, BoneCount> rot{};
    float drop = 0;
  };
  Frame sample(int st, float t) const;
  SceneObject* bone(int i) const;
  void captureRest();

  std::map<std::string, int> m_ints;
  std::array<glm::quat, BoneCount> m_restRot{};
  glm::vec3 m_restHips{0.0f};
  bool m_hasRest = false;
  float m_time = 0;
  float m_stateTime = 0;
  int m_lastState = 0;
  Frame m_from;
  float m_fade = 0;  // 1 just after a change, 0 once blended
  std::array<glm::vec3, BoneCount> m_pose{};
  float m_hipsDrop = 0;
};
