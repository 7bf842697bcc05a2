/*
 * Registers a component whose trigger callback ignores the contact.
 */
#include "nogravityrace/FireTrigger.h"

#include "platform/scene/ComponentRegistry.h"

REGISTER_COMPONENT(FireTrigger) {}

void FireTrigger::onTriggerStay(Collider*) {}
