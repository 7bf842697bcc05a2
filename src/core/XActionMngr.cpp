/*
 * Registers the component type with an empty body, listing no fields.
 */
#include "core/XActionMngr.h"

#include "platform/scene/ComponentRegistry.h"

REGISTER_COMPONENT(XActionMngr) {}
