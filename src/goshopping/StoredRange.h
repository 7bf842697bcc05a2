#pragma once
#include <cstdint>

// A level read from the store, held to lo … hi: a hand-edited or corrupt
// value (a million crew upgrades, INT32_MIN) must not size the crew, overflow
// a formula or loop for ever. A value outside is logged once per key and
// value, and the nearest end of the range is used; the store is left as it is.
int32_t storedInRange(const char* key, int32_t lo, int32_t hi);
