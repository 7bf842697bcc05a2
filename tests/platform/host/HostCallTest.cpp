/*
 * With no host activity, the class lookup gives 0 and a call returns false, logging its name and
 * argument once.
 */
#include <gtest/gtest.h>

#include "platform/base/Log.h"
#include "platform/host/HostCall.h"

TEST(HostCallTest, DesktopHasNoActivityToCall) {
  LogCapture log;
  EXPECT_EQ(HostCall::findPlayerClass(), 0);
  EXPECT_FALSE(HostCall::callActivity("vibrate", {"200"}));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0], "host call vibrate(200) ignored: no host activity");
}
