/*
 * Starts the SDK twice and expects one log line; the started state outlives a test, so it is reset
 * before and after.
 */
#include <gtest/gtest.h>

#include "platform/base/Log.h"
#include "platform/host/SocialSdk.h"

TEST(SocialSdkTest, StartsOnceWithoutNetwork) {
  SocialSdk::resetForTest();
  LogCapture log;
  EXPECT_FALSE(SocialSdk::started());
  SocialSdk::start();
  SocialSdk::start();  // every scene start calls it again
  EXPECT_TRUE(SocialSdk::started());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0], "social SDK started (no network)");
  SocialSdk::resetForTest();
}
