#pragma once
#include <cstdint>

// The GL objects a mesh or texture owns on the renderer's side. Filled and
// read only by the render system; `context` tells a stale slot (from a GL
// context that is gone) from a live one.
struct GpuSlot {
  uint32_t ids[3] = {0, 0, 0};
  uint64_t version = 0;
  uint32_t context = 0;
  int count = 0;  // index count or texture size, whatever the owner needs

  // Set by the render system while a context exists; frees a live slot.
  static void (*release)(GpuSlot& slot, bool texture);
};
