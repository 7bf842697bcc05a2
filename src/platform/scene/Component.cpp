/*
 * Links a component to its object and the engine, which carry out enabling and routines; the
 * enabled flag and message handlers are kept here.
 */
#include "platform/scene/Component.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Engine.h"

Component::~Component() {
  // A slot left behind would give the engine's frame loops a dangling pointer.
  if (m_slot >= 0) Engine::instance().unlist(this);
}

Transform& Component::transform() const { return m_object->transform(); }
const std::string& Component::name() const { return m_object->name; }

std::string Component::typeName() const {
  const ComponentType* t = ComponentRegistry::find(typeid(*this));
  return t ? t->name : "Unknown";
}

void Component::setEnabled(bool on) {
  if (m_enabled == on) return;
  m_enabled = on;
  // Without a live object, or before awake, only the flag is stored.
  if (!m_object || !m_object->m_live || m_destroyed || !m_awoken) return;
  if (on && !m_live && m_object->activeInHierarchy())
    m_object->enableComponent(this);
  else if (!on && m_live)
    m_object->disableComponent(this);
}

bool Component::isActiveAndEnabled() const { return m_live; }

RoutineHandle Component::startRoutine(Routine r) { return Engine::instance().startRoutine(this, std::move(r)); }

void Component::stopRoutine(const RoutineHandle& h) {
  if (h) h->stopped = true;
}

void Component::stopAllRoutines() { Engine::instance().stopRoutines(this); }

void Component::registerMessage(const std::string& name, MessageHandler fn) {
  m_messages.emplace_back(name, std::move(fn));
}

bool Component::receiveMessage(const std::string& name, const std::any& arg) {
  bool any = false;
  for (size_t i = 0; i < m_messages.size(); ++i)
    if (m_messages[i].first == name) {
      // Copied, and looped over by index, because a handler may register another and so reallocate
      // m_messages.
      auto fn = m_messages[i].second;
      fn(arg);
      any = true;
    }
  return any;
}
