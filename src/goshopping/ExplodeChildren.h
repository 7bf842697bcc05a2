#pragma once
#include "platform/scene/Component.h"

// Moves the parts of a group up into the group's parent, so that each
// becomes a separate piece; inactive parts are dropped.
class ExplodeChildren : public Component {
 public:
  bool explodeWhenStart = false;
  bool destroyParent = true;

  void explodeChildren();

  void start() override;
};
