#pragma once
#include <cstdint>
#include <map>

#include <glm/glm.hpp>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class BallBullet;
class Balloon;
class BalloonGun;
class Killer;

// The --autoplay player of the Balloon Gun. It plays only through the
// pointer, as a person would: it taps "Play" / "Next Level", and in a stage
// presses on an enemy it can see, follows it while its balloon grows, and
// lets go; on the bonus stage it shoots arrows at the balloons drifting over
// the cage. It reads the scene to decide where to touch, never calls the
// game. Disabled unless DemoMode is on.
class BalloonGunDemoPlayer : public Component {
 public:
  float thinkTime = 0.9f;    // pause before pressing a button
  float holdTime = 0.8f;     // how long a balloon is inflated
  float shotPause = 0.7f;    // pause after each shot
  float arrowPause = 0.35f;  // pause after each arrow
  int shots = 0;             // releases so far (for tests)

  void awake() override;
  void update() override;

 private:
  enum class Step { Idle, Holding };
  void playMenu(BalloonGun* gun);
  void playStage(BalloonGun* gun);
  void playBonus(BalloonGun* gun);
  // A screen point on `k` whose ray from the camera meets `k` first; false when none can be seen.
  bool aimAt(Killer* k, glm::vec2& screen) const;
  bool aimAtPoint(const glm::vec3& world, glm::vec2& screen) const;
  // A screen point whose arrow (from `from`) meets the drifting balloon `b`.
  // Spends at most `budget` rays; straight at its centre, or (`around`) at points round it.
  bool aimAtBalloon(Balloon* b, SceneObject* ball, const glm::vec3& from, glm::vec2& screen, int& budget,
                    bool around) const;
  void press(const glm::vec2& p);
  void release();

  Step m_step = Step::Idle;
  float m_wait = 0;
  float m_held = 0;
  float m_holdFor = 0;
  glm::vec2 m_point{0.0f};
  Ref<Killer> m_target;
  Ref<SceneObject> m_balloon;
  int32_t m_lastMode = -100;
  std::map<int32_t, float> m_shotAt;  // killer id → game time of the last shot at it
  std::map<int32_t, glm::vec3> m_lastPos;
  std::map<int32_t, float> m_aimedAt;  // balloon id → game time an arrow was last shot at it  // last look at each enemy or balloon, by id
  Ref<BallBullet> m_arrow;  // the last arrow shot
  float m_arrowTime = -100;
  bool m_arrowPending = false;
  float m_looseTime = -100;  // when a loose balloon was last shot at
  glm::vec3 m_gatePos{0.0f};  // the bonus stage's gate as last seen
  glm::vec3 m_drift{0.0f};    // and how fast it (and the catch behind it) moves
  bool m_gateSeen = false;
  int m_frame = 0;
};
