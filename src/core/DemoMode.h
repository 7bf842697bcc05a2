#pragma once
#include <string>

#include "platform/base/Ref.h"
#include "platform/scene/SceneObject.h"

// Whether a demo player drives the game (--autoplay).
class DemoMode {
 public:
  static bool enabled() { return s_enabled; }
  static void setEnabled(bool on) { s_enabled = on; }

  // The scene's "Canvas" (which holds the game's controller) as
  // SceneObject::find gives it, kept in `known` while it stays findable:
  // a search through every root each frame costs a busy level a few per
  // cent. A game scene has one object of that name.
  static SceneObject* canvas(Ref<SceneObject>& known) {
    SceneObject* c = known.get();
    if (!c || c->isDestroying() || !c->activeInHierarchy() || c->name != "Canvas") {
      c = SceneObject::find("Canvas");
      known = c;
    }
    return c;
  }

 private:
  static inline bool s_enabled = false;
};
