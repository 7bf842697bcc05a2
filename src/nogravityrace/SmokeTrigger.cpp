/*
 * Filters the spray's particle hits by tag and passes each to the FireElement found through the
 * hit object's parents.
 */
#include "nogravityrace/SmokeTrigger.h"

#include "nogravityrace/FireElement.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(SmokeTrigger) {}

void SmokeTrigger::onParticleCollision(SceneObject* other) {
  if (!other || other->tag != "fire") return;
  if (FireElement* fire = other->getComponentInParent<FireElement>(true)) fire->onSprayed();
}
