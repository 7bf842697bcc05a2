#pragma once
#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class ParticleSystem;

// A burning thing of a level: flames with a life that each spray hit lowers
// by one. The flames thin out with the life (their particle limit follows
// life / 100 of the limit set in the content) until the fire goes out.
class FireElement : public Component {
 public:
  // The spray reports a fire at most once a frame. A fire takes one hit per
  // this much game time under the spray, whatever the frame rate.
  static constexpr float HIT_TIME = 1.0f / 60.0f;
  // A drop of the spray keeps the fire wet this long: the time under the
  // spray is the game time covered by the drops' wet spells, so it does not
  // depend on how many frames (and reports) the drops land in.
  static constexpr float WET_TIME = 0.1f;

  // ---- Settings (content) ----
  // True: stays where placed and its whole object hides when out. False:
  // floats as one rigid body without gravity; only the flames hide.
  bool isKinematic = true;
  float life = 30;

  // ---- State ----
  float _maxParticles = 0;  // the flames' limit as the content set it
  Ref<ParticleSystem> _particleSystem;
  float _sprayCredit = 0;       // hits earned by spraying and not yet taken
  double _lastSprayTime = -1e9;  // game time of the last spray report
  double _wetUntil = -1e9;       // end of the wet spell already credited


  // One hit of the spray.
  void onCollisionWithSmoke();
  // A report of the spray: credits the part of its wet spell (WET_TIME from
  // now) that the last spell did not cover, and takes one hit per HIT_TIME
  // of the time credited, carrying the rest to the next report.
  void onSprayed();
  bool isBurning() const { return life > 0; }

  void awake() override;
};
