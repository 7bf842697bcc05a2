#include "core/AutoCreateInstance.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(AutoCreateInstance) { t.field("objectTemplate", &AutoCreateInstance::objectTemplate); }

SceneObject* AutoCreateInstance::createObjectAndDeleteSelf() {
  if (!objectTemplate) return nullptr;
  SceneObject* self = gameObject();
  Transform& tr = self->transform();
  SceneObject* made = objectTemplate->instantiate(tr.position(), tr.rotation(), self->parent());
  if (!made) return nullptr;
  made->transform().setLocalScale(tr.localScale());
  Ref<SceneObject> keep(made);
  for (AutoCreateInstance* c : made->getComponentsInChildren<AutoCreateInstance>(false)) {
    Ref<AutoCreateInstance> rc(c);
    if (rc) rc->createObjectAndDeleteSelf();
  }
  SceneObject::destroyImmediate(self);
  return keep.get();
}
