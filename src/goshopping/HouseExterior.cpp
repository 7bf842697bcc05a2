/*
 * Destroys the colliders immediately in `awake`, so they are gone before this component's `start`.
 */
#include "goshopping/HouseExterior.h"

#include "platform/physics/Collider.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(HouseExterior) {}

void HouseExterior::awake() {
  for (Collider* c : gameObject()->getComponentsInChildren<Collider>()) SceneObject::destroyImmediate(c);
}
