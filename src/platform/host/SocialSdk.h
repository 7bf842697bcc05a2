#pragma once
#include <string>

// Start-up of the social-network SDK. The desktop build has no SDK and no
// network: starting only records that it happened.
class SocialSdk {
 public:
  // Starts once; later calls do nothing. The id is informational: the SDK
  // takes its real application id from its own settings.
  static void start(const std::string& appId = "");
  static bool started();
  static void resetForTest();
};
