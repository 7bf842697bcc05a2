/*
 * Answers host requests without a host activity: activity calls become a log line, and vibrations
 * are counted and reach a browser only in the Emscripten build.
 */
#include "platform/host/HostCall.h"

#include "platform/base/Log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// Browsers without the call (desktop Safari) or that refuse it just stay still.
EM_JS(void, quartet_vibrate, (int ms), {
  if (navigator.vibrate) navigator.vibrate(ms);
});
#endif

namespace {
int g_vibrations = 0;
}  // namespace

int32_t HostCall::findPlayerClass() { return 0; }

bool HostCall::callActivity(const std::string& name, const std::vector<std::string>& args) {
  std::string list;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) list += ", ";
    list += args[i];
  }
  Log::info("host call " + name + "(" + list + ") ignored: no host activity");
  return false;
}

// Zero or negative durations are not counted; others count before the platform branch, so the
// tally is the same on every build.
void HostCall::vibrate(int milliseconds) {
  if (milliseconds <= 0) return;
  ++g_vibrations;
#ifdef __EMSCRIPTEN__
  quartet_vibrate(milliseconds);
#endif
}

int HostCall::vibrationRequests() { return g_vibrations; }
