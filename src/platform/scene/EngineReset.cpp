// Engine::resetProcessState: the engine's own process-wide state (time, input,
// screen, random generator, content root, layer names) in one place; every
// other piece of global state registers its reset with addProcessReset beside
// the code that owns it, so the scene layer includes none of the subsystems.
#include <vector>

#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Layers.h"
#include "platform/scene/Resources.h"

namespace {
// Function-local so hooks registered from other files' static objects find it
// constructed whatever the order of static initialisation.
std::vector<std::function<void()>>& hooks() {
  static std::vector<std::function<void()>> h;
  return h;
}
}  // namespace

void Engine::addProcessReset(std::function<void()> reset) { hooks().push_back(std::move(reset)); }

void Engine::resetProcessState() {
  clear();
  m_sceneName.clear();
  m_pendingScene.clear();
  m_quit = false;
  Time::reset();
  Input::reset();
  Random::initState(0);
  Screen::setSize(540, 960);
  // The root first: layer names and the subsystems' settings are read from it.
  Resources::setRoot(Resources::defaultRoot());
  Layers::loadSettings();
  // Then the subsystems (store, audio, physics, renderer, host stubs) and the
  // layers above, each of which registered its own part.
  for (const auto& h : hooks()) h();
}
