#pragma once
#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class ConfigurableJoint;
class Material;
class Rigidbody;

// A helium balloon tied by its joint to another body (a balloon bullet, a
// runner). Every physics step it sets its own body's velocity to `_velocity`
// times `speedMultiplier`, so it pulls whatever it is tied to; its rope runs
// from "line_point" to the tied object. Created from a template by its user,
// which connects the joint and then calls init().
class Balloon : public Component {
 public:
  static constexpr int32_t MODE_DRIVEN = 2;
  static constexpr int COLOR_COUNT = 10;

  Ref<ConfigurableJoint> joint;
  float speedMultiplier = 1;  // content key "speedMutilplier"
  Ref<Rigidbody> _rigidbody;
  int32_t _mode = 0;
  int32_t _state = 0;
  Ref<SceneObject> _personHand;
  Ref<SceneObject> _line;
  bool _ropeEnabled = true;
  glm::vec3 _velocity{0.0f};
  Ref<SceneObject> _linePoint;
  bool _initialized = false;
  Ref<SceneObject> _ropeEnd;

  void init();
  void setMaterial(const std::shared_ptr<Material>& m);
  int32_t getState() const { return _state; }
  // 1 … 5 pick a preset velocity; other states are only stored.
  void setBalloonState(int32_t state);
  void setVelocity(const glm::vec3& v) { _velocity = v; }
  void releaseRope();
  // Where the rope ends instead of the tied body's object (a hand that holds
  // the string); null goes back to the tied body.
  void setRopeEnd(SceneObject* end) { _ropeEnd = Ref<SceneObject>(end); }
  void explode(bool sound);

  void start() override;
  void fixedUpdate() override;
  void lateUpdate() override;
  void onDestroy() override;

 private:
  void updateRope();
};
