/*
 * Registers Animator with its playback speed as a content field.
 */
#include "platform/scene/Animator.h"

#include "platform/scene/ComponentRegistry.h"

REGISTER_COMPONENT(Animator) { t.field("speed", &Animator::speed); }
