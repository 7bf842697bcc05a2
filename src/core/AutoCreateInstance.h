#pragma once
#include <memory>

#include "platform/scene/Component.h"
#include "platform/scene/ObjectTemplate.h"

// Stands in a scene or template for an object made from another template when
// the level is built.
class AutoCreateInstance : public Component {
 public:
  std::shared_ptr<ObjectTemplate> objectTemplate;

  // Replaces this object by an instance of `objectTemplate` (creators inside it
  // expanded too); returns the instance, or null when no template is set.
  SceneObject* createObjectAndDeleteSelf();
};
