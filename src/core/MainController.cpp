/*
 * Registers MainController as a component type, binding no fields.
 */
#include "core/MainController.h"

REGISTER_COMPONENT(MainController) {}
