#pragma once
#include "platform/scene/Component.h"
#include "platform/scene/ComponentRegistry.h"

// Base of each scene's main controller (found on "Canvas" or a direct child
// of it). The command line's report asks it for its state.
class MainController : public Component {
 public:
  // Adds the controller's state ("_mode", "_level", ...) to `out`.
  virtual void report(Json& out) const { (void)out; }
};
