/*
 * Defines the shared release hook, null until the render system sets it.
 */
#include "platform/render/GpuSlot.h"

void (*GpuSlot::release)(GpuSlot& slot, bool texture) = nullptr;
