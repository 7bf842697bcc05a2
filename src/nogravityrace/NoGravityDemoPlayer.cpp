#include "nogravityrace/NoGravityDemoPlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <utility>

#include "core/DemoMode.h"
#include "nogravityrace/AstronautMan.h"
#include "nogravityrace/FireElement.h"
#include "nogravityrace/NoGravityRaceMain.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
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
  SceneObject* canvas = DemoMode::canvas(m_canvas);
  NoGravityRaceMain* main = canvas ? canvas->getComponent<NoGravityRaceMain>() : nullptr;
  if (!main) return;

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
    replan(burning, pos);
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

  if (m_down) {
    ++m_holdFrames;
    bool keep = false;
    if (m_hold == Hold::Unjam) {
      keep = m_holdFrames < 6;
    } else if (m_hold == Hold::Spray) {
      // Spray spreads: keep on while the fire's flames are still in the cone.
      const float holdTol = std::atan2(0.9f, std::max(dist, 0.5f));
      keep = target->life > 0 && sprayErr < holdTol && dist < SPRAY_RANGE + 0.6f && sight;
    } else if (m_hold == Hold::Thrust) {
      // Let go when the push gets nowhere (pressed against a wall).
      const bool stuck = m_holdFrames > 25 && glm::length(vel) < 0.2f;
      keep = errLen > 0.35f && thrustErr < 0.35f && m_holdFrames < 90 && !stuck;
    }
    if (!keep) release();
    return;
  }
  // Wedged against a wall it cannot turn: a short tap restarts the turn the
  // other way (a release with no spin turns in the positive sense).
  const float turned = std::fabs(wrapAngle(angleOf(up) - m_lastUpAngle));
  m_lastUpAngle = angleOf(up);
  m_stillFrames = turned < 0.002f ? m_stillFrames + 1 : 0;
  if (m_stillFrames > 20) {
    m_stillFrames = 0;
    press();
    m_hold = Hold::Unjam;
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
  Physics::syncTransforms();  // the level may have been built this frame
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
  // A broken course (a wall of absurd size) must not cost the planner its
  // memory or its time: beyond any real course it plays without a plan.
  const glm::vec3 span = mx - mn;
  if (!(span.x <= kMaxPlanSpan && span.y <= kMaxPlanSpan)) {
    Log::warning("NoGravityDemoPlayer: the course's walls span " + std::to_string(span.x) + " x " +
                 std::to_string(span.y) + " units; playing without a route plan");
    return;
  }
  m_grid.origin = glm::vec2(mn.x, mn.y);
  m_grid.w = std::max(1, static_cast<int>(std::ceil((mx.x - mn.x) / CELL)));
  m_grid.h = std::max(1, static_cast<int>(std::ceil((mx.y - mn.y) / CELL)));
  m_grid.wall.assign(static_cast<size_t>(m_grid.w * m_grid.h), 0);
  m_grid.solid.assign(static_cast<size_t>(m_grid.w * m_grid.h), 0);
  const glm::vec3 roomy(CELL * 0.5f + kBodyClearance, CELL * 0.5f + kBodyClearance, 0.5f);
  const glm::vec3 tight(CELL * 0.5f + 0.2f, CELL * 0.5f + 0.2f, 0.5f);
  for (int y = 0; y < m_grid.h; ++y)
    for (int x = 0; x < m_grid.w; ++x) {
      glm::vec3 c(m_grid.origin.x + (x + 0.5f) * CELL, m_grid.origin.y + (y + 0.5f) * CELL, 0);
      const size_t i = static_cast<size_t>(y * m_grid.w + x);
      auto hits = [&](const glm::vec3& half) {
        return !Physics::overlapBox(c, half, glm::quat(1, 0, 0, 0), wallMask(), QueryTriggerInteraction::Ignore).empty();
      };
      if (hits(roomy)) m_grid.wall[i] = 1;
      if (m_grid.wall[i] && hits(tight)) m_grid.solid[i] = 1;
    }
}

bool NoGravityDemoPlayer::clearLine(const glm::vec2& a, const glm::vec2& b, float radius) const {
  glm::vec2 d = b - a;
  float l = glm::length(d);
  if (l < 1e-3f) return true;
  // Three rays, the middle one and one each side at `radius`: a swept
  // sphere would miss walls it already touches at the start.
  const glm::vec2 side = glm::vec2(-d.y, d.x) / l * radius;
  for (float k : {0.0f, 1.0f, -1.0f})
    if (Physics::linecast(glm::vec3(a + side * k, 0), glm::vec3(b + side * k, 0), wallMask(),
                          QueryTriggerInteraction::Ignore))
      return false;
  return true;
}

void NoGravityDemoPlayer::replan(const std::vector<FireElement*>& burning, const glm::vec2& from) {
  FireElement* current = m_target.get();
  m_target = nullptr;
  m_waypoint = from;
  if (!m_grid.valid()) {
    // No walls to plan round: head for the nearest fire.
    float best = std::numeric_limits<float>::max();
    for (FireElement* f : burning) {
      float d = glm::length(firePoint(*f) - from);
      if (d < best) best = d, m_target = f, m_waypoint = firePoint(*f);
    }
    return;
  }
  const int W = m_grid.w, H = m_grid.h;
  auto cellX = [&](float x) { return std::clamp(static_cast<int>((x - m_grid.origin.x) / CELL), 0, W - 1); };
  auto cellY = [&](float y) { return std::clamp(static_cast<int>((y - m_grid.origin.y) / CELL), 0, H - 1); };
  auto centre = [&](int i) {
    return glm::vec2(m_grid.origin.x + (i % W + 0.5f) * CELL, m_grid.origin.y + (i / W + 0.5f) * CELL);
  };
  // Near the flames of a burning fire is where the astronaut gets burnt.
  std::vector<uint8_t> hot(m_grid.wall.size(), 0);
  for (FireElement* f : burning) {
    const glm::vec2 c = firePoint(*f);
    for (int y = cellY(c.y - SAFE_DISTANCE); y <= cellY(c.y + SAFE_DISTANCE); ++y)
      for (int x = cellX(c.x - SAFE_DISTANCE); x <= cellX(c.x + SAFE_DISTANCE); ++x)
        if (glm::length(centre(y * W + x) - c) < SAFE_DISTANCE) hot[static_cast<size_t>(y * W + x)] = 1;
  }
  // One cheapest-way search from the astronaut serves every fire. Walls are
  // impassable; their margins and the flames only cost more, so a figure that
  // is already too close still finds its way out.
  std::vector<int> cost(static_cast<size_t>(W * H), 1);
  for (size_t i = 0; i < cost.size(); ++i) {
    if (m_grid.solid[i]) cost[i] = -1;
    else if (m_grid.wall[i] || hot[i]) cost[i] = 8;
  }
  const int start = cellY(from.y) * W + cellX(from.x);
  std::vector<int> prev(static_cast<size_t>(W * H), -2), dist(static_cast<size_t>(W * H), -1);
  using Item = std::pair<int, int>;  // (cost so far, cell)
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
  open.push({0, start});
  dist[static_cast<size_t>(start)] = 0;
  prev[static_cast<size_t>(start)] = -1;
  while (!open.empty()) {
    auto [d, i] = open.top();
    open.pop();
    if (d != dist[static_cast<size_t>(i)]) continue;
    const int x = i % W, y = i / W;
    const int nx[4] = {x + 1, x - 1, x, x};
    const int ny[4] = {y, y, y + 1, y - 1};
    for (int k = 0; k < 4; ++k) {
      if (nx[k] < 0 || ny[k] < 0 || nx[k] >= W || ny[k] >= H) continue;
      const size_t j = static_cast<size_t>(ny[k] * W + nx[k]);
      if (cost[j] < 0) continue;
      const int nd = d + cost[j];
      if (dist[j] >= 0 && dist[j] <= nd) continue;
      dist[j] = nd;
      prev[j] = i;
      open.push({nd, static_cast<int>(j)});
    }
  }
  // For each fire, the cheapest reached cell in spray reach with a clear view of it.
  const float inner = SAFE_DISTANCE + 0.3f, outer = SPRAY_RANGE - 0.9f;
  int bestGoal = -1;
  float bestLen = std::numeric_limits<float>::max();
  for (FireElement* f : burning) {
    const glm::vec2 c = firePoint(*f);
    int goal = -1;
    for (int y = cellY(c.y - outer); y <= cellY(c.y + outer); ++y)
      for (int x = cellX(c.x - outer); x <= cellX(c.x + outer); ++x) {
        const int i = y * W + x;
        const int st = dist[static_cast<size_t>(i)];
        if (st < 0 || (goal >= 0 && st >= dist[static_cast<size_t>(goal)])) continue;
        const float dd = glm::length(centre(i) - c);
        if (dd < inner || dd > outer) continue;
        if (Physics::linecast(glm::vec3(centre(i), 0), glm::vec3(c, 0), wallMask(), QueryTriggerInteraction::Ignore))
          continue;
        goal = i;
      }
    if (goal < 0) continue;
    // Stay with the current target unless another is clearly nearer.
    float len = static_cast<float>(dist[static_cast<size_t>(goal)]) * CELL - (f == current ? 2.0f : 0.0f);
    if (len < bestLen) bestLen = len, bestGoal = goal, m_target = f;
  }
  if (bestGoal < 0) {
    // Nothing reachable on the grid (walled off): the nearest fire, straight on.
    float best = std::numeric_limits<float>::max();
    for (FireElement* f : burning) {
      float d = glm::length(firePoint(*f) - from);
      if (d < best) best = d, m_target = f, m_waypoint = firePoint(*f);
    }
    return;
  }
  // Walk back from the goal; the waypoint is the farthest path cell in plain
  // view, else the next cell of the path.
  std::vector<int> path;
  for (int i = bestGoal; i >= 0; i = prev[static_cast<size_t>(i)]) path.push_back(i);
  m_waypoint = centre(path[path.size() >= 2 ? path.size() - 2 : 0]);
  for (int i : path)
    if (clearLine(from, centre(i), 1.2f)) {
      m_waypoint = centre(i);
      break;
    }
}
