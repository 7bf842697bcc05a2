/*
 * Registers a plain marker component with `receiveCount` as its content field.
 */
#include "goshopping/Mall.h"

#include "platform/scene/ComponentRegistry.h"

REGISTER_COMPONENT(Mall) { t.field("receiveCount", &Mall::receiveCount); }
