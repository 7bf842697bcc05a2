#pragma once
#include <cstdint>

// Game time (scaled) and real time, advanced once per frame by the engine.
class Time {
 public:
  static constexpr float kFixedDeltaTime = 0.02f;

  // Inside fixedUpdate this is the fixed step.
  static float deltaTime();
  static float unscaledDeltaTime();
  static float fixedDeltaTime() { return kFixedDeltaTime; }
  static double time();
  static double unscaledTime();
  static double fixedTime();
  static float timeScale();
  static void setTimeScale(float s);
  static float maximumDeltaTime();
  static void setMaximumDeltaTime(float s);
  static int64_t frameCount();
  static bool inFixedStep();

  // Engine side.
  static void reset();
  static void beginFrame(float realDt);
  static void setInFixedStep(bool on);
  static void advanceFixed();
};
