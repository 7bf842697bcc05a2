// Engine::resetProcessState: every process-wide setting in one place, so a
// new piece of global state has one obvious home for its reset.
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/kits/SocialSdk.h"
#include "platform/physics/Physics.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/RenderSystem.h"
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
  Prefs::close();
  Prefs::setBusyTimeoutMs(2000);
  Audio::useRecording();
  Audio::reset();
  // The root first: layer names and physics settings are read from it.
  Resources::setRoot(Resources::defaultRoot());
  Layers::loadSettings();
  Physics::loadSettings();
  RenderSystem::instance().resetOptions();
  SocialSdk::resetForTest();
  for (const auto& h : hooks()) h();
}
