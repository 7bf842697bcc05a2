#include "balloonrace/BalloonRaceDemoPlayer.h"
#include <cmath>
#include <string>

#include "balloonrace/BalloonRaceMain.h"
#include "balloonrace/Runner.h"
#include "core/DemoMode.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RaycastHit.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Layers.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(BalloonRaceDemoPlayer) {
  t.field("leapBeforeWall", &BalloonRaceDemoPlayer::leapBeforeWall);
  t.field("leapBeforePit", &BalloonRaceDemoPlayer::leapBeforePit);
  t.field("clearAhead", &BalloonRaceDemoPlayer::clearAhead);
}

namespace {
constexpr float kFar = 1e9f;

glm::vec2 fieldPoint() { return {Screen::width() * 0.5f, Screen::height() * 0.4f}; }

// The road's top along the lane: the first thing a ray from high above meets.
bool groundHit(float x, float z, float top, uint32_t mask, RaycastHit& hit) {
  return Physics::raycast({x, top, z}, {0, -1, 0}, hit, top + 3.0f, mask, QueryTriggerInteraction::Ignore);
}
}  // namespace

void BalloonRaceDemoPlayer::tap(const char* path) {
  // A person reads a panel before tapping its button.
  if (++m_panelFrames < PANEL_READ_FRAMES || m_uiCooldown > 0) return;
  auto p = Input::resolveTarget(path);
  if (!p) return;
  if (m_down) release();
  Input::queueDown(*p);
  Input::queueUp(*p);
  m_uiCooldown = 30;
}

void BalloonRaceDemoPlayer::press() {
  if (m_down) return;
  Input::queueDown(fieldPoint());
  m_down = true;
}

void BalloonRaceDemoPlayer::release() {
  if (!m_down) return;
  Input::queueUp(fieldPoint());
  m_down = false;
}

void BalloonRaceDemoPlayer::lookAtCourse(const Runner& r) {
  const float x = r.gameObject()->transform().position().x;
  const uint32_t solid = Layers::getMask({"road", "obstacle", "vehicle", "sensor", "ground"});
  const int n = static_cast<int>(PROFILE_LENGTH / LOOK_STEP);
  m_lane.assign(static_cast<size_t>(n), Ground::Pit);
  RaycastHit hit;
  for (int i = 0; i < n; ++i) {
    const float z = PROFILE_START + static_cast<float>(i) * LOOK_STEP;
    if (!groundHit(x, z, 8.0f, solid, hit)) continue;
    const std::string layer = Layers::layerToName(hit.gameObject()->layer);
    Ground g = Ground::Pit;
    if (layer == "sensor")
      g = Ground::Stage;
    else if (layer == "obstacle" || layer == "vehicle" || hit.point.y > 0.5f)
      g = hit.point.y > -1.0f ? Ground::Wall : Ground::Pit;  // water lies at the bottom of a pit
    else if (layer == "road")
      g = Ground::Road;
    m_lane[static_cast<size_t>(i)] = g;
  }
}

BalloonRaceDemoPlayer::Ground BalloonRaceDemoPlayer::groundAt(float z) const {
  // Checked as a float first: a figure flung out of all reason (a damaged
  // physics setting) has a z no integer can hold, or none at all.
  const float cell = std::floor((z - PROFILE_START) / LOOK_STEP + 0.5f);
  if (!(cell >= 0.0f) || cell >= static_cast<float>(m_lane.size())) return Ground::Pit;
  return m_lane[static_cast<size_t>(cell)];
}

bool BalloonRaceDemoPlayer::stageAhead(float z, float range) const {
  for (float d = 0; d <= range; d += LOOK_STEP)
    if (groundAt(z + d) == Ground::Stage) return true;
  return false;
}

float BalloonRaceDemoPlayer::hazardAhead(float z, float range, bool& isWall) const {
  isWall = false;
  for (float d = 0; d <= range; d += LOOK_STEP) {
    switch (groundAt(z + d)) {
      case Ground::Road:
        break;
      case Ground::Stage:
        return kFar;  // the finish: handled on its own
      case Ground::Wall:
        isWall = true;
        return d;
      case Ground::Pit:
        return d;
    }
  }
  return kFar;
}

void BalloonRaceDemoPlayer::race(Runner& r) {
  if (m_laneOf.get() != &r) {
    lookAtCourse(r);
    m_laneOf = Ref<Runner>(&r);
  }
  const int held = r.balloonCount();
  const float z = r.gameObject()->transform().position().z;
  bool wall = false;
  const float hz = hazardAhead(z, 14.0f, wall);
  if (stageAhead(z, 8.0f) || r._sensorCollisionCount > 0) {
    // Over the finish: fly as far as the balloons go, then drop onto the stage.
    if (held > 0 && r.state == 0)
      press();
    else
      release();
    return;
  }
  if (!m_down) {
    const float lead = wall ? leapBeforeWall : leapBeforePit;
    if (held > 0 && hz <= lead) {
      m_hazardZ = z + hz;
      press();
    }
    return;
  }
  // In the air: once past the start of the hazard, let go over road with clear
  // road ahead (or once the balloons are gone).
  bool w2 = false;
  if (held == 0 || (z > m_hazardZ + 1.0f && groundAt(z) == Ground::Road && hazardAhead(z, clearAhead, w2) >= kFar))
    release();
}

void BalloonRaceDemoPlayer::update() {
  if (!DemoMode::enabled()) return;
  if (m_uiCooldown > 0) --m_uiCooldown;
  SceneObject* canvas = DemoMode::canvas(m_canvas);
  BalloonRaceMain* main = canvas ? canvas->getComponent<BalloonRaceMain>() : nullptr;
  if (!main) return;
  if (main->_mode != m_lastMode) {
    m_lastMode = main->_mode;
    m_panelFrames = 0;
  }
  switch (main->_mode) {
    case BalloonRaceMain::MODE_START:
      tap("Canvas/normal/btn_play");
      break;
    case BalloonRaceMain::MODE_SUCCESS_SCREEN:
      tap("Canvas/success/card/btn_next");
      break;
    case BalloonRaceMain::MODE_FAILED_SCREEN:
      tap("Canvas/failed/card/btn_restart");
      break;
    case BalloonRaceMain::MODE_PLAYING:
      if (Runner* r = main->_player.get())
        race(*r);
      else
        release();
      break;
    default:
      release();
      break;
  }
}
