// The game services' process-wide state, reset with the engine's
// (Engine::resetProcessState): the random-index keys' memory, the store
// scope set by hand, demo mode and the canvas found last.
#include "core/DemoMode.h"
#include "core/GlobalData.h"
#include "core/Lang.h"
#include "core/Utils.h"
#include "platform/scene/Engine.h"

namespace {
const bool g_registered = [] {
  Engine::addProcessReset([] {
    GlobalData::resetRandomKeysForTest();
    GlobalData::setScope("");
    DemoMode::setEnabled(false);
    Utils::s_canvas = {};
    Lang::reset();
  });
  return true;
}();
}  // namespace
