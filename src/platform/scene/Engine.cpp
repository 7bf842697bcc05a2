#include "platform/scene/Engine.h"

#include <algorithm>

#include "platform/base/Assert.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/scene/Component.h"
#include "platform/scene/EngineSystem.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TemplateLoader.h"

Engine& Engine::instance() {
  static Engine e;
  return e;
}

// Objects still alive at exit unlist their components from m_slots, which
// member order would otherwise destroy first.
Engine::~Engine() { m_roots.clear(); }

void Engine::frame(float realDt) {
  // A frame run from inside a frame (a component calling it) would step the
  // slot lists it is iterating.
  Q_ASSERT(!m_inFrame);
  m_inFrame = true;
  Time::beginFrame(realDt);
  Input::beginFrame();
  for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->beginFrame();

  // Fixed steps catch up with game time; none run at time scale 0.
  while (Time::fixedTime() + Time::kFixedDeltaTime <= Time::time() + 1e-9) {
    Time::advanceFixed();
    Time::setInFixedStep(true);
    runPass(kFixedPass);
    for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->fixedStep(Time::kFixedDeltaTime);
    Time::setInFixedStep(false);
  }

  runStarts();
  runPass(kUpdatePass);
  tickRoutines();
  runPass(kLatePass);
  for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->lateFrame();
  destroyQueued(false);
  compact();
  if (!m_pendingScene.empty()) {
    std::string s = m_pendingScene;
    m_pendingScene.clear();
    loadScene(s);
  }
  for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->render();
  m_inFrame = false;
}

void Engine::runPass(Pass p) {
  static constexpr uint8_t kSkip[3] = {Component::kNoFixedUpdate, Component::kNoUpdate,
                                       Component::kNoLateUpdate};
  std::vector<int>& list = m_passSlots[p];
  // Components enlisted during the pass are appended and wait for the next.
  const size_t n = list.size();
  size_t w = 0;
  ++m_passDepth;
  for (size_t i = 0; i < n; ++i) {
    const int slot = list[i];
    Component* c = m_slots[slot];
    if (!c) continue;  // unlisted; a re-enabled component comes back at a new slot
    if (c->m_started) {
      if (p == kFixedPass) c->fixedUpdate();
      else if (p == kUpdatePass) c->update();
      else c->lateUpdate();
      // The call may have unlisted it.
      if (m_slots[slot] != c || (c->m_noCall & kSkip[p])) continue;
    }
    list[w++] = slot;
  }
  --m_passDepth;
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(w), list.begin() + static_cast<std::ptrdiff_t>(n));
}

void Engine::runStarts() {
  // Components enabled by a start() get theirs in the same pass.
  for (int guard = 0; guard < 64 && !m_pendingStart.empty(); ++guard) {
    // Moved out so that start() can queue more components while this batch is walked. Anything
    // left after 64 rounds waits for the next frame.
    auto batch = std::move(m_pendingStart);
    m_pendingStart.clear();
    for (auto& r : batch) {
      Component* c = r.get();
      // An entry may be destroyed, queued twice or disabled again by now. One disabled before its
      // start is dropped, and enlist queues it anew.
      if (!c || c->m_started || !c->m_live) continue;
      // Set before the call, so being enlisted again inside start() does not queue a second one.
      c->m_started = true;
      c->start();
    }
  }
}

void Engine::enlist(Component* c) {
  if (c->m_slot < 0) {
    c->m_slot = static_cast<int>(m_slots.size());
    m_slots.push_back(c);
    if (!(c->m_noCall & Component::kNoFixedUpdate)) m_passSlots[kFixedPass].push_back(c->m_slot);
    if (!(c->m_noCall & Component::kNoUpdate)) m_passSlots[kUpdatePass].push_back(c->m_slot);
    if (!(c->m_noCall & Component::kNoLateUpdate)) m_passSlots[kLatePass].push_back(c->m_slot);
  }
  if (!c->m_started) m_pendingStart.emplace_back(c);
}

void Engine::unlist(Component* c) {
  // A listed component is always found at its own slot (compact keeps them).
  Q_ASSERT(c->m_slot < static_cast<int>(m_slots.size()) && (c->m_slot < 0 || m_slots[c->m_slot] == c));
  if (c->m_slot >= 0 && c->m_slot < static_cast<int>(m_slots.size()) && m_slots[c->m_slot] == c) {
    m_slots[c->m_slot] = nullptr;
    m_slotsHoles = true;
  }
  c->m_slot = -1;
}

void Engine::compact() {
  // A pass holds slot numbers; the end of the frame compacts.
  if (!m_slotsHoles || m_passDepth > 0) return;
  std::vector<int> moved(m_slots.size(), -1);
  size_t w = 0;
  for (size_t i = 0; i < m_slots.size(); ++i) {
    if (!m_slots[i]) continue;
    moved[i] = static_cast<int>(w);
    m_slots[i]->m_slot = static_cast<int>(w);
    m_slots[w++] = m_slots[i];
  }
  m_slots.resize(w);
  m_slotsHoles = false;
  for (auto& list : m_passSlots) {
    size_t k = 0;
    for (int slot : list)
      if (moved[slot] >= 0) list[k++] = moved[slot];
    list.resize(k);
  }
}

size_t Engine::liveComponentCount() const {
  return std::count_if(m_slots.begin(), m_slots.end(), [](Component* c) { return c != nullptr; });
}

SceneObject* Engine::adoptRoot(std::unique_ptr<SceneObject> o, int index) {
  SceneObject* raw = o.get();
  o->m_parent = nullptr;
  ++SceneObject::s_hierarchyChanges;
  // An index out of range, such as -1, appends.
  if (index < 0 || index > static_cast<int>(m_roots.size())) index = static_cast<int>(m_roots.size());
  m_roots.insert(m_roots.begin() + index, std::move(o));
  return raw;
}

// Hands ownership to the caller without destroying anything; null when the object is not a root.
std::unique_ptr<SceneObject> Engine::releaseRoot(SceneObject* o) {
  auto it = std::find_if(m_roots.begin(), m_roots.end(), [o](auto& p) { return p.get() == o; });
  if (it == m_roots.end()) return nullptr;
  auto own = std::move(*it);
  m_roots.erase(it);
  return own;
}

int Engine::rootIndex(const SceneObject* o) const {
  for (size_t i = 0; i < m_roots.size(); ++i)
    if (m_roots[i].get() == o) return static_cast<int>(i);
  return -1;
}

std::vector<SceneObject*> Engine::roots() const {
  std::vector<SceneObject*> out;
  out.reserve(m_roots.size());
  for (auto& r : m_roots) out.push_back(r.get());
  return out;
}

void Engine::queueDestroy(Object* o, float delay) {
  // Holds the handle, not the pointer, so an object that dies earlier is noticed. The delay runs
  // in game time, and a negative one counts as 0.
  m_doomed.push_back({o->handle(), Time::time() + std::max(0.0f, delay)});
}

void Engine::destroyQueued(bool all) {
  // Destruction callbacks may queue more; those due now go in the same pass.
  for (int guard = 0; guard < 64; ++guard) {
    std::vector<Doomed> due;
    std::vector<Doomed> later;
    for (auto& d : m_doomed) {
      if (!d.h->ptr) continue;
      if (all || d.at <= Time::time() + 1e-9)
        due.push_back(d);
      else
        later.push_back(d);
    }
    // Replaced before anything is destroyed, so what callbacks queue lands in the new list and is
    // seen by the next round.
    m_doomed = std::move(later);
    if (due.empty()) return;
    for (auto& d : due) {
      // Read again, because destroying an earlier entry may have taken this one with it, as a
      // parent does its child.
      Object* o = d.h->ptr;
      if (!o) continue;
      if (auto* so = dynamic_cast<SceneObject*>(o))
        SceneObject::destroyImmediate(so);
      else if (auto* c = dynamic_cast<Component*>(o))
        SceneObject::destroyImmediate(c);
    }
  }
}

RoutineHandle Engine::startRoutine(Component* host, Routine r) {
  auto h = r.release();
  // An empty routine gives null, while an inactive host gives a handle that is already stopped.
  if (!h) return nullptr;
  auto st = std::make_shared<RoutineState>();
  st->h = h;
  st->host = Ref<Component>(host);
  st->startFrame = Time::frameCount();
  if (!host || !host->m_live) {
    Log::warning("routine not started: its host \"" + (host ? host->name() : std::string("?")) +
                 "\" is inactive");
    st->stopped = true;
    return st;
  }
  st->running = true;
  // Runs up to the first wait at once, inside the caller; a routine that ends there never enters
  // the list.
  h.resume();
  st->running = false;
  if (h.done()) {
    st->done = true;
    return st;
  }
  m_routines.push_back(st);
  return st;
}

void Engine::stopRoutines(Component* host) {
  // Only marks them, since the caller may be one of these routines; tickRoutines removes them.
  for (auto& r : m_routines)
    if (r->host.get() == host) r->stopped = true;
}

void Engine::tickRoutines() {
  int64_t frame = Time::frameCount();
  size_t n = m_routines.size();
  // Routines started during this pass are left for the next frame. The second bound covers a
  // routine that clears the scene and so empties the list.
  for (size_t i = 0; i < n && i < m_routines.size(); ++i) {
    // A shared copy keeps the state alive if the list changes during the resume.
    RoutineHandle st = m_routines[i];
    if (st->done || st->stopped) continue;
    Component* host = st->host.get();
    if (!host || !host->m_live) {
      st->stopped = true;
      continue;
    }
    // Its first part already ran this frame in startRoutine.
    if (st->startFrame == frame) continue;
    auto& p = st->h.promise();
    bool due = false;
    switch (p.wait) {
      case Routine::promise_type::Wait::None:
      case Routine::promise_type::Wait::Frame: due = true; break;
      case Routine::promise_type::Wait::GameTime: due = Time::time() + 1e-9 >= p.until; break;
      case Routine::promise_type::Wait::RealTime: due = Time::unscaledTime() + 1e-9 >= p.until; break;
      case Routine::promise_type::Wait::Until: due = !p.pred || p.pred(); break;
    }
    // Checked again because the predicate itself may have stopped the routine.
    if (!due || st->stopped) continue;
    // Reset first, so the resumed code can set its next wait without it being overwritten.
    p.wait = Routine::promise_type::Wait::None;
    st->running = true;
    st->h.resume();
    st->running = false;
    if (st->h.done()) st->done = true;
  }
  // Frames of finished or stopped routines are freed here, never while running.
  std::erase_if(m_routines, [](const RoutineHandle& r) { return (r->done || r->stopped) && !r->running; });
}

void Engine::addSystem(EngineSystem* s) {
  if (std::find(m_systems.begin(), m_systems.end(), s) != m_systems.end()) return;
  m_systems.push_back(s);
  // Stable, so systems of equal order run in the order they were added.
  std::stable_sort(m_systems.begin(), m_systems.end(),
                   [](EngineSystem* a, EngineSystem* b) { return a->order() < b->order(); });
}

void Engine::removeSystem(EngineSystem* s) { std::erase(m_systems, s); }

void Engine::clear() {
  // Destroy from the last root so callbacks see a consistent scene.
  while (!m_roots.empty()) SceneObject::destroyImmediate(m_roots.back().get());
  // Emptied after the destruction, whose callbacks may still have queued objects or started
  // routines.
  m_doomed.clear();
  m_routines.clear();
  m_pendingStart.clear();
  compact();
  // No scene runs now; anything keyed by the scene's name (the store's
  // progress scope) must not see the old one. Set after the destruction, so
  // the old scene's own callbacks still ran under its name.
  m_sceneName.clear();
  for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->sceneCleared();
}

bool Engine::loadScene(const std::string& name) {
  clear();
  // The time scale is process-wide: a game left paused or slowed (or whose
  // onDestroy just ran) must not hand that to the next scene.
  Time::setTimeScale(1.0f);
  m_sceneName = name;
  bool ok = TemplateLoader::loadScene(name);
  m_sceneLoadFailed = !ok;
  sceneLoaded.invoke(name);
  return ok;
}

// Takes effect at the end of the frame; a later request in the same frame replaces this one.
void Engine::requestScene(const std::string& name) { m_pendingScene = name; }
