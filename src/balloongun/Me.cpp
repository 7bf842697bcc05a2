/*
 * Runs the stored callback on the first contact with an enemy and then drops it, so further parts
 * of the same enemy stay silent until setCallback is called again. An object on the enemy layer
 * without a Killer above it counts too.
 */
#include "balloongun/Me.h"

#include "balloongun/Bow.h"
#include "balloongun/Killer.h"
#include "platform/physics/Collider.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Layers.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(Me) { t.field("bow", &Me::bow); }

void Me::onTriggerEnter(Collider* other) {
  SceneObject* o = other ? other->gameObject() : nullptr;
  if (!o || o->layer != Layers::nameToLayer("enemy") || !_callback) return;
  if (Killer* k = o->getComponentInParent<Killer>())
    if (k->isFlyAway()) return;
  // Forget it first: the callback may register again.
  auto cb = std::move(_callback);
  _callback = nullptr;
  cb();
}
