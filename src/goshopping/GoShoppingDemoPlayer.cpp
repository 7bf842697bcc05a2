#include "goshopping/GoShoppingDemoPlayer.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/DemoMode.h"
#include "core/Lang.h"
#include "goshopping/GoShoppingMain.h"
#include "goshopping/House.h"
#include "goshopping/Projectile.h"
#include "goshopping/ShoppingBus.h"
#include "goshopping/WalkMan.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"

REGISTER_COMPONENT(GoShoppingDemoPlayer) {}

namespace {

// Where an arc from `from` with velocity `v` comes down to height `y` (or its lowest point).
glm::vec3 landing(const glm::vec3& from, const glm::vec3& v, float y) {
  const float g = Physics::gravity().y;
  // y = from.y + v.y t + g t² / 2, the later root.
  const float a = 0.5f * g, b = v.y, c = from.y - y;
  const float disc = b * b - 4 * a * c;
  const float t = disc >= 0 ? (-b - std::sqrt(disc)) / (2 * a) : -b / g;
  return from + v * t + glm::vec3(0, 0.5f * g * t * t, 0);
}
}  // namespace

float GoShoppingDemoPlayer::canvasScale() const {
  SceneObject* c = SceneObject::find("Canvas");
  return c ? c->transform().lossyScale().x : 0.5f;
}

bool GoShoppingDemoPlayer::tap(const char* path) {
  if (m_panelFrames < PANEL_READ_FRAMES || m_uiCooldown > 0) return false;
  auto p = Input::resolveTarget(path);
  if (!p) return false;
  Input::queueDown(*p);
  Input::queueUp(*p);
  m_uiCooldown = 20;
  return true;
}

bool GoShoppingDemoPlayer::buyUpgrade(GoShoppingMain& main) {
  SceneObject* bottom = main.gameObject()->findChild("normal/bottom");
  if (!bottom || !bottom->activeInHierarchy()) return false;
  auto label = [&](const char* name, const char* child) -> Text* {
    SceneObject* c = bottom->findChild(std::string(name) + "/" + child);
    return c ? c->getComponent<Text>() : nullptr;
  };
  // A bigger truck first (the long streets need it), then more crew, then speed.
  const char* order[3] = {"btn_upgrade_amount", "btn_upgrade_capacity", "btn_upgrade_speed"};
  if (Text* lv = label("btn_upgrade_capacity", "level"); lv && lv->text == Lang::text("common.upgrade_level", {{"level", int64_t{1}}})) std::swap(order[0], order[1]);
  for (const char* name : order) {
    // A white price is one the balance covers.
    Text* t = label(name, "coins");
    if (!t || t->color.g < 0.5f) continue;
    const std::string path = std::string("Canvas/normal/bottom/") + name;
    return tap(path.c_str());
  }
  return false;
}

House* GoShoppingDemoPlayer::chooseHouse(GoShoppingMain& main, glm::vec3& aim) const {
  ShoppingBus* bus = main._bus.get();
  if (!bus) return nullptr;
  const glm::vec3 from = bus->transform().position();
  // The parts still standing, nearest to the truck first: a volley thrown
  // into a wall knocks more loose than one that lands on a roof.
  struct Part {
    float d;
    glm::vec3 p;
    House* h;
  };
  std::vector<Part> parts;
  for (const Ref<House>& r : main._houses) {
    House* h = r.get();
    SceneObject* m = h ? h->_main.get() : nullptr;
    if (!m) continue;
    for (SceneObject* c : m->children()) {
      Rigidbody* rb = c->getComponent<Rigidbody>();
      // Walls, not the thin windows: they are what a volley can break into.
      if (!rb || !rb->isKinematic || c->transform().lossyScale().y < 1.0f) continue;
      const glm::vec3 p = c->transform().position();
      parts.push_back({glm::length(glm::vec2(p.x - from.x, p.z - from.z)) + p.y * 2.0f, p, h});
    }
  }
  if (parts.empty()) return nullptr;
  std::sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) { return a.d < b.d; });
  // Take turns among the nearest few, so the volleys spread over the street.
  const size_t pick = 0;
  // The face towards the truck, a little above the middle.
  glm::vec3 p = parts[pick].p;
  glm::vec2 toTruck(from.x - p.x, from.z - p.z);
  if (glm::length(toTruck) > 1e-3f) toTruck = glm::normalize(toTruck) * 0.9f;
  aim = glm::vec3(p.x + toTruck.x, p.y + 0.3f, p.z + toTruck.y);
  return parts[pick].h;
}

glm::vec2 GoShoppingDemoPlayer::planDrag(const Projectile& launcher, const glm::vec3& aim) const {
  const Transform& t = launcher.transform();
  const glm::vec3 from = t.position();
  // Sideways: one degree per 6 canvas units, measured from where the launcher points now.
  const glm::vec3 fwd = t.forward();
  const glm::vec3 to = aim - from;
  const float want = std::atan2(to.x, to.z), have = std::atan2(fwd.x, fwd.z);
  float turn = (want - have) * 57.29578f;
  while (turn > 180) turn -= 360;
  while (turn < -180) turn += 360;
  const float dx = turn * 6.0f;
  // Up and down: the speed along the launch direction whose arc comes down at the house.
  const Transform* parent = t.parent();
  const glm::quat yaw = (parent ? parent->rotation() : glm::quat(1, 0, 0, 0)) *
                        Transform::eulerToQuat(launcher._eulerAnglues + glm::vec3(0, turn, 0));
  const float dist = glm::length(glm::vec2(to.x, to.z));
  float bestDy = 0, bestErr = std::numeric_limits<float>::max();
  for (float dy = -900; dy <= 900; dy += 6) {
    glm::vec3 v = launcher._currentVelocity + launcher.cannoDirection * dy * 0.05f / 3.0f;
    const float m = glm::length(v);
    if (m > launcher.maxSpeed) v *= launcher.maxSpeed / m;
    else if (m < launcher.minSpeed && m > 0) v *= launcher.minSpeed / m;
    const glm::vec3 land = landing(from, yaw * v, aim.y);
    const float err = std::abs(glm::length(glm::vec2(land.x - from.x, land.z - from.z)) - dist);
    if (err < bestErr - 1e-3f) bestErr = err, bestDy = dy;
  }
  return {dx, bestDy};
}

void GoShoppingDemoPlayer::update() {
  if (!DemoMode::enabled()) return;
  if (m_uiCooldown > 0) --m_uiCooldown;
  SceneObject* canvas = DemoMode::canvas(m_canvas);
  GoShoppingMain* main = canvas ? canvas->getComponent<GoShoppingMain>() : nullptr;
  if (!main) return;
  if (main->_mode != m_lastMode) {
    m_panelFrames = 0;
    m_lastMode = main->_mode;
  }
  ++m_panelFrames;
  switch (main->_mode) {
    case GoShoppingMain::MODE_SUCCESS_SCREEN:
      tap("Canvas/success/btn_next");
      return;
    case GoShoppingMain::MODE_FAILED_SCREEN:
      tap("Canvas/failed/btn_restart");
      return;
    case GoShoppingMain::MODE_READY:
      if (m_phase == Phase::Idle && buyUpgrade(*main)) return;
      if (m_phase != Phase::Idle) m_phase = Phase::Idle;
      if (m_panelFrames < PANEL_READ_FRAMES || m_uiCooldown > 0) return;
      play(*main);
      return;
    case GoShoppingMain::MODE_PLAYING:
      play(*main);
      return;
    default:
      if (m_phase == Phase::Dragging || m_phase == Phase::Holding) {
        Input::queueUp(m_pressAt + m_drag * canvasScale());
        m_phase = Phase::Idle;
      }
      m_volleys = 0;
      return;
  }
}

void GoShoppingDemoPlayer::play(GoShoppingMain& main) {
  ShoppingBus* bus = main._bus.get();
  Projectile* launcher = bus ? bus->projectile.get() : nullptr;
  if (!bus || !launcher) return;
  ++m_frames;
  // Crew waiting on the truck, as the figures by the road show.
  int waiting = 0;
  if (SceneObject* crew = bus->_workerSampleParent.get())
    for (SceneObject* c : crew->children())
      if (c->activeSelf()) ++waiting;
  const int out = bus->maxWorkerAmount - waiting;
  // Never send the whole crew: a press holds the rest of a volley back.
  const int keepBack = 2;
  switch (m_phase) {
    case Phase::Idle:
    case Phase::Holding: {
      const bool first = m_volleys == 0;
      // The last of the crew goes too once nothing else moves.
      const bool ready = first || (waiting > keepBack && m_frames > 20) || (waiting > 0 && m_frames > 60 * 3);
      if (!ready) return;
      glm::vec3 aim;
      House* h = chooseHouse(main, aim);
      if (!h && (WalkMan::s_count <= 0 || !first)) {
        if (WalkMan::s_count <= 0) return;
        // Nothing stands any more: send a few for what lies about.
        aim = bus->transform().position() + bus->transform().forward() * 14.0f;
      }
      if (m_phase == Phase::Idle) {
        m_pressAt = glm::vec2(Screen::width() * 0.5f, Screen::height() * 0.42f);
        Input::queueDown(m_pressAt);
      }
      m_drag = planDrag(*launcher, aim);
      m_phase = Phase::Dragging;
      m_frames = 0;
      return;
    }
    case Phase::Dragging: {
      const float k = std::min(1.0f, static_cast<float>(m_frames) / DRAG_FRAMES);
      const glm::vec2 p = m_pressAt + m_drag * canvasScale() * k;
      if (m_frames <= DRAG_FRAMES) {
        Input::queueMove(p);
        return;
      }
      Input::queueUp(p);
      ++m_volleys;
      m_outAtRelease = out;
      m_phase = Phase::Watching;
      m_frames = 0;
      return;
    }
    case Phase::Watching:
      // Press again (and hold) once enough are out: that stops the volley.
      // A few at a time: each small volley breaks into another wall.
      if ((out >= bus->maxWorkerAmount - keepBack || out >= m_outAtRelease + VOLLEY) && waiting > 0 && m_frames > 2) {
        m_pressAt = glm::vec2(Screen::width() * 0.5f, Screen::height() * 0.42f);
        Input::queueDown(m_pressAt);
        m_phase = Phase::Holding;
        m_frames = 0;
      } else if (m_frames > 60 * 6) {
        m_phase = Phase::Idle;
        m_frames = 0;
      }
      return;
  }
}
