#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Object.h"
#include "platform/base/Ref.h"
#include "platform/scene/Routine.h"

class SceneObject;
class Transform;
class Collider;
struct Collision;

// Behaviour attached to one SceneObject. Lifecycle (see docs/architecture.md):
// awake once when the object is first active; onEnable/onDisable whenever it
// becomes live or not; start before its first update; onDestroy at the end.
class Component : public Object {
 public:
  using MessageHandler = std::function<void(const std::any&)>;

  Component() = default;
  ~Component() override;

  SceneObject* gameObject() const { return m_object; }
  Transform& transform() const;
  const std::string& name() const;
  // The registered type name ("Unknown" for unregistered classes).
  std::string typeName() const;

  bool enabled() const { return m_enabled; }
  void setEnabled(bool on);
  bool isActiveAndEnabled() const;
  bool started() const { return m_started; }

  template <class T>
  T* getComponent() const;

  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}

  enum Callback : uint8_t {
    kCollisionEnter = 1,
    kCollisionStay = 2,
    kCollisionExit = 4,
    kTriggerEnter = 8,
    kTriggerStay = 16,
    kTriggerExit = 32,
  };
  // False once the component is known to do nothing on any of `callbacks`.
  bool mayHandle(uint8_t callbacks) const { return (m_noHandler & callbacks) != callbacks; }
  // Physics reports through these; they call the handlers below.
  void reportCollision(Callback which, const Collision& c) {
    if (which == kCollisionEnter) onCollisionEnter(c);
    else if (which == kCollisionStay) onCollisionStay(c);
    else onCollisionExit(c);
  }
  void reportTrigger(Callback which, Collider* other) {
    if (which == kTriggerEnter) onTriggerEnter(other);
    else if (which == kTriggerStay) onTriggerStay(other);
    else onTriggerExit(other);
  }
  virtual void onParticleCollision(SceneObject*) {}

  // Starts a routine hosted by this component; empty when the host is not
  // live (a disabled host runs no routines).
  RoutineHandle startRoutine(Routine r);
  void stopRoutine(const RoutineHandle& h);
  void stopAllRoutines();

  // Receives messages of this name sent to the object.
  void registerMessage(const std::string& name, MessageHandler fn);
  bool receiveMessage(const std::string& name, const std::any& arg);

 private:
  friend class SceneObject;
  friend class Engine;

  // Contact and trigger handlers: override them (publicly, so tests can call
  // them). The defaults note that they ran, so physics learns which callbacks
  // a component does without and stops preparing (or sending) what only they
  // would get; being private, no override can run them and so lose its own
  // reports.
  virtual void onCollisionEnter(const Collision&) { m_noHandler |= kCollisionEnter; }
  virtual void onCollisionStay(const Collision&) { m_noHandler |= kCollisionStay; }
  virtual void onCollisionExit(const Collision&) { m_noHandler |= kCollisionExit; }
  virtual void onTriggerEnter(Collider*) { m_noHandler |= kTriggerEnter; }
  virtual void onTriggerStay(Collider*) { m_noHandler |= kTriggerStay; }
  virtual void onTriggerExit(Collider*) { m_noHandler |= kTriggerExit; }
  // The per-frame calls: override them (publicly). The defaults note that
  // they ran, so the engine stops calling them; being private, no override
  // can run them and so drop itself from the frame.
  virtual void update() { m_noCall |= kNoUpdate; }
  virtual void fixedUpdate() { m_noCall |= kNoFixedUpdate; }
  virtual void lateUpdate() { m_noCall |= kNoLateUpdate; }

  SceneObject* m_object = nullptr;
  bool m_enabled = true;
  bool m_awoken = false;
  bool m_started = false;
  bool m_live = false;  // onEnable ran and onDisable has not
  bool m_destroyed = false;
  int m_slot = -1;
  uint8_t m_noHandler = 0;  // Callback bits whose default ran
  enum : uint8_t { kNoFixedUpdate = 1, kNoUpdate = 2, kNoLateUpdate = 4 };
  uint8_t m_noCall = 0;  // per-frame calls whose default ran
  std::vector<std::pair<std::string, MessageHandler>> m_messages;
};

#include "platform/scene/SceneObject.h"

template <class T>
T* Component::getComponent() const {
  return m_object ? m_object->template getComponent<T>() : nullptr;
}
