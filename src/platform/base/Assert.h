#pragma once
#include <cstdlib>

#include "platform/base/Log.h"

// Q_ASSERT(cond): for what must never happen whatever content, the store or
// the player do, i.e. a fault in our own code. On in Debug and sanitizer
// builds (QUARTET_ASSERTS), where a failure logs the condition and its place
// and aborts; compiled out of Release, where the condition is not evaluated.
// What content or players can cause keeps its guard and log line instead.
#if !defined(NDEBUG) || defined(QUARTET_ASSERTS)
#define Q_ASSERTS_ON 1
#define Q_ASSERT(cond)                                                                         \
  ((cond) ? static_cast<void>(0)                                                               \
          : (Log::error(std::string("assertion failed: ") + #cond + " at " + __FILE__ + ":" + \
                        std::to_string(__LINE__)),                                             \
             std::abort()))
#else
#define Q_ASSERTS_ON 0
#define Q_ASSERT(cond) static_cast<void>(sizeof(!(cond)))
#endif
