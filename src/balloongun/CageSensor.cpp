/*
 * Reduces trigger entries to the first one for each enemy: the layer test drops other objects, and
 * the killers map drops further parts of an enemy already in it.
 */
#include "balloongun/CageSensor.h"

#include "balloongun/BalloonGun.h"
#include "balloongun/Killer.h"
#include "core/Utils.h"
#include "platform/physics/Collider.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Layers.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(CageSensor) {}

void CageSensor::onTriggerEnter(Collider* other) {
  SceneObject* o = other ? other->gameObject() : nullptr;
  if (!o || o->layer != Layers::nameToLayer("enemy")) return;
  Killer* k = o->getComponentInParent<Killer>();
  if (!k || killers.count(k->instanceId())) return;
  k->isCatched = true;
  killers[k->instanceId()] = Ref<Killer>(k);
  // The coin appears at the part that came in first.
  if (BalloonGun* gun = Utils::getMainScript<BalloonGun>()) gun->onGetCoinsMessage(o->transform().position(), 1);
}
