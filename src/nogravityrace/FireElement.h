#pragma once
#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class ParticleSystem;

// A burning thing of a level: flames with a life that each spray hit lowers
// by one. The flames thin out with the life (their particle limit follows
// life / 100 of the limit set in the content) until the fire goes out.
class FireElement : public Component {
 public:
  // ---- Settings (content) ----
  // True: stays where placed and its whole object hides when out. False:
  // floats as one rigid body without gravity; only the flames hide.
  bool isKinematic = true;
  float life = 30;

  // ---- State ----
  float _maxParticles = 0;  // the flames' limit as the content set it
  Ref<ParticleSystem> _particleSystem;

  // One hit of the spray.
  void onCollisionWithSmoke();
  bool isBurning() const { return life > 0; }

  void awake() override;
};
