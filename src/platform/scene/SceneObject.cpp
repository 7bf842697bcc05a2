/*
 * Keeps a tree of scene objects and runs their components' callbacks as objects are attached,
 * switched, moved and destroyed. A tree is built detached; attach() then hands it to a parent or
 * to Engine, and goLive() wakes the components of active objects. After that, setActive() and
 * setParent() compare the effective active state before and after, and pass a change down through
 * propagateActive(). Callbacks may alter the tree during a walk, so those loops go by index and
 * test state again. m_children owns, m_childPtrs mirrors it, and both must stay in the same order.
 */
#include "platform/scene/SceneObject.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Engine.h"
#include "platform/scene/TemplateLoader.h"

SceneObject::SceneObject(const std::string& n) : name(n) {}

SceneObject::~SceneObject() {
  // Children first, then components, while the parent still exists.
  m_childPtrs.clear();
  // The clears are explicit because members are destroyed in reverse order of declaration, which
  // would take the components before the children.
  m_children.clear();
  m_components.clear();
}

SceneObject* SceneObject::create(const std::string& name, SceneObject* parent) {
  return attach(createDetached(name), parent);
}

std::unique_ptr<SceneObject> SceneObject::createDetached(const std::string& name) {
  return std::unique_ptr<SceneObject>(new SceneObject(name));
}

SceneObject* SceneObject::attach(std::unique_ptr<SceneObject> obj, SceneObject* parent) {
  SceneObject* raw = obj.get();
  if (parent)
    parent->adopt(std::move(obj));
  else
    Engine::instance().adoptRoot(std::move(obj));
  // Under a parent that is not live yet the tree stays dormant; it wakes when the parent's own
  // goLive() reaches it.
  if (!parent || parent->m_live) raw->goLive();
  return raw;
}

// Brings a freshly attached tree to life: awake + onEnable for each component
// of every active object, parents before children.
void SceneObject::goLive() {
  // Set on inactive objects too, so that a later setActive(true) passes its m_live test and wakes
  // the components then.
  m_live = true;
  bool active = activeInHierarchy();
  if (active) {
    for (size_t i = 0; i < m_components.size(); ++i) {
      Component* c = m_components[i].get();
      if (c->m_destroyed) continue;
      if (!c->m_awoken) {
        c->m_awoken = true;
        c->awake();
      }
      // awake() may have disabled the component or switched the object off, so everything is read
      // again. The component's m_live test prevents a second onEnable when awake() itself led to
      // the first.
      if (c->m_enabled && !c->m_live && activeInHierarchy() && !m_destroyed) enableComponent(c);
    }
  }
  for (size_t i = 0; i < m_childPtrs.size(); ++i) m_childPtrs[i]->goLive();
}

bool SceneObject::activeInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->m_parent)
    if (!o->m_activeSelf) return false;
  return true;
}

void SceneObject::setActive(bool on) {
  if (m_activeSelf == on) return;
  // Only a change of the effective state matters: under an inactive parent, was and now are both
  // false and no callback runs. On a tree that is not live just the flag is stored.
  bool was = activeInHierarchy();
  m_activeSelf = on;
  bool now = activeInHierarchy();
  if (was != now && m_live && !m_destroyed) propagateActive(now);
}

void SceneObject::propagateActive(bool nowActive) {
  if (nowActive) {
    for (size_t i = 0; i < m_components.size(); ++i) {
      Component* c = m_components[i].get();
      if (c->m_destroyed) continue;
      if (!activeInHierarchy()) return;  // a callback switched us off again
      if (!c->m_awoken) {
        c->m_awoken = true;
        c->awake();
      }
      if (c->m_enabled && !c->m_live && activeInHierarchy()) enableComponent(c);
    }
  } else {
    for (size_t i = 0; i < m_components.size(); ++i) {
      Component* c = m_components[i].get();
      if (c->m_live) disableComponent(c);
    }
  }
  for (size_t i = 0; i < m_childPtrs.size(); ++i) {
    SceneObject* ch = m_childPtrs[i];
    // A child whose own flag is off was inactive before and stays so, which makes its whole
    // subtree safe to skip. The second test ends the walk if a callback has reversed the switch.
    if (ch->m_activeSelf && activeInHierarchy() == nowActive) ch->propagateActive(nowActive);
  }
}

void SceneObject::enableComponent(Component* c) {
  // The flag and the enlisting come before the callback, so code run from onEnable() already sees
  // a live component.
  c->m_live = true;
  Engine::instance().enlist(c);
  c->onEnable();
}

void SceneObject::disableComponent(Component* c) {
  // Cleared first, so that a nested switch-off from onDisable() does not disable this component
  // again.
  c->m_live = false;
  Engine::instance().unlist(c);
  Engine::instance().stopRoutines(c);
  c->onDisable();
}

SceneObject* SceneObject::child(int i) const {
  return i >= 0 && i < childCount() ? m_childPtrs[i] : nullptr;
}

int SceneObject::siblingIndex() const {
  if (m_parent) {
    auto& v = m_parent->m_childPtrs;
    return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
  }
  return Engine::instance().rootIndex(this);
}

// The index counts positions after the object has been taken out: with children A, B, C, moving A
// to 2 leaves B, C and then gives B, C, A. A negative or too large index means last. Roots are
// left where they are.
void SceneObject::setSiblingIndex(int i) {
  SceneObject* p = m_parent;
  if (!p) return;
  auto own = detach();  // clears m_parent
  p->adopt(std::move(own), i);
}

// Takes ownership and links the child, but runs no callbacks and leaves the transform as it is;
// callers see to goLive() and markDirty().
void SceneObject::adopt(std::unique_ptr<SceneObject> c, int index) {
  ++s_hierarchyChanges;
  c->m_parent = this;
  int n = childCount();
  if (index < 0 || index > n) index = n;
  m_childPtrs.insert(m_childPtrs.begin() + index, c.get());
  m_children.insert(m_children.begin() + index, std::move(c));
}

// Hands ownership to the caller, who must keep or adopt the result, or the whole tree is deleted.
// The position found in m_childPtrs also serves for m_children.
std::unique_ptr<SceneObject> SceneObject::detach() {
  ++s_hierarchyChanges;
  if (!m_parent) return Engine::instance().releaseRoot(this);
  SceneObject* p = m_parent;
  auto it = std::find(p->m_childPtrs.begin(), p->m_childPtrs.end(), this);
  size_t idx = it - p->m_childPtrs.begin();
  std::unique_ptr<SceneObject> own = std::move(p->m_children[idx]);
  p->m_children.erase(p->m_children.begin() + idx);
  p->m_childPtrs.erase(it);
  m_parent = nullptr;
  return own;
}

bool SceneObject::isChildOf(const SceneObject* ancestor) const {
  for (const SceneObject* o = m_parent; o; o = o->m_parent)
    if (o == ancestor) return true;
  return false;
}

void SceneObject::setParent(SceneObject* p, bool keepWorld) {
  // Moving an object below itself or one of its descendants would cut the tree into a loop, so
  // such calls do nothing.
  if (p == m_parent || p == this || (p && p->isChildOf(this))) return;
  // The world pose depends on the old parents and has to be read before detach().
  glm::vec3 wp = m_transform.position();
  glm::quat wr = m_transform.rotation();
  glm::vec3 ws = m_transform.lossyScale();
  bool wasActive = activeInHierarchy();
  auto own = detach();
  if (p)
    p->adopt(std::move(own));
  else
    Engine::instance().adoptRoot(std::move(own));
  if (keepWorld) {
    glm::vec3 ps = p ? p->transform().lossyScale() : glm::vec3(1.0f);
    m_transform.setPosition(wp);
    m_transform.setRotation(wr);
    // Divides the parent's scale out, per axis: a world scale of 2 under a parent scale of -4
    // gives 2 / 4 * -1 = -0.5. With a parent scale of 0 the floor avoids dividing by zero and the
    // sign makes the result 0.
    m_transform.setLocalScale(ws / glm::max(glm::abs(ps), glm::vec3(1e-6f)) * glm::sign(ps));
  }
  m_transform.markDirty();
  bool nowActive = activeInHierarchy();
  if (m_live && wasActive != nowActive) propagateActive(nowActive);
}

// Walks one segment at a time and gives null as soon as one has no match. Empty and "." segments
// are skipped, so "a//b" equals "a/b" and an empty path returns this object. A segment starting
// with "#" is always read as an index, never as a name.
SceneObject* SceneObject::findChild(const std::string& path) const {
  const SceneObject* cur = this;
  size_t pos = 0;
  while (cur && pos <= path.size()) {
    size_t slash = path.find('/', pos);
    std::string seg = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    if (!seg.empty() && seg != ".") {
      const SceneObject* next = nullptr;
      if (seg[0] == '#') {
        int idx = std::atoi(seg.c_str() + 1);
        next = cur->child(idx);
      } else {
        for (SceneObject* c : cur->m_childPtrs)
          if (c->name == seg && !c->m_destroyed) {
            next = c;
            break;
          }
      }
      cur = next;
    }
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  return const_cast<SceneObject*>(cur);
}

// Gives an empty string when root is this object. If root is null or no ancestor, the path starts
// at the topmost object.
std::string SceneObject::pathFrom(const SceneObject* root) const {
  std::string p;
  for (const SceneObject* o = this; o && o != root; o = o->m_parent) p = p.empty() ? o->name : o->name + "/" + p;
  return p;
}

namespace {
SceneObject* findByNameIn(SceneObject* o, const std::string& name) {
  // Cuts off the whole subtree, since nothing below an inactive object is active either.
  if (!o->activeSelf() || o->isDestroying()) return nullptr;
  if (o->name == name) return o;
  for (SceneObject* c : o->children())
    if (SceneObject* f = findByNameIn(c, name)) return f;
  return nullptr;
}
// Depth first, parents before children. With first set the search ends at one match; otherwise it
// goes on below matching objects too.
void findTagIn(SceneObject* o, const std::string& tag, std::vector<SceneObject*>& out, bool first) {
  if (!o->activeSelf() || o->isDestroying()) return;
  if (o->tag == tag) {
    out.push_back(o);
    if (first) return;
  }
  for (SceneObject* c : o->children()) {
    findTagIn(c, tag, out, first);
    if (first && !out.empty()) return;
  }
}
}  // namespace

SceneObject* SceneObject::find(const std::string& nameOrPath) {
  size_t slash = nameOrPath.find('/');
  size_t start = nameOrPath.size() > 0 && nameOrPath[0] == '/' ? 1 : 0;
  // A name without an inner slash is searched at any depth, and a lone leading slash makes no
  // difference: "/Coin" acts like "Coin". With an inner slash the path is tied to a root:
  // "/UI/Panel" gives first "UI" and rest "Panel".
  if (slash == std::string::npos || (start == 1 && nameOrPath.find('/', 1) == std::string::npos)) {
    std::string name = nameOrPath.substr(start);
    for (SceneObject* r : Engine::instance().roots())
      if (SceneObject* f = findByNameIn(r, name)) return f;
    return nullptr;
  }
  size_t s2 = nameOrPath.find('/', start);
  std::string first = nameOrPath.substr(start, s2 - start);
  std::string rest = nameOrPath.substr(s2 + 1);
  for (SceneObject* r : Engine::instance().roots()) {
    if (r->name != first || !r->activeSelf() || r->isDestroying()) continue;
    SceneObject* f = r->findChild(rest);
    // findChild() also returns inactive objects, hence this test. If it fails, the next root of
    // the same name gets its turn.
    if (f && f->activeInHierarchy()) return f;
  }
  return nullptr;
}

SceneObject* SceneObject::findWithTag(const std::string& tag) {
  std::vector<SceneObject*> out;
  for (SceneObject* r : Engine::instance().roots()) {
    findTagIn(r, tag, out, true);
    if (!out.empty()) return out.front();
  }
  return nullptr;
}

std::vector<SceneObject*> SceneObject::findAllWithTag(const std::string& tag) {
  std::vector<SceneObject*> out;
  for (SceneObject* r : Engine::instance().roots()) findTagIn(r, tag, out, false);
  return out;
}

Component* SceneObject::addComponent(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->m_object = this;
  m_components.push_back(std::move(c));
  // On an object that is not live or not active the component just waits; goLive() or
  // propagateActive() wakes it later.
  if (m_live && !m_destroyed && activeInHierarchy()) {
    raw->m_awoken = true;
    raw->awake();
    if (raw->m_enabled && !raw->m_live && !raw->m_destroyed && activeInHierarchy()) enableComponent(raw);
  }
  return raw;
}

Component* SceneObject::addComponentByName(const std::string& type) {
  const ComponentType* t = ComponentRegistry::find(type);
  if (!t) {
    Log::error("unknown component type \"" + type + "\" added to \"" + name + "\"");
    return nullptr;
  }
  return addComponent(t->create());
}

// Inactive objects and disabled components receive messages as well; only destroyed components are
// passed over.
int SceneObject::sendMessage(const std::string& message, const std::any& arg) {
  int n = 0;
  for (size_t i = 0; i < m_components.size(); ++i) {
    Component* c = m_components[i].get();
    if (!c->m_destroyed && c->receiveMessage(message, arg)) ++n;
  }
  return n;
}

int SceneObject::broadcastMessage(const std::string& message, const std::any& arg) {
  int n = sendMessage(message, arg);
  for (size_t i = 0; i < m_childPtrs.size(); ++i) n += m_childPtrs[i]->broadcastMessage(message, arg);
  return n;
}

void SceneObject::destroy(SceneObject* o, float delay) {
  if (!o || o->m_destroyed) return;
  if (delay <= 0) {
    // Marked at once, so find() and the tag searches skip the object and everything below it
    // before the queued destruction happens. With a delay it stays findable until then.
    o->m_destroying = true;
    ++s_hierarchyChanges;
  }
  Engine::instance().queueDestroy(o, delay);
}

void SceneObject::destroy(Component* c, float delay) {
  if (!c || c->m_destroyed) return;
  Engine::instance().queueDestroy(c, delay);
}

void SceneObject::callDisableTree() {
  for (size_t i = 0; i < m_components.size(); ++i) {
    Component* c = m_components[i].get();
    if (c->m_live) disableComponent(c);
  }
  for (size_t i = 0; i < m_childPtrs.size(); ++i) m_childPtrs[i]->callDisableTree();
}

void SceneObject::callDestroyTree() {
  // Set before any callback, so a destroy call for this object from onDestroy() returns early.
  // Components that never woke get no onDestroy().
  m_destroyed = true;
  m_destroying = true;
  ++s_hierarchyChanges;
  for (size_t i = 0; i < m_components.size(); ++i) {
    Component* c = m_components[i].get();
    if (c->m_destroyed) continue;
    c->m_destroyed = true;
    if (c->m_awoken) c->onDestroy();
  }
  for (size_t i = 0; i < m_childPtrs.size(); ++i) m_childPtrs[i]->callDestroyTree();
}

void SceneObject::destroyImmediate(SceneObject* o) {
  if (!o || o->m_destroyed) return;
  // Callbacks may destroy this very object, so the reference is tested after each batch of them
  // before o is touched again.
  Ref<SceneObject> keep(o);
  o->m_destroying = true;
  ++s_hierarchyChanges;
  // The whole tree is disabled before any part of it gets onDestroy().
  o->callDisableTree();
  if (!keep || o->m_destroyed) return;
  o->callDestroyTree();
  if (!keep) return;
  auto own = o->detach();
  own.reset();
}

void SceneObject::destroyImmediate(Component* c) {
  if (!c || c->m_destroyed) return;
  SceneObject* o = c->m_object;
  if (c->m_live) o->disableComponent(c);
  c->m_destroyed = true;
  if (c->m_awoken) c->onDestroy();
  auto& v = o->m_components;
  // Looked up only after onDestroy(), because the callback may add or remove components and so
  // move the entries.
  auto it = std::find_if(v.begin(), v.end(), [c](auto& p) { return p.get() == c; });
  if (it != v.end()) v.erase(it);
}

SceneObject* SceneObject::instantiate(const SceneObject* original, SceneObject* parent) {
  return TemplateLoader::copy(original, parent);
}

SceneObject* SceneObject::instantiate(const std::string& templatePath, SceneObject* parent) {
  return TemplateLoader::instantiate(templatePath, parent);
}

SceneObject* SceneObject::instantiate(const std::string& templatePath, const glm::vec3& pos,
                                      const glm::quat& rot, SceneObject* parent) {
  return TemplateLoader::instantiate(templatePath, parent, &pos, &rot);
}
