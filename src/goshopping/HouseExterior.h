#pragma once
#include "platform/scene/Component.h"

// Decoration of a house that nothing should bump into: its colliders go.
class HouseExterior : public Component {
 public:
  void awake() override;
};
