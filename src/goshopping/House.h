#pragma once
#include <cstdint>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

// A house of the street: turns the parts under its child "main" into debris
// pieces (after flattening grouped parts) and counts them.
class House : public Component {
 public:
  float life = 100;
  bool _initialized = false;
  Ref<SceneObject> _main;
  int32_t _garbageCount = 0;

  void init();
  int32_t getGarbageCount() const { return _garbageCount; }

  void start() override;
};
