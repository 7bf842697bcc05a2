/*
 * Remembers in a process-wide flag that the start was requested, logging only when the flag goes
 * up.
 */
#include "platform/host/SocialSdk.h"

#include "platform/base/Log.h"
#include "platform/scene/Engine.h"

namespace {
bool g_started = false;
}

void SocialSdk::start(const std::string& appId) {
  if (g_started) return;
  g_started = true;
  Log::info("social SDK started" + (appId.empty() ? std::string() : " for app " + appId) +
            " (no network)");
}

bool SocialSdk::started() { return g_started; }

void SocialSdk::resetForTest() { g_started = false; }

namespace {
// Initialised for its side effect: the reset is registered during static initialisation.
const bool g_resetRegistered = [] {
  Engine::addProcessReset([] { SocialSdk::resetForTest(); });
  return true;
}();
}  // namespace
