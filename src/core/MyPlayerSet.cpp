#include "core/MyPlayerSet.h"

#include "platform/host/SocialSdk.h"
#include "platform/scene/ComponentRegistry.h"

REGISTER_COMPONENT(MyPlayerSet) {
  t.field("AppName", &MyPlayerSet::AppName);
  t.field("Version", &MyPlayerSet::Version);
  t.field("icons", &MyPlayerSet::icons);
  t.field("VersionCode", &MyPlayerSet::VersionCode);
  t.field("PackageName", &MyPlayerSet::PackageName);
  t.field("SocialAppID", &MyPlayerSet::SocialAppID);
}

// The SDK takes its application id from its own settings, not SocialAppID.
void MyPlayerSet::awake() { SocialSdk::start(); }
