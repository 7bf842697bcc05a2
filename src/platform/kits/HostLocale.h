#pragma once
#include <string>
#include <vector>

// The languages the device's user prefers, most wanted first, as BCP 47-ish
// tags ("zh-CN", "es", "en-US"; SDL writes "zh_CN"): the system's list on the
// desktop, the browser's navigator.languages on the web. Empty when unknown.
class HostLocale {
 public:
  static std::vector<std::string> preferred();
};
