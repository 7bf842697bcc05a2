#pragma once
#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/base/Object.h"
#include "platform/base/Ref.h"
#include "platform/scene/Transform.h"

class Component;

// An object of the scene: name, tag, layer, active flag, transform,
// components and children. Owns its components and its children.
class SceneObject : public Object {
 public:
  ~SceneObject() override;

  // A new live object under `parent` (a scene root when null).
  static SceneObject* create(const std::string& name, SceneObject* parent = nullptr);
  // A detached object for building trees; no callbacks run until attach().
  static std::unique_ptr<SceneObject> createDetached(const std::string& name);
  // Puts a detached tree into the scene and brings it to life.
  static SceneObject* attach(std::unique_ptr<SceneObject> obj, SceneObject* parent);

  std::string name;
  std::string tag = "Untagged";
  // An int that counts its writes, process-wide: physics polls the
  // colliders' layers only after some layer was written.
  class Layer {
   public:
    Layer(int v = 0) : m_v(v) {}
    Layer(const Layer& o) : m_v(o.m_v) {}
    Layer& operator=(int v) {
      m_v = v;
      ++s_writes;
      return *this;
    }
    Layer& operator=(const Layer& o) { return *this = o.m_v; }
    operator int() const { return m_v; }
    static uint64_t writeCount() { return s_writes; }

   private:
    int m_v;
    inline static uint64_t s_writes = 0;
  };
  Layer layer = 0;

  Transform& transform() { return m_transform; }
  const Transform& transform() const { return m_transform; }

  bool activeSelf() const { return m_activeSelf; }
  bool activeInHierarchy() const;
  void setActive(bool on);
  bool isLive() const { return m_live; }
  bool isDestroying() const { return m_destroying; }
  // Bumped whenever an object changes parent or is marked for destruction:
  // while it stands still no object's ancestry or doom has changed, so
  // physics skips its placement walk.
  static uint64_t hierarchyChangeCount() { return s_hierarchyChanges; }

  SceneObject* parent() const { return m_parent; }
  const std::vector<SceneObject*>& children() const { return m_childPtrs; }
  int childCount() const { return static_cast<int>(m_children.size()); }
  SceneObject* child(int i) const;
  int siblingIndex() const;
  void setSiblingIndex(int i);
  // Moves this object under `p` (a scene root when null).
  void setParent(SceneObject* p, bool keepWorld = true);
  bool isChildOf(const SceneObject* ancestor) const;
  // "a/b/c" below this object, inactive ones included; "#2" picks a child by index.
  SceneObject* findChild(const std::string& path) const;
  // Path from `root` (exclusive) down to this object, by names.
  std::string pathFrom(const SceneObject* root) const;

  // Active objects only, as the game's lookups expect.
  static SceneObject* find(const std::string& nameOrPath);
  static SceneObject* findWithTag(const std::string& tag);
  static std::vector<SceneObject*> findAllWithTag(const std::string& tag);

  const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }
  template <class T>
  T* getComponent() const;
  template <class T>
  std::vector<T*> getComponents() const;
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* getComponentInParent(bool includeInactive = false) const;
  template <class T, class... Args>
  T* addComponent(Args&&... args);
  Component* addComponent(std::unique_ptr<Component> c);
  // By registered type name; null (and a log line) for an unknown type.
  Component* addComponentByName(const std::string& type);

  // Calls every handler of that name on this object's components; returns how many ran.
  int sendMessage(const std::string& message, const std::any& arg = {});
  int broadcastMessage(const std::string& message, const std::any& arg = {});

  // Destroyed at the end of the frame (or after `delay` seconds of game time).
  static void destroy(SceneObject* o, float delay = 0);
  static void destroy(Component* c, float delay = 0);
  static void destroyImmediate(SceneObject* o);
  static void destroyImmediate(Component* c);

  // A copy of an object with its components' settings and children.
  static SceneObject* instantiate(const SceneObject* original, SceneObject* parent = nullptr);
  // An object made from a template file ("prefabs/coin"); null when it fails.
  static SceneObject* instantiate(const std::string& templatePath, SceneObject* parent = nullptr);
  static SceneObject* instantiate(const std::string& templatePath, const glm::vec3& pos,
                                  const glm::quat& rot, SceneObject* parent = nullptr);

 // Engine plumbing (template building): see attach().
  void goLive();
  void adopt(std::unique_ptr<SceneObject> c, int index = -1);

 private:
  friend class Engine;
  friend class Component;
  explicit SceneObject(const std::string& n);
  void propagateActive(bool nowActive);
  void callDisableTree();
  void callDestroyTree();
  std::unique_ptr<SceneObject> detach();
  void enableComponent(Component* c);
  void disableComponent(Component* c);
  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

  Transform m_transform{this};
  bool m_activeSelf = true;
  bool m_live = false;
  bool m_destroying = false;
  bool m_destroyed = false;
  SceneObject* m_parent = nullptr;
  std::vector<std::unique_ptr<SceneObject>> m_children;
  std::vector<SceneObject*> m_childPtrs;
  std::vector<std::unique_ptr<Component>> m_components;
  inline static uint64_t s_hierarchyChanges = 0;
};

#include "platform/scene/Component.h"

template <class T>
T* SceneObject::getComponent() const {
  for (auto& c : m_components)
    if (!c->m_destroyed)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::getComponents() const {
  std::vector<T*> out;
  for (auto& c : m_components)
    if (!c->m_destroyed)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class T>
void SceneObject::collectInChildren(std::vector<T*>& out, bool includeInactive,
                                    bool firstOnly) const {
  if (!includeInactive && !activeInHierarchy()) return;
  for (auto& c : m_components) {
    if (c->m_destroyed) continue;
    if (auto* t = dynamic_cast<T*>(c.get())) {
      out.push_back(t);
      if (firstOnly) return;
    }
  }
  for (auto& ch : m_children) {
    ch->collectInChildren(out, includeInactive, firstOnly);
    if (firstOnly && !out.empty()) return;
  }
}

template <class T>
T* SceneObject::getComponentInChildren(bool includeInactive) const {
  std::vector<T*> out;
  collectInChildren(out, includeInactive, true);
  return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> SceneObject::getComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  collectInChildren(out, includeInactive, false);
  return out;
}

template <class T>
T* SceneObject::getComponentInParent(bool includeInactive) const {
  for (const SceneObject* o = this; o; o = o->m_parent) {
    if (!includeInactive && !o->activeInHierarchy()) continue;
    if (T* t = o->getComponent<T>()) return t;
  }
  return nullptr;
}

template <class T, class... Args>
T* SceneObject::addComponent(Args&&... args) {
  auto c = std::make_unique<T>(std::forward<Args>(args)...);
  T* raw = c.get();
  addComponent(std::unique_ptr<Component>(std::move(c)));
  return raw;
}
