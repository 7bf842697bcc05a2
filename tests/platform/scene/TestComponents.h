#pragma once
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/ComponentRegistry.h"

// Records its lifecycle calls as "<object>.<call>" into a shared journal.
class Recorder : public Component {
 public:
  static std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
  }
  void note(const char* what) { journal().push_back(name() + "." + what); }
  void awake() override { note("awake"); }
  void onEnable() override { note("onEnable"); }
  void start() override { note("start"); }
  void update() override { note("update"); }
  void fixedUpdate() override { note("fixedUpdate"); }
  void lateUpdate() override { note("lateUpdate"); }
  void onDisable() override { note("onDisable"); }
  void onDestroy() override { note("onDestroy"); }
};

// A component with content fields of every kind the templates use.
class Settings : public Component {
 public:
  int count = 0;
  float speed = 1;
  bool flag = false;
  std::string label;
  glm::vec3 offset{0};
  glm::vec4 tint{1};
  std::vector<int> list;
  Ref<SceneObject> target;
  Ref<Settings> peer;
};
