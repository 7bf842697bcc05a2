#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Event.h"
#include "platform/base/Ref.h"
#include "platform/scene/Routine.h"

class Component;
class SceneObject;
class EngineSystem;

// The frame loop and the loaded scene. One per process, main thread only.
class Engine {
 public:
  static Engine& instance();

  // One frame of `realDt` seconds of real time, in the documented order.
  void frame(float realDt);

  // Replaces the scene now: the old objects are destroyed, the time scale
  // goes back to 1, then assets/scenes/<name>.json is loaded. False (and a log line) on failure;
  // the scene is then empty.
  bool loadScene(const std::string& name);
  // Loads a scene at the end of the current frame (safe from game code).
  void requestScene(const std::string& name);
  const std::string& sceneName() const { return m_sceneName; }
  // True when the last scene loaded did not build (what there is of it runs).
  bool sceneLoadFailed() const { return m_sceneLoadFailed; }
  std::string pendingScene() const { return m_pendingScene; }
  // Destroys every object now and resets the frame state.
  void clear();
  // clear(), then puts every other piece of process-wide state back as a
  // fresh process has it: time, input, the shared random generator (seed 0),
  // the screen, the store (closed: an empty one in memory), audio (recording,
  // log and voices empty), the content root and caches, layer and tag names,
  // physics settings, the renderer's drawing options, and whatever the layers
  // above registered with addProcessReset. Tests call it around each case so
  // none sees what another left behind; one run may call it between scenes.
  void resetProcessState();
  // Registers process-wide state for resetProcessState: each subsystem (store,
  // audio, physics, renderer, ...) and each higher layer registers its own,
  // beside the code that owns it. Call from a static object's constructor;
  // hooks run after the engine's own part (content root, layer names), in
  // registration order, so no hook may rely on another hook having run.
  static void addProcessReset(std::function<void()> reset);

  std::vector<SceneObject*> roots() const;

  void addSystem(EngineSystem* s);
  void removeSystem(EngineSystem* s);

  void requestQuit() { m_quit = true; }
  bool quitRequested() const { return m_quit; }

  Event<const std::string&> sceneLoaded;

  // Object model plumbing.
  void enlist(Component* c);
  void unlist(Component* c);
  SceneObject* adoptRoot(std::unique_ptr<SceneObject> o, int index = -1);
  std::unique_ptr<SceneObject> releaseRoot(SceneObject* o);
  int rootIndex(const SceneObject* o) const;
  void queueDestroy(Object* o, float delay);
  void destroyQueued(bool all);
  RoutineHandle startRoutine(Component* host, Routine r);
  void stopRoutines(Component* host);
  size_t liveComponentCount() const;

 private:
  Engine() = default;
  ~Engine();
  void runStarts();
  void tickRoutines();
  void compact();
  enum Pass { kFixedPass, kUpdatePass, kLatePass };
  void runPass(Pass p);

  std::vector<std::unique_ptr<SceneObject>> m_roots;
  std::vector<Component*> m_slots;
  bool m_slotsHoles = false;
  // Per pass, the slots of components that may do something in it, in slot
  // order: a component whose default ran leaves the pass's list for good.
  std::vector<int> m_passSlots[3];
  int m_passDepth = 0;  // passes running; compact waits for them
  std::vector<Ref<Component>> m_pendingStart;
  struct Doomed {
    std::shared_ptr<ObjectHandle> h;
    double at;
  };
  std::vector<Doomed> m_doomed;
  std::vector<RoutineHandle> m_routines;
  std::vector<EngineSystem*> m_systems;
  std::string m_sceneName;
  bool m_sceneLoadFailed = false;
  std::string m_pendingScene;
  bool m_quit = false;
  bool m_inFrame = false;
};
