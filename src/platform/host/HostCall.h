#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Calls into the host platform's application object (the Android activity on
// a phone). A desktop build has no host activity: calls are logged and
// dropped.
class HostCall {
 public:
  // Handle of the host's player class, or 0 when the host has none.
  static int32_t findPlayerClass();
  // Calls method `name` with `args` on the current activity; false when
  // there is no activity to call.
  static bool callActivity(const std::string& name, const std::vector<std::string>& args);
  // A short buzz of the device: the browser's vibration in the web build, a
  // no-op on the desktop. Every request is counted (tests).
  static void vibrate(int milliseconds);
  static int vibrationRequests();
};
