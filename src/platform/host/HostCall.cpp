#include "platform/host/HostCall.h"

#include "platform/base/Log.h"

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
