#include "balloongun/BalloonGunDemoPlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "balloongun/BallBullet.h"
#include "shared/Balloon.h"
#include "balloongun/BalloonGun.h"
#include "balloongun/Bow.h"
#include "balloongun/CageSensor.h"
#include "balloongun/Killer.h"
#include "balloongun/Me.h"
#include "core/GlobalData.h"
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
// With nothing to shoot at, look again after this long.
constexpr float kLookAgain = 0.1f;
// An arrow needs about this long to reach a balloon over the cage: aim at it again only after.
constexpr float kReaimAfter = 1.3f;
// Rays the bonus aim may cast per look.
constexpr int kRayBudget = 14;
// Body parts tried in turn until one is in plain sight.
const char* const kAimParts[] = {"puppet/torso", "puppet/head", "puppet/leg_l", "puppet/leg_r"};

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
  if (!best) {
    m_wait = kLookAgain;
    return;
  }
  m_target = Ref<Killer>(best);
  // A bigger enemy gets a bigger balloon.
  float scale = best->transform().lossyScale().y;
  m_holdFor = scale > 1.2f ? holdTime * 1.6f : holdTime;
  press(bestP);
}

void BalloonGunDemoPlayer::playBonus(BalloonGun* gun) {
  float now = static_cast<float>(Time::time());
  // The catch drifts with the gate that holds it back: watch the gate.
  if (SceneObject* stage = gun->currentStage())
    if (SceneObject* gate = stage->findChild("global_collider")) {
      glm::vec3 g = gate->transform().position();
      float dt = Time::deltaTime();
      if (m_gateSeen && dt > 0) m_drift = (g - m_gatePos) / dt;
      m_gatePos = g;
      m_gateSeen = true;
    }
  if (m_step == Step::Holding) {
    // Arrows do not inflate: let go on the next frame.
    release();
    m_wait = arrowPause;
    m_arrowTime = now;
    m_arrowPending = true;
    return;
  }
  if (m_arrowPending) {
    // The arrow leaves on the release frame: the newest arrow in flight is ours.
    m_arrowPending = false;
    BallBullet* newest = nullptr;
    for (SceneObject* r : Engine::instance().roots())
      if (BallBullet* b = r->getComponent<BallBullet>())
        if (b->_arrowMode == 1 && !b->_hasConnected && (!newest || b->instanceId() > newest->instanceId())) newest = b;
    m_arrow = Ref<BallBullet>(newest);
  }
  if (m_wait > 0) {
    m_wait -= Time::deltaTime();
    return;
  }
  // Several arrows may be in the air, each at a balloon of its own.
  CageSensor* cage = gun->cage.get();
  Camera* cam = Camera::main();
  Me* me = gun->me.get();
  Bow* bow = me ? me->bow.get() : nullptr;
  // Arrows only once the bow has them (the figure has arrived).
  if (!cage || !cam || !bow || bow->_arrowMode != 1) return;
  glm::vec3 c = cage->transform().position();
  float endZ = gun->_endPoint ? gun->_endPoint->transform().position().z : c.z + 4.0f;
  glm::vec3 from = bow->emitter ? bow->emitter->transform().position() : bow->transform().position();
  // Balloons carrying an enemy over the cage first (nearest the end of the
  // cage first: they leave soonest); a loose one now and then.
  struct Candidate {
    float score;
    Balloon* balloon;
    SceneObject* ball;
  };
  std::vector<Candidate> list;
  for (SceneObject* r : Engine::instance().roots())
    for (Balloon* b : r->getComponentsInChildren<Balloon>(false)) {
      SceneObject* ball = b->gameObject()->findChild("balloon");
      if (!ball) continue;
      glm::vec3 p = ball->transform().position();
      auto aimed = m_aimedAt.find(b->instanceId());
      if (aimed != m_aimedAt.end() && now - aimed->second < kReaimAfter) continue;  // an arrow is on its way
      if (Killer* rider = riderOf(b)) {
        // Over the island before the end point: a popped enemy drops into the cage.
        if (rider->isCatched || p.z < c.z - 7.0f || p.z > endZ - 0.3f || std::abs(p.x - c.x) > 5.5f) continue;
        if (p.y > c.y + 10.5f) continue;  // still coming down under the lid
        list.push_back({-p.z, b, ball});
      } else {
        if (b->_personHand && b->_personHand->getComponent<BallBullet>()) continue;  // a stray shot's
        if (now - m_looseTime < 2.0f) continue;
        list.push_back({1000.0f + glm::distance(p, from), b, ball});
      }
    }
  std::sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
  Balloon* pick = nullptr;
  glm::vec2 pickP;
  int budget = kRayBudget;  // a person looks at a few, not at all of them
  // First straight at each, then around the most urgent ones.
  for (bool around : {false, true})
    for (const Candidate& cand : list) {
      if (pick || budget <= 0) break;
      if (aimAtBalloon(cand.balloon, cand.ball, from, pickP, budget, around)) pick = cand.balloon;
    }
  if (!pick) {
    m_wait = kLookAgain;
    return;
  }
  if (!riderOf(pick)) m_looseTime = now;
  m_aimedAt[pick->instanceId()] = now;
  press(pickP);
}

bool BalloonGunDemoPlayer::aimAtBalloon(Balloon* b, SceneObject* ball, const glm::vec3& from, glm::vec2& screen,
                                        int& budget, bool around) const {
  Camera* cam = Camera::main();
  if (!cam) return false;
  static const uint32_t mask = Layers::getMask({"ground", "enemy", "debris", "dots"});
  glm::vec3 centre = ball->transform().position();
  // A carried enemy's balloon drifts with the gate; a tied one stays put.
  glm::vec3 v = riderOf(b) ? m_drift : glm::vec3(0.0f);
  glm::vec3 s = ball->transform().lossyScale();
  float radius = 0.45f * std::min({s.x, s.y, s.z});
  int level = GlobalData::intByKey(GlobalData::KEY_SPEED_LEVEL, 0) + 1;
  float speed = ((1.0f - std::pow(0.9f, static_cast<float>(level))) * 15.0f + 5.0f) * kApparentSpeedFactor;
  // Try points on and around the balloon: a person learns to aim ahead of a drifting one.
  glm::vec3 right = cam->transform().right(), up = cam->transform().up();
  for (float k : {0.0f, 0.5f, 0.9f})
    for (int dir = 0; dir < (k == 0 ? 1 : 8); ++dir) {
      if ((k > 0) != around) continue;
      float a = dir * 3.14159265f / 4;
      glm::vec3 q = centre + (right * std::cos(a) + up * std::sin(a)) * (radius * k);
      if (!aimAtPoint(q, screen)) continue;
      if (--budget < 0) return false;
      Ray ray = cam->screenPointToRay(screen);
      RaycastHit hit;
      if (!Physics::raycast(ray.origin, ray.direction, hit, 1000.0f, mask)) continue;
      // Where does the arrow, flying at the hit point, pass the drifting balloon?
      glm::vec3 d = hit.point - from;
      if (glm::length(d) < 0.5f) continue;
      glm::vec3 u = glm::normalize(d) * speed;
      glm::vec3 rel = from - centre, relV = u - v;
      float t = std::max(0.0f, -glm::dot(rel, relV) / glm::dot(relV, relV));
      if (glm::length(rel + relV * t) < radius * 0.8f) return true;
    }
  return false;
}
