/*
 * Keeps the clocks in one shared state: beginFrame() moves real and scaled time, advanceFixed()
 * moves fixed time. While the fixed-step flag is on, deltaTime() and time() read the fixed clock
 * instead.
 */
#include "platform/base/Time.h"

#include <algorithm>

#include "platform/base/Assert.h"

namespace {
struct State {
  float dt = 0, unscaledDt = 0;
  double time = 0, unscaledTime = 0, fixedTime = 0;
  float scale = 1;
  float maxDt = 1.0f / 3.0f;
  int64_t frame = 0;
  bool inFixed = false;
} g;
}  // namespace

float Time::deltaTime() { return g.inFixed ? kFixedDeltaTime : g.dt; }
float Time::unscaledDeltaTime() { return g.unscaledDt; }
double Time::time() { return g.inFixed ? g.fixedTime : g.time; }
double Time::unscaledTime() { return g.unscaledTime; }
double Time::fixedTime() { return g.fixedTime; }
float Time::timeScale() { return g.scale; }
void Time::setTimeScale(float s) { g.scale = std::max(0.0f, s); }
float Time::maximumDeltaTime() { return g.maxDt; }
// The cap is at least one fixed step, 0.02 s, however small the request.
void Time::setMaximumDeltaTime(float s) { g.maxDt = std::max(kFixedDeltaTime, s); }
int64_t Time::frameCount() { return g.frame; }
bool Time::inFixedStep() { return g.inFixed; }

void Time::reset() { g = State{}; }

// Only scaled time is capped: with the default cap and scale 0.5, a 1 s stall adds 1 s to
// unscaledTime but about 0.167 s to time.
void Time::beginFrame(float realDt) {
  realDt = std::max(0.0f, realDt);
  g.unscaledDt = realDt;
  g.unscaledTime += realDt;
  // The capped step keeps a stall from exploding the physics.
  g.dt = std::min(realDt, g.maxDt) * g.scale;
  g.time += g.dt;
  ++g.frame;
}

void Time::setInFixedStep(bool on) {
  Q_ASSERT(on != g.inFixed);  // fixed steps neither nest nor end twice
  g.inFixed = on;
}
void Time::advanceFixed() { g.fixedTime += kFixedDeltaTime; }
