#pragma once
#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class BridgeCreator;

// Marks the unloading bridge of a level.
class Bridge : public Component {
 public:
  Ref<BridgeCreator> creator;

  void onTriggerEnter(Collider*) override {}
};
