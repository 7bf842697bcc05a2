/*
 * Registers the component and exposes its creator reference to content.
 */
#include "goshopping/Bridge.h"

#include "goshopping/BridgeCreator.h"
#include "platform/scene/ComponentRegistry.h"

REGISTER_COMPONENT(Bridge) { t.field("creator", &Bridge::creator); }
