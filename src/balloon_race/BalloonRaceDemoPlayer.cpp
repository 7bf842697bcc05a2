/*
 * Plays the balloon race by queuing pointer events, with one decision per update while demo mode
 * is on. The controller's mode picks the action: panel modes tap a button, racing hands the
 * player's figure to race, and other modes let go of the screen. race looks down the lane with
 * downward rays and turns what they meet into press or release. m_down remembers an outstanding
 * press across frames, so tap can end it before queuing its own.
 */
#include "balloon_race/BalloonRaceDemoPlayer.h"
#include <cstdio>
#include <cstdlib>

#include "balloon_race/BalloonRaceMain.h"
#include "balloon_race/Runner.h"
#include "core/DemoMode.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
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
// hazardAhead returns this when it finds nothing; callers test with >=, so it must stay larger
// than any range they ask for.
constexpr float kFar = 1e9f;

glm::vec2 fieldPoint() { return {Screen::width() * 0.5f, Screen::height() * 0.4f}; }

// The road's top along the lane: the first thing a ray from high above meets.
bool groundAt(float x, float z, float top, uint32_t mask, RaycastHit& hit) {
  // The length top + 3 ends every ray at y = -3 whatever its start: from 8 it runs 11 units down.
  // A surface lower than that counts as no hit, and trigger colliders are ignored.
  return Physics::raycast({x, top, z}, {0, -1, 0}, hit, top + 3.0f, mask, QueryTriggerInteraction::Ignore);
}
}  // namespace

// Called on each update while a panel is up. The first tap comes on the 60th call after a mode
// change, and a panel that stays is tapped again 30 updates later.
void BalloonRaceDemoPlayer::tap(const char* path) {
  // A person reads a panel before tapping its button.
  if (++m_panelFrames < PANEL_READ_FRAMES || m_uiCooldown > 0) return;
  auto p = Input::resolveTarget(path);
  // No cooldown is set here, so a button that cannot be resolved yet is tried again on the next
  // update.
  if (!p) return;
  // A press left from the race must end first, or its release would come after the button's own
  // down.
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

// The other solid layers are in the mask on purpose: the first thing below has to be road, so a
// car or an obstacle lying on the road makes this false.
bool BalloonRaceDemoPlayer::roadBelow(const Runner& r) const {
  const glm::vec3 p = r.gameObject()->transform().position();
  RaycastHit hit;
  return groundAt(p.x, p.z, p.y + 0.5f, Layers::getMask({"road", "obstacle", "vehicle", "sensor", "ground"}), hit) &&
         Layers::layerToName(hit.gameObject()->layer) == "road";
}

// Only road and sensor are in the mask, so obstacles and vehicles do not hide the stage. The rays
// start at a fixed height of 8, whatever height the figure flies at.
bool BalloonRaceDemoPlayer::stageAhead(const Runner& r, float range) const {
  const glm::vec3 p = r.gameObject()->transform().position();
  RaycastHit hit;
  for (float d = 0; d <= range; d += LOOK_STEP)
    if (groundAt(p.x, p.z + d, 8.0f, Layers::getMask({"road", "sensor"}), hit) &&
        Layers::layerToName(hit.gameObject()->layer) == "sensor")
      return true;
  return false;
}

// Samples the lane every LOOK_STEP and returns the first distance that is not plain low road.
// Distances are multiples of 0.5, so an edge 3.2 ahead is reported as 3.5. isWall is reset on
// entry and means something only when a hazard is returned.
float BalloonRaceDemoPlayer::hazardAhead(const Runner& r, float range, bool& isWall) const {
  const glm::vec3 p = r.gameObject()->transform().position();
  const uint32_t solid = Layers::getMask({"road", "obstacle", "vehicle", "sensor", "ground"});
  isWall = false;
  RaycastHit hit;
  for (float d = 0; d <= range; d += LOOK_STEP) {
    if (!groundAt(p.x, p.z + d, 8.0f, solid, hit)) return d;
    const std::string layer = Layers::layerToName(hit.gameObject()->layer);
    if (layer == "sensor") return kFar;  // the finish: handled on its own
    if (layer == "obstacle" || layer == "vehicle" || hit.point.y > 0.5f) {
      // A wall or a car stands up from the road; water lies at the bottom of a pit.
      isWall = hit.point.y > -1.0f;
      return d;
    }
    // A low surface of another layer, such as ground, counts as a pit, so isWall stays false.
    if (layer != "road") return d;
  }
  return kFar;
}

void BalloonRaceDemoPlayer::race(Runner& r) {
  const int held = r.balloonCount();
  bool wall = false;
  const float hz = hazardAhead(r, 14.0f, wall);
  if (stageAhead(r, 8.0f) || r._sensorCollisionCount > 0) {
    // Over the finish: fly as far as the balloons go, then drop onto the stage.
    if (held > 0 && r.state == 0)
      press();
    else
      release();
    return;
  }
  const float z = r.gameObject()->transform().position().z;
  if (!m_down) {
    // A wall needs an earlier leap than a pit: with the default values a wall is leapt for at 5.5
    // units and a pit at 1.5.
    const float lead = wall ? leapBeforeWall : leapBeforePit;
    if (held > 0 && hz <= lead) {
      // Kept in world z so the release test can tell when the hazard's start is passed: leaping at
      // z = 20 with 5.5 to go stores 25.5, and letting go over road waits until z is above 26.5.
      m_hazardZ = z + hz;
      if (getenv("BR_DBG")) {
        fprintf(stderr, "press z=%.2f hz=%.2f wall=%d held=%d\n", z, hz, wall, held);
        for (auto& h : Physics::raycastAll({2.4f, 8.0f, z + hz}, {0, -1, 0}, 20.0f, 0xffffffffu))
          fprintf(stderr, "  hit %s layer %d at %.2f trig %d\n", h.gameObject()->name.c_str(), h.gameObject()->layer, h.point.y, (int)h.collider->isTrigger);
      }
      press();
    }
    return;
  }
  // In the air: once past the start of the hazard, let go over road with clear
  // road ahead (or once the balloons are gone).
  bool w2 = false;
  if (held == 0 || (z > m_hazardZ + 1.0f && roadBelow(r) && hazardAhead(r, clearAhead, w2) >= kFar)) release();
}

void BalloonRaceDemoPlayer::update() {
  if (!DemoMode::enabled()) return;
  if (m_uiCooldown > 0) --m_uiCooldown;
  SceneObject* canvas = SceneObject::find("Canvas");
  BalloonRaceMain* main = canvas ? canvas->getComponent<BalloonRaceMain>() : nullptr;
  if (!main) return;
  // The reading delay restarts with every mode change, so each new panel waits its full time.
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
      // Keeps a press from outlasting the race, for example while the end wait runs.
      release();
      break;
  }
}
