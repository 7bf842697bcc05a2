#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Component.h"

// Application settings kept in the scene; starts the social SDK at creation.
class MyPlayerSet : public Component {
 public:
  std::string AppName;
  std::string Version;
  std::vector<std::string> icons;  // texture resource paths
  int32_t VersionCode = 1;
  std::string PackageName;
  std::string SocialAppID;

  void awake() override;
  void Excute() {}
};
