/*
 * Looks the object up through the collider, so hits store none.
 */
#include "platform/physics/RaycastHit.h"

#include "platform/physics/Collider.h"

SceneObject* RaycastHit::gameObject() const { return collider ? collider->gameObject() : nullptr; }
