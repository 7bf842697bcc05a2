#pragma once
#include <memory>

#include "platform/scene/Component.h"
#include "platform/scene/ObjectTemplate.h"

// Stands in a scene or template for an object made from another template when
// the level is built.
class AutoCreateInstance : public Component {
 public:
  // Deeper nesting of templates through creators is taken for a mistake.
  static constexpr int MAX_DEPTH = 16;

  std::shared_ptr<ObjectTemplate> objectTemplate;

  // Replaces this object by an instance of `objectTemplate` (creators inside it
  // expanded too); returns the instance, or null when no template is set. A
  // template that holds a creator of itself (directly or through others), or
  // nesting deeper than MAX_DEPTH, is not expanded further: one log line, and
  // that creator stays as it is.
  SceneObject* createObjectAndDeleteSelf();

  // Expands every creator on `root` and its active descendants, all collected
  // first in depth-first order. A creator inside another creator's object
  // goes with that object before its turn (a content error, logged).
  static void expandAll(SceneObject* root);
};
