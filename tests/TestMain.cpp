#include <gtest/gtest.h>

#include "platform/base/Log.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Diagnostics go to captures in the tests that check them; keep the rest quiet.
  Log::setQuietBelow(Log::Level::Error);
  return RUN_ALL_TESTS();
}
