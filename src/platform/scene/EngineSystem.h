#pragma once

// A subsystem the frame loop drives (physics, particles, renderer, audio...).
// Lower `order` runs first within each hook.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual int order() const { return 0; }
  // After input, before the fixed steps.
  virtual void beginFrame() {}
  // Once per fixed step, after every fixedUpdate (physics steps and reports here).
  virtual void fixedStep(float dt) {}
  // After lateUpdate, before end-of-frame destruction (particles, trails).
  virtual void lateFrame() {}
  // After destruction; drawing.
  virtual void render() {}
  // Everything of the old scene is gone.
  virtual void sceneCleared() {}
};
