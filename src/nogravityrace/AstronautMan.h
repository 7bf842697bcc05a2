#pragma once
#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class FireElement;
class Rigidbody;
class SmokeTrigger;

// The player's figure: several rigid bodies without gravity, holding an
// extinguisher. Holding the pointer sprays and pushes the root body along
// its own down axis at full game speed; releasing closes the spray, caps the
// drift, slows game time to 0.75 and lets the figure turn about its forward
// axis, so the player aims by choosing when to spray. Any change of `life`
// starts one second of being hurt. A press that lands on the UI (the gear, a
// panel's button) belongs to the UI and does not spray.
class AstronautMan : public Component {
 public:
  static constexpr float PUSH_FORCE = 20;  // for each 1/60 s of game time held
  static constexpr float PUSH_TIME = 1.0f / 60.0f;
  static constexpr float TURN_SPEED = 2;  // radians per second
  static constexpr float SPEED_CAP = 3;
  static constexpr float HURT_TIME = 1;
  static constexpr float SPRAY_TIME_SCALE = 1;
  static constexpr float DRIFT_TIME_SCALE = 0.75f;
  // Released, the turn is set again this often (game time): every other
  // frame at 60 fps in the drift's slow motion, as tuned, and the spin pulses
  // between its pushes the same at every frame rate.
  static constexpr float TURN_PULSE = 2.0f / 60.0f * DRIFT_TIME_SCALE;

  // ---- Settings (content) ----
  Ref<SceneObject> extinguisher;  // children "smoke" (spray) and "audio" (its sound)
  Ref<Rigidbody> rootBody;
  float life = 100;
  // Life lost per second of game time while a part touches a burning fire.
  float burnRate = 40;

  // ---- State ----
  bool _enabled = false;
  float _lastLife = 100;
  Ref<SmokeTrigger> _particleTrigger;
  float _waitVelocityTime = 0;
  float _direction = 1;
  float _restoreTime = 0;
  double _lastBurnStep = -1;  // fixed time of the last step that burned
  bool _pressOnUi = false;    // the pointer went down on a HUD button: not a spray

  void setManEnabled(bool enabled);
  bool isHurting() const { return _restoreTime > 0; }
  void setExtinguisherOpen(bool open);
  void updateAnularVelocity();
  void setChildRigidBodyVelocity();
  // A part of the figure touches `fire` in this physics step; burns once
  // per step however many parts and fires touch.
  void touchFire(const FireElement* fire);
  // The push of a frame held now: PUSH_FORCE for each PUSH_TIME of this
  // frame's step at the time scale now in force (a press has just set it).
  static float pushThisFrame();

  void awake() override;
  void update() override;

 private:
  bool m_warnedSmoke = false;
  bool m_warnedAudio = false;
};
