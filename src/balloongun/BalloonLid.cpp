/*
 * Gives a balloon the lid's velocity at its first trigger volume and its own back at the last one.
 * Between those calls m_held keeps both velocities and the volume count, keyed by instance id.
 */
#include "balloongun/BalloonLid.h"

#include "shared/Balloon.h"
#include "platform/physics/Collider.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(BalloonLid) {}

void BalloonLid::onTriggerEnter(Collider* other) {
  Balloon* b = other ? other->gameObject()->getComponentInParent<Balloon>() : nullptr;
  if (!b) return;
  std::erase_if(m_held, [](const auto& e) { return !e.second.balloon; });  // popped meanwhile
  auto it = m_held.find(b->instanceId());
  if (it != m_held.end()) {
    // A further volume only raises the count. Saving the velocity again here would store the lid's
    // one as the balloon's own.
    ++it->second.inside;
    return;
  }
  Held h;
  h.balloon = Ref<Balloon>(b);
  h.own = b->_velocity;
  h.lid = glm::vec3(0.0f, -SINK, b->_velocity.z);
  h.inside = 1;
  b->_velocity = h.lid;
  m_held[b->instanceId()] = h;
}

void BalloonLid::letGo(Held& h) {
  // Only if nobody has set the balloon a new course meanwhile.
  if (Balloon* b = h.balloon.get())
    if (b->_velocity == h.lid) b->_velocity = h.own;
}

void BalloonLid::onTriggerExit(Collider* other) {
  Balloon* b = other ? other->gameObject()->getComponentInParent<Balloon>() : nullptr;
  if (!b) return;
  auto it = m_held.find(b->instanceId());
  // With two overlapping volumes the count runs 1, 2, 1, 0, and only the last exit gets past this
  // line.
  if (it == m_held.end() || --it->second.inside > 0) return;
  letGo(it->second);
  m_held.erase(it);
}

void BalloonLid::onDisable() {
  for (auto& [id, h] : m_held) letGo(h);
  m_held.clear();
}
