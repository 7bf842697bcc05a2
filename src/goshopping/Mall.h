#pragma once
#include <cstdint>

#include "platform/scene/Component.h"

// Marks the mall of a street.
class Mall : public Component {
 public:
  int32_t receiveCount = 0;

  void onTriggerEnter(Collider*) override {}
};
