#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

// Tests that need an OpenGL context skip where none can be made (a machine
// without Mesa's EGL), unless QUARTET_REQUIRE_GL=1 says one must exist: CI
// sets it, so a broken GL set-up fails there instead of passing quietly.
inline bool glRequired() {
  const char* v = std::getenv("QUARTET_REQUIRE_GL");
  return v && std::strcmp(v, "1") == 0;
}

// Ends the test (or SetUp): a failure when GL is required, else a skip.
#define SKIP_WITHOUT_GL(why)          \
  do {                                \
    if (glRequired()) {               \
      FAIL() << why;                  \
    } else {                          \
      GTEST_SKIP() << why;            \
    }                                 \
  } while (0)
