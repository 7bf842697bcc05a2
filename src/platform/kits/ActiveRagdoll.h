#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class RagdollAnimator;
class Rigidbody;

// An active ragdoll: jointed rigid bodies (`bodies`) pulled in every physics
// step towards the world placement of their markers on an animated target
// skeleton (`targets`, one per body), with a strength set by `pinWeight`:
// 0 leaves the bodies limp (only their joints and gravity act), 2 and more
// holds them firmly enough to walk. The pull on a body fades with its
// distance from its marker (`pinFalloff`), so a body carried far from the
// skeleton goes slack instead of being yanked back.
//
// The target skeleton hangs under `targetAnimator`'s object, whose rigid body
// (no collider, no gravity) moves the skeleton; the ragdoll keeps that root
// on the ground below it (`groundLayers`) while it is not kinematic. While
// the skeleton idles at full pin weight the bodies rest kinematically on
// their markers, which costs the physics world next to nothing.
class ActiveRagdoll : public Component {
 public:
  // ---- Settings (content) ----
  float pinWeight = 2.0f;
  Ref<RagdollAnimator> targetAnimator;
  std::vector<Ref<Rigidbody>> bodies;
  std::vector<Ref<SceneObject>> targets;
  // Share of a body's position error removed per step at full pin (weight 2).
  float pinStrength = 0.45f;
  // Share of its rotation error removed per step at full pin.
  float muscleStrength = 0.35f;
  // Distance (units) from its marker at which a body's pull is halved.
  float pinFalloff = 0.6f;
  float maxPinSpeed = 6.0f;      // units per second
  float maxMuscleSpeed = 18.0f;  // radians per second
  std::vector<std::string> groundLayers{"ground"};
  float groundProbe = 1.5f;  // how far above and below the root the ground is looked for
  bool restWhenIdle = true;
  // Once every body is below this height the ragdoll has fallen out of the
  // world: its bodies stop simulating.
  float killY = -1000.0f;

  Rigidbody* targetBody() const;
  // The pull share of a body at `distance` from its marker, for the current pin weight.
  float pinShare(float distance) const;
  // How much of the pull is left at `distance` from the marker (1 at it).
  float pinFalloffShare(float distance) const;
  float muscleShare() const;
  // Whether the bodies are resting kinematically on their markers.
  bool resting() const { return m_resting; }
  // Whether a limp ragdoll has come to rest on the ground and stopped simulating.
  bool settled() const { return m_settled; }

  void start() override;
  void fixedUpdate() override;

 private:
  bool wantsRest() const;
  void setResting(bool on);
  void keepTargetOnGround(float dt);

  bool onGround() const;

  bool m_resting = false;
  bool m_settled = false;
  float m_settledPin = 0;
  int m_settleSteps = 0;
  bool m_started = false;
  std::vector<glm::vec3> m_lastTarget;
  int m_groundCountdown = 0;
  float m_groundY = 0;
  bool m_hasGround = false;
  glm::vec3 m_lastRoot{0.0f};
  float m_fallSpeed = 0;
};
