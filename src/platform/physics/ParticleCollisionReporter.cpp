/*
 * Gathers the distinct objects hit by particles, then reports each hit to both sides. Handlers may
 * destroy or disable anything, so objects are held by Ref and checked again before each call.
 */
#include "platform/physics/ParticleCollisionReporter.h"

#include "platform/scene/SceneObject.h"

void ParticleCollisionReporter::add(const ParticleHit& hit) { add(hit.gameObject); }

void ParticleCollisionReporter::add(SceneObject* hitObject) {
  if (!hitObject) return;
  // Keeps the first entry of an object, which also fixes the order of reports.
  for (auto& r : m_objects)
    if (r.get() == hitObject) return;
  m_objects.emplace_back(hitObject);
}

namespace {
// Calls every live component of `o`; stops if `o` goes away meanwhile.
void tell(const Ref<SceneObject>& o, const Ref<SceneObject>& other) {
  if (!o) return;
  // Works on a copy, as a handler may add or remove components.
  std::vector<Ref<Component>> comps;
  for (auto& c : o->components()) comps.emplace_back(c.get());
  for (auto& r : comps) {
    if (!o || !other || o->isDestroying() || !o->activeInHierarchy()) return;
    Component* c = r.get();
    if (c && c->isActiveAndEnabled()) c->onParticleCollision(other.get());
  }
}
}  // namespace

void ParticleCollisionReporter::send(SceneObject* system) {
  // The list is taken out first, so a hit added by a handler waits for the next send().
  auto objects = std::move(m_objects);
  m_objects.clear();
  Ref<SceneObject> sys(system);
  for (auto& hit : objects) {
    if (!sys) return;
    if (!hit || hit->isDestroying() || !hit->activeInHierarchy()) continue;
    tell(sys, hit);
    tell(hit, sys);
  }
}
