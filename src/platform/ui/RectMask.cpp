/*
 * Registers RectMask with an empty body, since it has no fields.
 */
#include "platform/ui/RectMask.h"

#include "platform/scene/ComponentRegistry.h"

REGISTER_COMPONENT(RectMask) {}
