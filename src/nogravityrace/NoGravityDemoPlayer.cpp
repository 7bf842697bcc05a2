#include "nogravityrace/NoGravityDemoPlayer.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include "core/DemoMode.h"
#include "nogravityrace/AstronautMan.h"
#include "nogravityrace/FireElement.h"
#include "nogravityrace/NoGravityRaceMain.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include <cstdio>
#include <cstdlib>
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Layers.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(NoGravityDemoPlayer) {}

namespace {

constexpr float kPi = 3.14159265f;

float wrapAngle(float a) {
  while (a > kPi) a -= 2 * kPi;
  while (a < -kPi) a += 2 * kPi;
  return a;
}

float angleOf(const glm::vec2& v) { return std::atan2(v.y, v.x); }

glm::vec2 xy(const glm::vec3& v) { return {v.x, v.y}; }

uint32_t wallMask() { return Layers::getMask({"wall"}); }
uint32_t sightMask() { return Layers::getMask({"wall", "obstacle"}); }

// How far the figure reaches from its torso as it turns (legs to nozzle).
constexpr float kBodyClearance = 1.6f;

}  // namespace

void NoGravityDemoPlayer::tap(const char* path) {
  // A person reads a panel before tapping its button.
  if (++m_panelFrames < PANEL_READ_FRAMES || m_uiCooldown > 0) return;
  auto p = Input::resolveTarget(path);
  if (!p) return;
  if (m_down) release();
  Input::queueDown(*p);
  Input::queueUp(*p);  // the engine holds the release back to the next frame
  m_uiCooldown = 30;
}

void NoGravityDemoPlayer::press() {
  if (m_down) return;
  Input::queueDown(glm::vec2(Screen::width() * 0.5f, Screen::height() * 0.45f));
  m_down = true;
  m_holdFrames = 0;
}

void NoGravityDemoPlayer::release() {
  if (!m_down) return;
  Input::queueUp(glm::vec2(Screen::width() * 0.5f, Screen::height() * 0.45f));
  m_down = false;
  m_hold = Hold::None;
}

void NoGravityDemoPlayer::update() {
  if (!DemoMode::enabled()) return;
  if (m_uiCooldown > 0) --m_uiCooldown;
  SceneObject* canvas = SceneObject::find("Canvas");
  NoGravityRaceMain* main = canvas ? canvas->getComponent<NoGravityRaceMain>() : nullptr;
  if (!main) return;

  static int lastMode = 99;
  if (getenv("NGR_DEBUG") && atoi(getenv("NGR_DEBUG")) > 0 && main->_mode != lastMode) {
    char b[200];
    snprintf(b, sizeof b, "MODE %d -> %d at f%ld t=%.1f level=%d life=%.0f", lastMode, main->_mode, (long)Time::frameCount(), Time::time(), main->_level,
             main->astronaut ? main->astronaut->life : -1.0f);
    Log::info(b);
    lastMode = main->_mode;
  }
  switch (main->_mode) {
    case NoGravityRaceMain::MODE_START:
      tap("Canvas/normal/btn_play");
      return;
    case NoGravityRaceMain::MODE_SUCCESS_SCREEN:
      tap("Canvas/success/card/btn_next");
      return;
    case NoGravityRaceMain::MODE_FAILED_SCREEN:
      tap("Canvas/failed/card/btn_restart");
      return;
    case NoGravityRaceMain::MODE_PLAYING:
      m_panelFrames = 0;
      break;
    default:
      m_panelFrames = 0;
      release();
      return;
  }
  AstronautMan* man = main->astronaut.get();
  if (!man || !man->rootBody) {
    release();
    return;
  }
  if (m_man != man) {
    // A new level: learn its walls.
    m_man = man;
    m_target = nullptr;
    m_hold = Hold::None;
    m_replan = 0;
    buildGrid();
  }
  play(*main, *man);
}

glm::vec2 NoGravityDemoPlayer::firePoint(const FireElement& f) {
  if (auto* rb = f.gameObject()->getComponent<Rigidbody>()) return xy(rb->position());
  return xy(f.gameObject()->transform().position());
}

void NoGravityDemoPlayer::play(NoGravityRaceMain& main, AstronautMan& man) {
  Rigidbody& root = *man.rootBody;
  const glm::vec2 pos = xy(root.position());
  const glm::vec2 vel = xy(root.velocity());
  const glm::vec2 up = xy(root.rotation() * glm::vec3(0, 1, 0));
  const float spin = root.angularVelocity().z;
  // The press lands next frame: judge the aim where the turn will have brought it.
  const float lead = spin * Time::unscaledDeltaTime() * Time::timeScale() * 1.5f;
  const float upAngle = angleOf(up) + lead;

  std::vector<FireElement*> burning;
  for (auto& f : main._fireElements)
    if (f && f->life > 0) burning.push_back(f.get());
  if (burning.empty()) {
    release();
    return;
  }

  // Choose the fire with the shortest way to spray reach; keep it while it burns.
  if (--m_replan <= 0 || !m_target || m_target->life <= 0) {
    m_replan = 12;
    FireElement* best = nullptr;
    float bestLen = std::numeric_limits<float>::max();
    glm::vec2 bestWp = pos;
    for (FireElement* f : burning) {
      float len = 0;
      glm::vec2 wp = waypointTo(*f, pos, len);
      // Stay with the current target unless another is clearly nearer.
      if (f == m_target.get()) len -= 2.0f;
      if (len < bestLen) {
        bestLen = len;
        best = f;
        bestWp = wp;
      }
    }
    m_target = best;
    m_waypoint = bestWp;
  }
  FireElement* target = m_target.get();
  if (!target) return;

  const glm::vec2 firePos = firePoint(*target);
  const glm::vec2 toFire = firePos - pos;
  const float dist = glm::length(toFire);
  const bool sight = !Physics::linecast(glm::vec3(pos, 0), glm::vec3(firePos, 0), sightMask());
  m_inReach = dist < SPRAY_RANGE && sight;

  // Desired drift: towards the next waypoint, at rest once in reach, away from flames that are too close.
  glm::vec2 want(0.0f);
  if (!m_inReach) {
    glm::vec2 d = m_waypoint - pos;
    float l = glm::length(d);
    if (l > 0.01f) want = d / l * CRUISE_SPEED;
  } else if (dist < SAFE_DISTANCE + 0.3f) {
    want = -toFire / std::max(dist, 0.01f) * 0.8f;
  }
  for (FireElement* f : burning) {
    glm::vec2 d = pos - firePoint(*f);
    float l = glm::length(d);
    if (l < SAFE_DISTANCE && l > 0.01f) want = d / l * 1.5f;
  }
  const glm::vec2 err = want - vel;
  const float errLen = glm::length(err);

  // Aim errors: spraying wants the nozzle on the fire, pushing wants the back to the drift error.
  const float sprayErr = dist > 0.01f ? std::fabs(wrapAngle(angleOf(toFire) - upAngle)) : kPi;
  const float sprayTol = std::clamp(std::atan2(0.45f, std::max(dist, 0.5f)), 0.05f, 0.35f);
  const float thrustErr = errLen > 0.01f ? std::fabs(wrapAngle(angleOf(-err) - upAngle)) : kPi;

  if (getenv("NGR_DEBUG") && atoi(getenv("NGR_DEBUG")) > 0 && Time::frameCount() % atoi(getenv("NGR_DEBUG")) == 0) {
    char b[400];
    snprintf(b, sizeof b, "f%ld t=%.1f pos=(%.1f,%.1f) v=(%.2f,%.2f) up=%.0f spin=%.2f tgt=%s d=%.1f reach=%d sight=%d wp=(%.1f,%.1f) want=(%.1f,%.1f) hold=%d life=%.0f/%.0f",
      (long)Time::frameCount(), Time::time(), pos.x, pos.y, vel.x, vel.y, glm::degrees(angleOf(up)), spin, target->gameObject()->name.c_str(), dist, m_inReach, sight,
      m_waypoint.x, m_waypoint.y, want.x, want.y, (int)m_hold, target->life, man.life);
    Log::info(b);
  }
  if (m_down) {
    ++m_holdFrames;
    bool keep = false;
    if (m_hold == Hold::Spray) {
      keep = target->life > 0 && sprayErr < sprayTol * 1.6f && dist < SPRAY_RANGE + 0.6f && sight;
    } else if (m_hold == Hold::Thrust) {
      keep = errLen > 0.35f && thrustErr < 0.35f && m_holdFrames < 90;
    }
    if (!keep) release();
    return;
  }
  if (m_inReach && sprayErr < sprayTol) {
    press();
    m_hold = Hold::Spray;
  } else if (errLen > 0.6f && thrustErr < 0.12f) {
    press();
    m_hold = Hold::Thrust;
  }
}

void NoGravityDemoPlayer::buildGrid() {
  m_grid = Grid();
  SceneObject* canvas = SceneObject::find("Canvas");
  NoGravityRaceMain* main = canvas ? canvas->getComponent<NoGravityRaceMain>() : nullptr;
  SceneObject* world = main ? main->world.get() : nullptr;
  if (!world) return;
  glm::vec3 mn(1e9f), mx(-1e9f);
  bool any = false;
  for (Collider* c : world->getComponentsInChildren<Collider>()) {
    if (c->gameObject()->layer != Layers::nameToLayer("wall")) continue;
    glm::vec3 a, b;
    if (!c->bounds(a, b)) continue;
    mn = glm::min(mn, a);
    mx = glm::max(mx, b);
    any = true;
  }
  if (!any) return;
  m_grid.origin = glm::vec2(mn.x, mn.y);
  m_grid.w = std::max(1, static_cast<int>(std::ceil((mx.x - mn.x) / CELL)));
  m_grid.h = std::max(1, static_cast<int>(std::ceil((mx.y - mn.y) / CELL)));
  m_grid.wall.assign(static_cast<size_t>(m_grid.w * m_grid.h), 0);
  const glm::vec3 half(CELL * 0.5f + kBodyClearance, CELL * 0.5f + kBodyClearance, 0.5f);
  for (int y = 0; y < m_grid.h; ++y)
    for (int x = 0; x < m_grid.w; ++x) {
      glm::vec3 c(m_grid.origin.x + (x + 0.5f) * CELL, m_grid.origin.y + (y + 0.5f) * CELL, 0);
      if (!Physics::overlapBox(c, half, glm::quat(1, 0, 0, 0), wallMask(), QueryTriggerInteraction::Ignore).empty())
        m_grid.wall[static_cast<size_t>(y * m_grid.w + x)] = 1;
    }
}

bool NoGravityDemoPlayer::clearLine(const glm::vec2& a, const glm::vec2& b, float radius) const {
  glm::vec2 d = b - a;
  float l = glm::length(d);
  if (l < 1e-3f) return true;
  RaycastHit hit;
  return !Physics::sphereCast(glm::vec3(a, 0), radius, glm::vec3(d / l, 0), hit, l, wallMask(),
                              QueryTriggerInteraction::Ignore);
}

glm::vec2 NoGravityDemoPlayer::waypointTo(const FireElement& fire, const glm::vec2& from, float& pathLength) {
  const glm::vec2 goal = firePoint(fire);
  pathLength = glm::length(goal - from);
  if (!m_grid.valid()) return goal;
  const int W = m_grid.w, H = m_grid.h;
  auto cellOf = [&](const glm::vec2& p) {
    int x = std::clamp(static_cast<int>((p.x - m_grid.origin.x) / CELL), 0, W - 1);
    int y = std::clamp(static_cast<int>((p.y - m_grid.origin.y) / CELL), 0, H - 1);
    return y * W + x;
  };
  auto centre = [&](int i) {
    return glm::vec2(m_grid.origin.x + (i % W + 0.5f) * CELL, m_grid.origin.y + (i / W + 0.5f) * CELL);
  };
  // Flames of every burning fire are off limits; cells in reach of the target with a clear view end the search.
  std::vector<glm::vec2> hot;
  SceneObject* canvas = SceneObject::find("Canvas");
  if (NoGravityRaceMain* main = canvas ? canvas->getComponent<NoGravityRaceMain>() : nullptr)
    for (auto& f : main->_fireElements)
      if (f && f->life > 0) hot.push_back(firePoint(*f));

  const int start = cellOf(from);
  std::vector<int> prev(static_cast<size_t>(W * H), -2);
  std::deque<int> open{start};
  prev[static_cast<size_t>(start)] = -1;
  int found = -1;
  while (!open.empty()) {
    int i = open.front();
    open.pop_front();
    glm::vec2 c = centre(i);
    float dg = glm::length(goal - c);
    if (dg < SPRAY_RANGE - 0.9f && dg > SAFE_DISTANCE + 0.3f &&
        !Physics::linecast(glm::vec3(c, 0), glm::vec3(goal, 0), wallMask(), QueryTriggerInteraction::Ignore)) {
      found = i;
      break;
    }
    const int x = i % W, y = i / W;
    const int nx[4] = {x + 1, x - 1, x, x};
    const int ny[4] = {y, y, y + 1, y - 1};
    for (int k = 0; k < 4; ++k) {
      if (nx[k] < 0 || ny[k] < 0 || nx[k] >= W || ny[k] >= H) continue;
      int j = ny[k] * W + nx[k];
      if (prev[static_cast<size_t>(j)] != -2 || m_grid.wall[static_cast<size_t>(j)]) continue;
      glm::vec2 cj = centre(j);
      bool tooHot = false;
      for (const glm::vec2& h : hot)
        if (glm::length(cj - h) < SAFE_DISTANCE) tooHot = true;
      if (tooHot) continue;
      prev[static_cast<size_t>(j)] = i;
      open.push_back(j);
    }
  }
  if (found < 0) {
    pathLength = 1e6f;
    return goal;
  }
  // Walk back; the waypoint is the farthest path cell in plain view.
  std::vector<int> path;
  for (int i = found; i >= 0; i = prev[static_cast<size_t>(i)]) path.push_back(i);
  pathLength = static_cast<float>(path.size()) * CELL;
  glm::vec2 wp = centre(path.front());
  for (int i : path) {  // from the goal end towards the start
    if (clearLine(from, centre(i), 1.4f)) {
      wp = centre(i);
      break;
    }
  }
  return wp;
}
