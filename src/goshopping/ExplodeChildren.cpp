/*
 * Empties a group by reparenting or destroying its children, either on start or on request, then
 * optionally destroys the group itself.
 */
#include "goshopping/ExplodeChildren.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(ExplodeChildren) {
  t.field("explodeWhenStart", &ExplodeChildren::explodeWhenStart);
  t.field("destroyParent", &ExplodeChildren::destroyParent);
}

void ExplodeChildren::start() {
  if (explodeWhenStart) explodeChildren();
}

void ExplodeChildren::explodeChildren() {
  SceneObject* self = gameObject();
  SceneObject* parent = self->parent();
  // Each pass takes child 0 out of the list, so the loop ends without an index.
  while (self->childCount() > 0) {
    SceneObject* c = self->child(0);
    if (c->activeSelf() && parent) {
      c->setParent(parent, true);
    } else {
      c->setParent(nullptr, true);
      SceneObject::destroyImmediate(c);
    }
  }
  // This comes last because it destroys the object that owns this component.
  if (destroyParent) SceneObject::destroyImmediate(self);
}
