#include "balloongun/BalloonGunDemoPlayer.h"

#include <limits>
#include <vector>

#include "balloongun/BallBullet.h"
#include "balloongun/Balloon.h"
#include "balloongun/BalloonGun.h"
#include "balloongun/CageSensor.h"
#include "balloongun/Killer.h"
#include "balloongun/Me.h"
#include "core/DemoMode.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Layers.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UI.h"

REGISTER_COMPONENT(BalloonGunDemoPlayer) {
  t.field("thinkTime", &BalloonGunDemoPlayer::thinkTime);
  t.field("holdTime", &BalloonGunDemoPlayer::holdTime);
  t.field("shotPause", &BalloonGunDemoPlayer::shotPause);
  t.field("arrowPause", &BalloonGunDemoPlayer::arrowPause);
}

namespace {
// Flight speed of a shot as seen on screen (the bullet's own step doubles its launch speed).
constexpr float kApparentSpeedFactor = 2.0f;
// Body parts tried in turn until one is in plain sight.
const char* const kAimParts[] = {"puppet/torso", "puppet/pelvis", "puppet/head", "puppet/leg_l", "puppet/leg_r"};

// The enemy a balloon carries: the body its bullet is jointed to.
Killer* riderOf(Balloon* b) {
  SceneObject* hand = b->_personHand.get();
  ConfigurableJoint* j = hand ? hand->getComponent<ConfigurableJoint>() : nullptr;
  Rigidbody* body = j ? j->connectedBody.get() : nullptr;
  return body ? body->gameObject()->getComponentInParent<Killer>() : nullptr;
}

bool onScreen(const glm::vec2& p) {
  return p.x > 4 && p.y > 4 && p.x < static_cast<float>(Screen::width()) - 4 &&
         p.y < static_cast<float>(Screen::height()) - 4;
}
}  // namespace

void BalloonGunDemoPlayer::awake() {
  if (!DemoMode::enabled()) setEnabled(false);
}

void BalloonGunDemoPlayer::press(const glm::vec2& p) {
  Input::queueDown(p);
  m_point = p;
  m_step = Step::Holding;
  m_held = 0;
}

void BalloonGunDemoPlayer::release() {
  Input::queueUp(m_point);
  m_step = Step::Idle;
  ++shots;
}

bool BalloonGunDemoPlayer::aimAtPoint(const glm::vec3& world, glm::vec2& screen) const {
  Camera* cam = Camera::main();
  if (!cam) return false;
  glm::vec3 s = cam->worldToScreenPoint(world);
  if (s.z <= 0) return false;
  screen = glm::vec2(s);
  return onScreen(screen) && !UI::raycast(screen);
}

bool BalloonGunDemoPlayer::aimAt(Killer* k, glm::vec2& screen) const {
  Camera* cam = Camera::main();
  if (!cam || !k) return false;
  uint32_t mask = Layers::getMask({"ground", "enemy", "debris", "dots"});
  // Lead a walking enemy by the shot's flight time.
  glm::vec3 lead(0.0f);
  if (SceneObject* h = k->head.get()) {
    auto it = m_lastPos.find(k->instanceId());
    float dt = Time::deltaTime();
    if (it != m_lastPos.end() && dt > 0) {
      glm::vec3 v = (h->transform().position() - it->second) / dt;
      if (glm::length(v) < 3.0f) {
        float dist = glm::distance(cam->transform().position(), h->transform().position());
        lead = v * (dist / (6.5f * kApparentSpeedFactor));
      }
    }
  }
  for (const char* part : kAimParts) {
    SceneObject* o = k->gameObject()->findChild(part);
    if (!o) continue;
    glm::vec3 p = o->transform().position() + lead;
    if (!aimAtPoint(p, screen)) continue;
    Ray r = cam->screenPointToRay(screen);
    RaycastHit hit;
    if (Physics::raycast(r.origin, r.direction, hit, 1000.0f, mask) && hit.gameObject() &&
        hit.gameObject()->getComponentInParent<Killer>() == k)
      return true;
  }
  return false;
}

void BalloonGunDemoPlayer::update() {
  BalloonGun* gun = getComponent<BalloonGun>();
  if (!gun) return;
  if (gun->_mode != m_lastMode) {
    m_lastMode = gun->_mode;
    m_wait = thinkTime;
    if (m_step == Step::Holding) release();
  }
  if (gun->_mode == BalloonGun::MODE_START) {
    playMenu(gun);
  } else if (gun->_mode == BalloonGun::MODE_PLAYING) {
    if (gun->isLastStage())
      playBonus(gun);
    else
      playStage(gun);
  } else if (m_step == Step::Holding) {
    release();
  }
  if (!gun->isLastStage())
    for (Killer* k : gun->killers())
      if (SceneObject* h = k->head.get()) m_lastPos[k->instanceId()] = h->transform().position();
}

void BalloonGunDemoPlayer::playMenu(BalloonGun* gun) {
  if (m_wait > 0) {
    m_wait -= Time::deltaTime();
    return;
  }
  SceneObject* play = gun->gameObject()->findChild("main/bottom/btn_play");
  auto p = UI::screenPointOf(play);
  if (!p) return;
  Input::queueDown(*p);
  Input::queueUp(*p);
  m_wait = thinkTime * 2;  // tap again later if the first tap was missed
}

void BalloonGunDemoPlayer::playStage(BalloonGun* gun) {
  float now = static_cast<float>(Time::time());
  if (m_step == Step::Holding) {
    m_held += Time::deltaTime();
    Killer* k = m_target.get();
    glm::vec2 p;
    if (k && (++m_frame % 4 == 0) && aimAt(k, p)) {
      m_point = p;
      Input::queueMove(p);
    }
    if (m_held >= m_holdFor || !k || k->isFlyAway()) {
      if (k) m_shotAt[k->instanceId()] = now;
      release();
      m_wait = shotPause;
    }
    return;
  }
  if (m_wait > 0) {
    m_wait -= Time::deltaTime();
    return;
  }
  // The nearest enemy that is still on its feet and not just shot at.
  Me* me = gun->me.get();
  if (!me) return;
  glm::vec3 mp = me->transform().position();
  Killer* best = nullptr;
  float bestD = std::numeric_limits<float>::max();
  glm::vec2 bestP;
  for (Killer* k : gun->killers()) {
    if (k->isFlyAway()) continue;
    auto it = m_shotAt.find(k->instanceId());
    if (it != m_shotAt.end() && now - it->second < 3.0f) continue;
    SceneObject* h = k->head.get();
    if (!h) continue;
    glm::vec2 p;
    if (!aimAt(k, p)) continue;
    float d = glm::distance(h->transform().position(), mp);
    if (d < bestD) {
      bestD = d;
      best = k;
      bestP = p;
    }
  }
  if (!best) return;
  m_target = Ref<Killer>(best);
  // A bigger enemy gets a bigger balloon.
  float scale = best->transform().lossyScale().y;
  m_holdFor = scale > 1.2f ? holdTime * 1.6f : holdTime;
  press(bestP);
}

void BalloonGunDemoPlayer::playBonus(BalloonGun* gun) {
  if (m_step == Step::Holding) {
    // Arrows do not inflate: let go on the next frame.
    release();
    m_wait = arrowPause;
    return;
  }
  if (m_wait > 0) {
    m_wait -= Time::deltaTime();
    return;
  }
  CageSensor* cage = gun->cage.get();
  Camera* cam = Camera::main();
  if (!cage || !cam) return;
  // Two looks a frame apart give each balloon's drift, to lead it.
  std::vector<Balloon*> all;
  for (SceneObject* r : Engine::instance().roots())
    for (Balloon* b : r->getComponentsInChildren<Balloon>(false)) all.push_back(b);
  if (!m_sampled) {
    m_lastPos.clear();
    for (Balloon* b : all)
      if (SceneObject* ball = b->gameObject()->findChild("balloon")) m_lastPos[b->instanceId()] = ball->transform().position();
    m_sampled = true;
    return;
  }
  m_sampled = false;
  glm::vec3 c = cage->transform().position();
  // Balloons carrying an enemy over the cage first, then any balloon in reach.
  SceneObject* pick = nullptr;
  glm::vec2 pickP;
  float bestScore = std::numeric_limits<float>::max();
  {
    for (Balloon* b : all) {
      SceneObject* ball = b->gameObject()->findChild("balloon");
      if (!ball) continue;
      glm::vec3 p = ball->transform().position();
      float score;
      if (Killer* rider = riderOf(b)) {
        if (rider->isCatched) continue;
        // Only over the cage, so the enemy drops into it; lead it by the arrow's flight.
        if (p.z < c.z - 3.0f || p.z > c.z + 3.8f || std::abs(p.x - c.x) > 3.2f) continue;
        auto it = m_lastPos.find(b->instanceId());
        if (it != m_lastPos.end() && Time::deltaTime() > 0) {
          glm::vec3 v = (p - it->second) / Time::deltaTime();
          if (glm::length(v) < 6.0f) p += v * (glm::distance(cam->transform().position(), p) / (6.5f * kApparentSpeedFactor));
        }
        score = p.z;
      } else {
        if (b->_personHand && b->_personHand->getComponent<BallBullet>()) continue;  // on a bullet, not tied up here
        score = 1000.0f + glm::distance(p, cam->transform().position());
      }
      glm::vec2 sp;
      if (!aimAtPoint(p, sp)) continue;
      if (score < bestScore) {
        bestScore = score;
        pick = ball;
        pickP = sp;
      }
    }
  }
  if (!pick) return;
  m_balloon = Ref<SceneObject>(pick);
  press(pickP);
}
