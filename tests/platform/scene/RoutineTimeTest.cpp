/*
 * Checks what depends on the frame loop: coroutine waits in game and real time, fixed steps, and
 * pointer input, along with the random generator. Host's routines append to its log when they
 * resume, so the log shows which waits have ended. Tests start a routine, play a number of frames,
 * by default 1/60 s each, and compare.
 */
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "platform/base/Random.h"
#include "platform/scene/SceneObject.h"

namespace {

using RoutineTimeTest = SceneFixture;

// These member coroutines hold a plain pointer to their Host and write to its log on resuming, so
// none may resume once the host is gone. The tag is kept as a pointer too; the tests pass string
// literals, which outlive any wait.
struct Host : Component {
  std::vector<std::string> log;
  Routine waits() {
    log.push_back("begin");
    co_await NextFrame{};
    log.push_back("frame");
    co_await WaitForSeconds(0.1f);
    log.push_back("game");
    co_await WaitForSecondsRealtime(0.1f);
    log.push_back("real");
  }
  Routine gameWait(float s, const char* tag) {
    co_await WaitForSeconds(s);
    log.push_back(tag);
  }
  Routine realWait(float s, const char* tag) {
    co_await WaitForSecondsRealtime(s);
    log.push_back(tag);
  }
};

TEST_F(RoutineTimeTest, RoutineRunsToFirstWaitThenResumesInLaterFramesOnly) {
  auto* h = SceneObject::create("h")->addComponent<Host>();
  h->startRoutine(h->waits());
  EXPECT_EQ(h->log, (std::vector<std::string>{"begin"}));
  frames(1);
  EXPECT_EQ(h->log.size(), 2u);
  frames(5);  // 0.083 s
  EXPECT_EQ(h->log.size(), 2u);
  // Seven frames since the wait began make 0.117 s, past the 0.1 s that five frames (0.083 s) had
  // not reached. The real-time wait starts only now and needs its own seven frames.
  frames(2);
  EXPECT_EQ(h->log.size(), 3u);
  frames(7);
  EXPECT_EQ(h->log.back(), "real");
}

TEST_F(RoutineTimeTest, ZeroWaitNeverFiresInTheStartingFrame) {
  auto* h = SceneObject::create("h")->addComponent<Host>();
  // Even a wait of zero suspends the routine, so the log is still empty when startRoutine returns.
  h->startRoutine(h->gameWait(0, "done"));
  EXPECT_TRUE(h->log.empty());
  frames(1);
  EXPECT_EQ(h->log.size(), 1u);
}

TEST_F(RoutineTimeTest, TimeScaleZeroStopsGameWaitsButNotRealOnes) {
  auto* h = SceneObject::create("h")->addComponent<Host>();
  h->startRoutine(h->gameWait(1, "game"));
  h->startRoutine(h->realWait(1, "real"));
  Time::setTimeScale(0);
  // 90 frames are 1.5 s of real time, enough for the real wait, while the game wait has not
  // advanced at all.
  frames(90);
  EXPECT_EQ(h->log, (std::vector<std::string>{"real"}));
  Time::setTimeScale(1);
  // One frame more than the 60 that make up a second, so rounding cannot leave the wait just
  // short.
  frames(61);
  EXPECT_EQ(h->log, (std::vector<std::string>{"real", "game"}));
}

TEST_F(RoutineTimeTest, DeactivatedOrDestroyedHostCancelsForGood) {
  SceneObject* o = SceneObject::create("h");
  auto* h = o->addComponent<Host>();
  h->startRoutine(h->gameWait(0.5f, "fired"));
  frames(10);
  o->setActive(false);
  // A routine that was merely paused would have about 0.33 s left and would fire in the second set
  // of 60 frames; the empty log shows it was cancelled.
  frames(60);
  o->setActive(true);
  frames(60);
  EXPECT_TRUE(h->log.empty());
  // Cancelling ends only the old routine: the host is active again and can start new ones.
  EXPECT_FALSE(h->startRoutine(h->gameWait(0, "x"))->stopped);
  SceneObject::destroy(o);
  frames(3);  // the frame is freed without touching the dead host
}

TEST_F(RoutineTimeTest, InactiveHostCannotStartRoutines) {
  SceneObject* o = SceneObject::create("h");
  auto* h = o->addComponent<Host>();
  o->setActive(false);
  // A refused start still returns a routine, marked as stopped, and activating the host later does
  // not revive it.
  auto r = h->startRoutine(h->gameWait(0, "x"));
  EXPECT_TRUE(r->stopped);
  o->setActive(true);
  frames(3);
  EXPECT_TRUE(h->log.empty());
}

TEST_F(RoutineTimeTest, FixedStepsFollowGameTimeAndTheCappedFrameStep) {
  struct Counter : Component {
    int fixed = 0;
    float seenDt = 0;
    void fixedUpdate() override {
      ++fixed;
      seenDt = Time::deltaTime();
    }
  };
  auto* c = SceneObject::create("c")->addComponent<Counter>();
  frames(1, 0.02f);  // start frame: no fixed update for the new component yet
  // Counting from here keeps the checks independent of what the start frame did.
  int base = c->fixed;
  frames(50, 0.02f);
  EXPECT_EQ(c->fixed - base, 50);
  EXPECT_FLOAT_EQ(c->seenDt, 0.02f);
  Time::setTimeScale(0);
  frames(30, 0.02f);
  EXPECT_EQ(c->fixed - base, 50);
  Time::setTimeScale(1);
  double before = Time::time();
  // Uncapped, 5 s would need 250 steps of 0.02 s. The limit checked below is 17 steps, or 0.34 s,
  // while unscaledDeltaTime still reports the full 5 s.
  frames(1, 5.0f);  // a stall: capped
  EXPECT_NEAR(Time::time() - before, Time::maximumDeltaTime(), 1e-6);
  EXPECT_LE(c->fixed - base, 50 + 17);
  EXPECT_NEAR(Time::unscaledDeltaTime(), 5.0f, 1e-6);
}

TEST_F(RoutineTimeTest, PointerTapSpansTwoFrames) {
  // Press and release are queued before the same frame, yet the release is held back to the next
  // one, so a quick tap shows as a press first and a release after.
  Input::queueDown({10, 20});
  Input::queueUp({10, 20});
  frames(1);
  EXPECT_TRUE(Input::getMouseButtonDown(0));
  EXPECT_TRUE(Input::getMouseButton(0));
  EXPECT_FALSE(Input::getMouseButtonUp(0));
  frames(1);
  EXPECT_FALSE(Input::getMouseButtonDown(0));
  EXPECT_TRUE(Input::getMouseButtonUp(0));
  EXPECT_FALSE(Input::getMouseButton(0));
  EXPECT_EQ(Input::mousePosition().y, 20);
  frames(1);
  EXPECT_FALSE(Input::getMouseButtonUp(0));
  EXPECT_FALSE(Input::getMouseButtonDown(1));
}

TEST_F(RoutineTimeTest, RandomRangesAndStateRestore) {
  Random::initState(42);
  bool sawMin = false;
  for (int i = 0; i < 2000; ++i) {
    // The integer range leaves out its upper bound while the float range may return it, hence
    // ASSERT_LT here and ASSERT_LE below.
    int v = Random::range(0, 3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);
    sawMin |= v == 0;
    float f = Random::range(0.0f, 1.0f);
    ASSERT_GE(f, 0.0f);
    ASSERT_LE(f, 1.0f);
    ASSERT_LE(glm::length(Random::insideUnitCircle()), 1.0f + 1e-6f);
    ASSERT_LE(glm::length(Random::insideUnitSphere()), 1.0f + 1e-6f);
  }
  EXPECT_TRUE(sawMin);
  // An empty integer range returns its lower bound.
  EXPECT_EQ(Random::range(5, 5), 5);
  // Restoring a saved state must repeat the draw that followed the save, just as seeding twice
  // with 7 repeats the first draw.
  auto saved = Random::state();
  int a = Random::range(0, 1000000);
  Random::setState(saved);
  EXPECT_EQ(Random::range(0, 1000000), a);
  Random::initState(7);
  int s1 = Random::range(0, 1000000);
  Random::initState(7);
  EXPECT_EQ(Random::range(0, 1000000), s1);
}

}  // namespace
