#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/PhysicsWorldBullet.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Layers.h"
#include "platform/scene/Resources.h"

using namespace physics_detail;

// ---------------------------------------------------------------------------
// Reports

namespace {

uint8_t callbackOf(int type, bool trigger) {
  static constexpr uint8_t kBits[2][3] = {
      {Component::kCollisionEnter, Component::kCollisionStay, Component::kCollisionExit},
      {Component::kTriggerEnter, Component::kTriggerStay, Component::kTriggerExit}};
  return kBits[trigger ? 1 : 0][type];
}

bool objectMayHandle(const SceneObject* o, uint8_t callback) {
  for (const auto& c : o->components())
    if (c && c->mayHandle(callback)) return true;
  return false;
}

// A side's reports go to the collider's object and to its body's object.
bool sideMayHandle(const Collider* c, const Rigidbody* body, uint8_t callback) {
  if (!c) return false;
  if (objectMayHandle(c->gameObject(), callback)) return true;
  return body && body->gameObject() != c->gameObject() &&
         objectMayHandle(body->gameObject(), callback);
}

}  // namespace

const std::pair<PhysicsWorld::PairKey, PhysicsWorld::PairState>* PhysicsWorld::findPair(
    const PairKey& k) const {
  auto it = m_pairIndex.find(k.packed());
  return it == m_pairIndex.end() ? nullptr : &m_pairs[it->second];
}

void PhysicsWorld::setPairs(std::vector<std::pair<PairKey, PairState>> pairs) {
  m_pairs = std::move(pairs);
  m_pairIndex.clear();
  m_pairIndex.reserve(m_pairs.size() * 2);
  for (size_t i = 0; i < m_pairs.size(); ++i) m_pairIndex[m_pairs[i].first.packed()] = i;
}

bool PhysicsWorld::PairState::sameActors() const {
  return actA && actB && actA->order == orderA && actB->order == orderB;
}

void PhysicsWorld::collectReports(std::vector<Report>& out) {
  // The touching pairs persist in m_pairs: a pair seen again is stamped with
  // this step and keeps its slot, a resting one goes on untouched, so a
  // steady scene neither hashes a pair twice nor allocates; only pairs that
  // begin or end change the containers.
  const size_t kResting = SIZE_MAX;
  // Nothing awake now or at the last report step, no actor changed and no
  // layer: Bullet touched no manifold, every pair rests as it did. Skipped
  // as if no step had run, so the actors' last looks stay one step back.
  const bool steady =
      m_allAsleep && m_allAsleepBefore && m_epochs == m_epochsReported && !m_layersChanged;
  m_allAsleepBefore = m_allAsleep;
  m_epochsReported = m_epochs;
  if (steady) return;
  const int64_t step = ++m_reportStep;
  out.reserve(m_pairs.size() + 16);
  auto colliderAt = [](PhysicsActor* a, int i) -> Collider* {
    if (a->colliders.empty()) return nullptr;
    if (!a->compound) return a->colliders.front();
    return i >= 0 && i < static_cast<int>(a->colliders.size()) ? a->colliders[i] : nullptr;
  };
  auto velocityOf = [](Collider* c, bool before) {
    Rigidbody* rb = c->m_placedBody;
    PhysicsActor* a = rb ? rb->m_actor : nullptr;
    if (!a || !a->body()) return glm::vec3(0.0f);
    return gl(before ? a->preStepVelocity : a->body()->getLinearVelocity());
  };
  auto slotOf = [&](const PairKey& key) {
    auto it = m_pairIndex.find(key.packed());
    return it == m_pairIndex.end() ? SIZE_MAX : it->second;
  };
  // An actor asleep now and at the last report step, with its epoch
  // unchanged, has manifolds Bullet left alone since: their pairs are the
  // ones carried at the end without looking at them.
  auto quiet = [step](PhysicsActor* a, const btCollisionObject* o) {
    if (a->seenStep != step) {
      bool asleep = !o->isActive();
      if (asleep && a->seenAsleep && a->seenStep == step - 1 && a->seenEpoch == a->epoch)
        a->quietStep = step;
      a->seenStep = step;
      a->seenAsleep = asleep;
      a->seenEpoch = a->epoch;
    }
    return a->quietStep == step;
  };
  // A resting pair that was touching goes on as it was, without a report.
  auto stamp = [&](size_t i, PhysicsActor* a0, PhysicsActor* a1) {
    PairState& st = m_pairs[i].second;
    st.step = step;
    st.report = kResting;
    st.actA = a0;
    st.actB = a1;
    st.orderA = a0->order;
    st.orderB = a1->order;
  };
  auto rest = [&](const PairKey& key, PhysicsActor* a0, PhysicsActor* a1) {
    size_t i = slotOf(key);
    if (i == SIZE_MAX || m_pairs[i].second.step == step) return;
    stamp(i, a0, a1);
  };
  int n = m_bt->dispatcher.getNumManifolds();
  for (int m = 0; m < n; ++m) {
    btPersistentManifold* man = m_bt->dispatcher.getManifoldByIndexInternal(m);
    if (man->getNumContacts() == 0) continue;
    PhysicsActor* a0 = actorOf(man->getBody0());
    PhysicsActor* a1 = actorOf(man->getBody1());
    if (!a0 || !a1) continue;
    // Both sides looked at, so each actor's state is kept step by step.
    bool q0 = quiet(a0, man->getBody0());
    if (quiet(a1, man->getBody1()) && q0) continue;
    if (!pairAllowed(a0, a1, false)) continue;
    bool trigger =
        a0->kind == PhysicsActor::Kind::Trigger || a1->kind == PhysicsActor::Kind::Trigger;
    // Bullet leaves resting pairs alone while both sides sleep: they stay
    // touching, without a report each step (as engines do).
    bool asleep = !man->getBody0()->isActive() && !man->getBody1()->isActive();
    auto touchingAt = [&](const btManifoldPoint& pt) {
      return trigger ? pt.getDistance() < 0 : pt.getDistance() <= kContactOffset || pt.getAppliedImpulse() > 0;
    };
    if (asleep && !a0->compound && !a1->compound) {
      // One collider a side: one pair, whichever of its points touch.
      Collider* c0 = colliderAt(a0, 0);
      Collider* c1 = colliderAt(a1, 0);
      if (!c0 || !c1) continue;
      PairKey key = c1->instanceId() < c0->instanceId() ? PairKey{c1->instanceId(), c0->instanceId()}
                                                        : PairKey{c0->instanceId(), c1->instanceId()};
      size_t i = slotOf(key);
      if (i == SIZE_MAX || m_pairs[i].second.step == step || !collidersMayTouch(c0, c1)) continue;
      for (int p = 0; p < man->getNumContacts(); ++p)
        if (touchingAt(man->getContactPoint(p))) {
          stamp(i, a0, a1);
          break;
        }
      continue;
    }
    // A manifold's points mostly name one pair: its layer test and slot are
    // looked up once for a run of points on the same two colliders.
    Collider *seen0 = nullptr, *seen1 = nullptr;
    bool seenMay = false, slotKnown = false;
    size_t seenSlot = SIZE_MAX;
    for (int p = 0; p < man->getNumContacts(); ++p) {
      const btManifoldPoint& pt = man->getContactPoint(p);
      Collider* c0 = colliderAt(a0, pt.m_index0);
      Collider* c1 = colliderAt(a1, pt.m_index1);
      if (!c0 || !c1) continue;
      const bool same = c0 == seen0 && c1 == seen1;
      if (!same) {
        seen0 = c0;
        seen1 = c1;
        seenMay = collidersMayTouch(c0, c1);
        slotKnown = false;
      }
      if (!seenMay) continue;
      if (!touchingAt(pt)) continue;
      bool flip = c1->instanceId() < c0->instanceId();
      Collider* ca = flip ? c1 : c0;
      Collider* cb = flip ? c0 : c1;
      PairKey key{ca->instanceId(), cb->instanceId()};
      if (asleep) {
        rest(key, a0, a1);
        continue;
      }
      if (!slotKnown) {
        seenSlot = slotOf(key);
        slotKnown = true;
      }
      size_t i = seenSlot;
      if (i != SIZE_MAX && m_pairs[i].second.step == step && m_pairs[i].second.report == kResting) continue;
      if (i == SIZE_MAX || m_pairs[i].second.step != step) {
        const auto type = i != SIZE_MAX ? Report::Stay : Report::Enter;
        const uint8_t callback = callbackOf(type, trigger);
        Rigidbody* bodyA = ca->m_placedBody;
        Rigidbody* bodyB = cb->m_placedBody;
        // Nobody on either side takes this report: the pair is kept (so a
        // later listener sees it stay, and its end is reported) but nothing
        // is gathered for it.
        if (!sideMayHandle(ca, bodyA, callback) && !sideMayHandle(cb, bodyB, callback)) {
          if (i == SIZE_MAX) {
            i = m_pairs.size();
            PairState st;
            st.a = ca;
            st.b = cb;
            st.trigger = trigger;
            m_pairs.push_back({key, std::move(st)});
            m_pairIndex.emplace(key.packed(), i);
            seenSlot = i;
          }
          PairState& st = m_pairs[i].second;
          if (st.bodyA.get() != bodyA) st.bodyA = bodyA;
          if (st.bodyB.get() != bodyB) st.bodyB = bodyB;
          st.trigger = trigger;
          stamp(i, a0, a1);
          continue;
        }
        Report r;
        r.type = type;
        r.trigger = trigger;
        r.a = ca;
        r.b = cb;
        r.bodyA = bodyA;
        r.bodyB = bodyB;
        r.velA = velocityOf(ca, r.type == Report::Enter);
        r.velB = velocityOf(cb, r.type == Report::Enter);
        r.wantPoints = !trigger;
        if (i == SIZE_MAX) {
          i = m_pairs.size();
          m_pairs.push_back({key, PairState{}});
          m_pairIndex.emplace(key.packed(), i);
          seenSlot = i;
        }
        PairState& st = m_pairs[i].second;
        st.a = r.a;
        st.b = r.b;
        st.bodyA = r.bodyA;
        st.bodyB = r.bodyB;
        st.trigger = trigger;
        st.step = step;
        st.report = out.size();
        st.actA = a0;
        st.actB = a1;
        st.orderA = a0->order;
        st.orderB = a1->order;
        out.push_back(std::move(r));
      }
      if (trigger) continue;
      Report& r = out[m_pairs[i].second.report];
      if (!r.wantPoints) continue;
      // Bullet's normal points from body1 towards body0.
      glm::vec3 normal = gl(pt.m_normalWorldOnB);
      if (flip) normal = -normal;
      ContactPoint cp;
      cp.point = gl((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
      cp.normal = normal;
      cp.separation = pt.getDistance();
      cp.thisCollider = ca;
      cp.otherCollider = cb;
      r.points.push_back(cp);
      r.impulseOnA += normal * pt.getAppliedImpulse();
    }
  }
  // Pairs not seen this step have ended, but for those between two quiet
  // actors: their manifold is as it was, so they touch as they did.
  const bool layersChanged = m_layersChanged;
  m_layersChanged = false;
  bool ended = false;
  for (auto& [key, st] : m_pairs) {
    if (st.step == step) continue;
    if (st.sameActors() && st.actA->quietStep == step && st.actB->quietStep == step &&
        (!layersChanged || (st.a && st.b && collidersMayTouch(st.a.get(), st.b.get())))) {
      st.step = step;
      st.report = kResting;
      continue;
    }
    ended = true;
    Report r = exitReport(st);
    if (Collider* ca = st.a.get()) r.velA = velocityOf(ca, false);
    if (Collider* cb = st.b.get()) r.velB = velocityOf(cb, false);
    out.push_back(std::move(r));
  }
  if (ended) {
    std::erase_if(m_pairs, [step](const auto& kv) { return kv.second.step != step; });
    setPairs(std::move(m_pairs));
  }
}

PhysicsWorld::Report PhysicsWorld::exitReport(const PairState& st) {
  Report r;
  r.type = Report::Exit;
  r.trigger = st.trigger;
  r.a = st.a;
  r.b = st.b;
  r.bodyA = st.bodyA;
  r.bodyB = st.bodyB;
  return r;
}

void PhysicsWorld::endVanishedPairs(std::vector<Report>& out) {
  auto inWorld = [](const Ref<Collider>& r) {
    Collider* c = r.get();
    return c && c->m_actor && c->isActiveAndEnabled() && !isDestroyingUp(c->gameObject());
  };
  size_t firstGone = 0;
  while (firstGone < m_pairs.size() && inWorld(m_pairs[firstGone].second.a) && inWorld(m_pairs[firstGone].second.b))
    ++firstGone;
  if (firstGone == m_pairs.size()) return;
  std::vector<char> gone(m_pairs.size(), 0);
  for (size_t i = firstGone; i < m_pairs.size(); ++i)
    gone[i] = !inWorld(m_pairs[i].second.a) || !inWorld(m_pairs[i].second.b);
  std::vector<std::pair<PairKey, PairState>> kept;
  kept.reserve(m_pairs.size());
  for (size_t i = 0; i < m_pairs.size(); ++i) {
    const PairState& st = m_pairs[i].second;
    if (!gone[i]) {
      kept.push_back(std::move(m_pairs[i]));
      continue;
    }
    out.push_back(exitReport(st));
  }
  setPairs(std::move(kept));
}

void PhysicsWorld::lateFrame() {
  if (m_pairs.empty()) return;
  // A collider leaves the world through detachCollider or by a doom or a
  // reparent under a doomed object; with neither since the last look, every
  // pair is still whole.
  const uint64_t hierarchy = SceneObject::hierarchyChangeCount();
  if (!m_detachedSinceVanish && hierarchy == m_hierarchyVanishSeen) return;
  m_detachedSinceVanish = false;
  m_hierarchyVanishSeen = hierarchy;
  std::vector<Report> reports;
  endVanishedPairs(reports);
  deliver(reports);
}

void PhysicsWorld::deliver(std::vector<Report>& reports) {
  std::vector<Ref<Component>> comps;
  for (Report& r : reports) {
    for (int side = 0; side < 2; ++side) {
      const Ref<Collider>& self = side == 0 ? r.a : r.b;
      const Ref<Collider>& other = side == 0 ? r.b : r.a;
      const Ref<Rigidbody>& selfBody = side == 0 ? r.bodyA : r.bodyB;
      const Ref<Rigidbody>& otherBody = side == 0 ? r.bodyB : r.bodyA;
      if (!self || !other) break;
      const uint8_t callback = callbackOf(r.type, r.trigger);
      if (!sideMayHandle(self.get(), selfBody.get(), callback)) continue;
      Ref<SceneObject> targets[2] = {Ref<SceneObject>(self->gameObject()), nullptr};
      if (Rigidbody* sb = selfBody.get())
        if (sb->gameObject() != self->gameObject()) targets[1] = Ref<SceneObject>(sb->gameObject());
      Collision col;
      if (!r.trigger) {
        col.contacts = r.points;
        if (side == 1)
          for (auto& cp : col.contacts) {
            cp.normal = -cp.normal;
            std::swap(cp.thisCollider, cp.otherCollider);
          }
        col.impulse = side == 0 ? r.impulseOnA : -r.impulseOnA;
        col.relativeVelocity = side == 0 ? r.velB - r.velA : r.velA - r.velB;
      }
      for (auto& target : targets) {
        if (!target) continue;
        comps.clear();
        for (auto& c : target->components()) comps.emplace_back(c.get());
        for (auto& cr : comps) {
          // Anything may have gone during the previous call.
          if (!self || !other || !target) break;
          Component* c = cr.get();
          if (!c || !c->isActiveAndEnabled() || !c->mayHandle(callback)) continue;
          const auto which = static_cast<Component::Callback>(callback);
          if (r.trigger) {
            c->reportTrigger(which, other.get());
            continue;
          }
          col.collider = other.get();
          col.rigidbody = otherBody.get();
          col.gameObject = other->gameObject();
          col.thisCollider = self.get();
          c->reportCollision(which, col);
        }
      }
    }
  }
}
