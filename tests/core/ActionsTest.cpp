/*
 * Steps the tween component Actions through frames of fixed length and compares what it writes to
 * transforms and UI colours, and when it calls back, with values worked out by hand. A typical
 * case sets the public fields, calls a run method, which puts the start state in place at once,
 * and then advances frames that carry the value towards its end. Because each frame has the same
 * length, a delay or duration translates directly into a frame count, and many checks rely on the
 * exact frame. Fields are set before the run that uses them, and the time scale, which the cases
 * share through static calls, is put back to 1 where it is changed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SceneFixture.h"
#include "core/Actions.h"
#include "platform/base/Time.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace {

// Steps of 0.25 s keep every sum exact in binary floating point.
constexpr float kStep = 0.25f;

class ActionsTest : public SceneFixture {
 protected:
  // Each call makes a new object, so two movers in one case do not write to the same transform.
  // The path runs from x = 0 to x = 10, so x reads as ten times the finished share of a pass: with
  // a duration of 1 s, one frame of 0.25 s adds 2.5.
  Actions* mover(float duration, float delay, int repeat = 1) {
    SceneObject* o = SceneObject::create("mover");
    auto* a = o->addComponent<Actions>();
    a->type = Actions::MoveTo;
    a->moveFromPosition = {0, 0, 0};
    a->moveToPosition = {10, 0, 0};
    a->duration = duration;
    a->delay = delay;
    a->repeat = repeat;
    return a;
  }
  static float x(Actions* a) { return a->transform().localPosition().x; }
  // Frame counts below are seconds times four: a 2 s delay is step(8), a 0.5 s pass is step(2).
  // Changing kStep shifts the expected values throughout.
  static void step(int n = 1) { frames(n, kStep); }
};

TEST_F(ActionsTest, DelayHoldsTheStartStateThenOnePassEndsExactlyWithTheCallback) {
  Actions* a = mover(1, 2);
  // Starts away from the path, so that the zero read right after runAction can only come from the
  // run itself, before any frame has passed.
  a->transform().setLocalPosition({5, 5, 5});
  int done = 0;
  Actions* got = nullptr;
  a->runAction(false, [&](Actions* c) {
    ++done;
    got = c;
    // Checked inside the callback because a check after the frame could not tell whether the
    // position was written before or after the call.
    EXPECT_FLOAT_EQ(x(c), 10) << "the end state is applied before the callback";
  });
  EXPECT_EQ(a->transform().localPosition(), glm::vec3(0)) << "start state applied at once";
  step(8);  // the 2 s delay
  EXPECT_FLOAT_EQ(x(a), 0);
  step();
  // The pass takes four frames after the delay: 2.5, 5, 7.5, 10. The callback belongs to the
  // fourth, so done is still 0 after the third.
  EXPECT_FLOAT_EQ(x(a), 2.5f);
  step(2);
  EXPECT_EQ(done, 0);
  step();
  EXPECT_FLOAT_EQ(x(a), 10);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(got, a);
  step(10);
  EXPECT_EQ(done, 1) << "idle after completion";
  EXPECT_FALSE(a->isRunning());
}

TEST_F(ActionsTest, RepeatCountsRunBackToBackAfterOneDelayWithOneCallback) {
  Actions* a = mover(0.5f, 1, 3);
  std::vector<float> xs;
  int done = 0;
  int doneAtFrame = -1;
  a->runAction(false, [&](Actions*) {
    ++done;
    // The callback runs inside step(), before that frame's x is pushed, so the size is one short
    // of the current frame. The third pass ends in frame 4 + 3 * 2 = 10, when xs holds 9 values.
    doneAtFrame = static_cast<int>(xs.size()) + 1;
  });
  for (int i = 0; i < 14; ++i) {
    step();
    xs.push_back(x(a));
  }
  // 4 frames of delay, then three passes of two frames each.
  std::vector<float> want = {0, 0, 0, 0, 5, 10, 5, 10, 5, 10, 10, 10, 10, 10};
  EXPECT_EQ(xs, want);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(doneAtFrame, 10);
}

// One cycle is six frames, four of delay and two of movement. While waiting, x rests at 10, the
// end of the last pass, and drops back only when the next pass moves: 10, 10, 10, 10, 5, 10.
TEST_F(ActionsTest, EndlessRepeatWaitsItsDelayBeforeEveryPassAndNeverCompletes) {
  Actions* a = mover(0.5f, 1, -1);
  int done = 0;
  a->runAction(false, [&](Actions*) { ++done; });
  std::vector<float> xs;
  for (int i = 0; i < 18; ++i) {
    step();
    xs.push_back(x(a));
  }
  std::vector<float> want = {0, 0, 0, 0, 5, 10, 10, 10, 10, 10, 5, 10, 10, 10, 10, 10, 5, 10};
  EXPECT_EQ(xs, want);
  EXPECT_EQ(done, 0);

  // A reverse loop on an endless tween never turns round.
  Actions* b = mover(0.5f, 1, -1);
  b->reverseLoopAnimation(false);
  float lowest = 10;
  for (int i = 0; i < 40; ++i) {
    step();
    // The first pass ends in the sixth frame, so later samples are either 10 while waiting or 5 in
    // the middle of a forward pass. A backward pass would go 5, 0 and pull the minimum below 5.
    if (i > 6) lowest = std::min(lowest, x(b));
  }
  EXPECT_GE(lowest, 5) << "only forward passes";
}

TEST_F(ActionsTest, ReverseRunsBackwardsAndReverseLoopAlternatesInLaterFrames) {
  Actions* a = mover(0.5f, 0);
  // With true the ends change places: x is set to 10 at once and falls by 5 a frame. A null
  // callback is accepted.
  a->runAction(true, nullptr);
  EXPECT_FLOAT_EQ(x(a), 10);
  step();
  EXPECT_FLOAT_EQ(x(a), 5);
  step();
  EXPECT_FLOAT_EQ(x(a), 0);

  Actions* b = mover(0.5f, 0);
  b->reverseLoopAnimation(false);
  std::vector<float> xs;
  // Nine frames show three passes. From the second one on, each takes three frames instead of two:
  // one that holds the turning point, one at half way and one at the end.
  for (int i = 0; i < 9; ++i) {
    step();
    xs.push_back(x(b));
  }
  // Forward in two frames; the backward run is started by a routine in the
  // next frame (after that frame's update), so it holds one frame, and so on.
  std::vector<float> want = {5, 10, 10, 5, 0, 0, 5, 10, 10};
  EXPECT_EQ(xs, want);
}

TEST_F(ActionsTest, SineArcPeaksAtMidPassAndVanishesAtTheEnd) {
  Actions* a = mover(1, 0);
  a->moveToPosition = {2, 0, 0};
  a->sinOffset = {0, 1, 0};
  a->runAction(false, nullptr);
  // Two of four frames is half the pass: the straight part gives x = 1, and the arc adds the whole
  // of sinOffset, y = 1.
  step(2);
  glm::vec3 mid = a->transform().localPosition();
  EXPECT_FLOAT_EQ(mid.x, 1);
  EXPECT_FLOAT_EQ(mid.y, 1);
  step(2);
  glm::vec3 end = a->transform().localPosition();
  EXPECT_FLOAT_EQ(end.x, 2);
  // Compared with a tolerance because the sine of pi in floating point comes out close to zero,
  // not exactly zero.
  EXPECT_NEAR(end.y, 0, 1e-6);
}

TEST_F(ActionsTest, GameTimeTweensHoldAtTimeScaleZeroRealTimeOnesRun) {
  Actions* game = mover(1, 0);
  Actions* real = mover(1, 0);
  real->useRealTime = true;
  game->runAction(false, nullptr);
  real->runAction(false, nullptr);
  // Frames still pass in real time at scale 0, so two of them take the real-time tween to 5 while
  // the other holds at 0. Back at scale 1 the held tween goes on from its start and is two frames
  // behind at the end.
  Time::setTimeScale(0);
  step(2);
  EXPECT_FLOAT_EQ(x(game), 0);
  EXPECT_FLOAT_EQ(x(real), 5);
  Time::setTimeScale(1);
  step(2);
  EXPECT_FLOAT_EQ(x(game), 5);
  EXPECT_FLOAT_EQ(x(real), 10);
}

TEST_F(ActionsTest, RotateAndScaleFollowTheirSettings) {
  SceneObject* o = SceneObject::create("spin");
  auto* r = o->addComponent<Actions>();
  r->type = Actions::RotateTo;
  r->rotateFrom = {0, 0, 0};
  r->rotateTo = {0, 90, 0};
  r->duration = 0.5f;
  // A second Actions on the same object: each component drives its own property, so rotation and
  // scale run side by side.
  auto* s = o->addComponent<Actions>();
  s->type = Actions::ScaleTo;
  s->scaleFrom = {1, 1, 1};
  s->scaleTo = {3, 3, 3};
  s->duration = 0.5f;
  r->runAction(false, nullptr);
  s->runAction(false, nullptr);
  step();
  // The normalised blend matches the true angle here only because the sample falls at the
  // midpoint; at a quarter of the pass it would differ slightly from 22.5 degrees. A check at
  // another fraction needs a different expected value.
  EXPECT_NEAR(o->transform().localEulerAngles().y, 45, 1e-3) << "nlerp of a symmetric pair is the half angle";
  EXPECT_FLOAT_EQ(o->transform().localScale().x, 2);
  step();
  EXPECT_NEAR(o->transform().localEulerAngles().y, 90, 1e-3);
  EXPECT_EQ(o->transform().localScale(), glm::vec3(3));
}

TEST_F(ActionsTest, SiblingRunsGiveTheCallbackToTheLongestAndShareTheDelay) {
  SceneObject* o = SceneObject::create("pair");
  auto* shortOne = o->addComponent<Actions>();
  shortOne->type = Actions::ScaleTo;
  shortOne->scaleFrom = glm::vec3(0);
  shortOne->scaleTo = glm::vec3(1);
  shortOne->duration = 0.5f;
  auto* longOne = o->addComponent<Actions>();
  longOne->type = Actions::MoveTo;
  longOne->moveToPosition = {10, 0, 0};
  longOne->duration = 1.0f;
  Actions* got = nullptr;
  int calls = 0;
  // Started on the shorter tween on purpose: the callback must still arrive from the sibling that
  // ends last. With the shared 0.5 s delay the scale ends in frame 4 and the move in frame 6.
  shortOne->runAllSiblingActions(false, [&](Actions* c) {
    got = c;
    ++calls;
  }, 0.5f);
  EXPECT_FLOAT_EQ(shortOne->delay, 0.5f) << "the delay setting stays changed";
  EXPECT_FLOAT_EQ(longOne->delay, 0.5f);
  step(2);
  EXPECT_FLOAT_EQ(o->transform().localScale().x, 0) << "both wait the delay";
  EXPECT_FLOAT_EQ(o->transform().localPosition().x, 0);
  step(2);
  EXPECT_FLOAT_EQ(o->transform().localScale().x, 1);
  EXPECT_EQ(calls, 0);
  step(2);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(got, longOne);

  // Without a delay the callback goes by duration + delay.
  shortOne->delay = 1.0f;  // 1.5 in all
  longOne->delay = 0.0f;   // 1.0 in all
  got = nullptr;
  // This form passes no delay, and each component keeps the one it has. The totals are now 1.5 s
  // against 1.0 s, so the callback changes hands although longOne still has the longer duration.
  shortOne->runAllSiblingActionsNoDelay(false, [&](Actions* c) { got = c; });
  EXPECT_FLOAT_EQ(shortOne->delay, 1.0f);
  step(8);
  EXPECT_EQ(got, shortOne);
}

TEST_F(ActionsTest, SceneListenersRunOnceUnlessCallbackOnceIsOffAndRunCallbacksAreReplaced) {
  Actions* a = mover(0.25f, 0);
  int scene = 0, first = 0, second = 0;
  a->_action.add([&](Actions*) { ++scene; });
  a->runAction(false, [&](Actions*) { ++first; });
  // A duration of 0.25 s makes each run in this case a single frame, so the restart must come
  // before the next step() for the first callback to be dropped.
  a->runAction(false, [&](Actions*) { ++second; });  // restarts; the first callback is dropped
  step();
  EXPECT_EQ(scene, 1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  a->runAction(false, nullptr);
  step();
  EXPECT_EQ(scene, 1) << "the event was replaced by an empty one";
  EXPECT_EQ(second, 1);

  Actions* b = mover(0.25f, 0);
  // With the flag off, the listener added straight to _action survives a finished run, so two runs
  // count it twice. The callback handed to runAction lasts for its own run only.
  b->_callbackOnce = false;
  int kept = 0, run = 0;
  b->_action.add([&](Actions*) { ++kept; });
  b->runAction(false, [&](Actions*) { ++run; });
  step();
  b->runAction(false, nullptr);
  step();
  EXPECT_EQ(kept, 2);
  EXPECT_EQ(run, 1) << "a new run removes the listener the last run added";
}

// An image of a derived kind: collected, but its colour is its own.
class FancyImage : public Image {};

TEST_F(ActionsTest, ColourAndAlphaReachOnlyPlainControlsActiveAtFirstInit) {
  SceneObject* root = SceneObject::create("panel");
  auto* bg = root->addComponent<Image>();
  bg->color = {1, 1, 1, 1};
  SceneObject* label = SceneObject::create("label", root);
  auto* text = label->addComponent<Text>();
  text->color = {1, 0, 0, 0.5f};
  SceneObject* hidden = SceneObject::create("hidden", root);
  auto* hiddenImg = hidden->addComponent<Image>();
  hiddenImg->color = {0, 1, 0, 1};
  // Must happen before either tween collects its controls, because an inactive child is passed
  // over at that moment and not picked up later.
  hidden->setActive(false);
  SceneObject* fancy = SceneObject::create("fancy", root);
  auto* fancyImg = fancy->addComponent<FancyImage>();
  fancyImg->color = {0, 0, 1, 1};

  auto* fade = root->addComponent<Actions>();
  fade->type = Actions::AlphaTo;
  fade->alphaFrom = 0;
  fade->alphaTo = 1;
  fade->duration = 0.5f;
  auto* tint = root->addComponent<Actions>();
  tint->type = Actions::ColorTo;
  tint->colorFrom = {0, 0, 0, 1};
  tint->colorTo = {1, 1, 0, 1};
  tint->duration = 0.5f;
  // Fixes the set of controls for tint now, while hidden is inactive. tint runs only after hidden
  // has been switched on, so without this early call its collection would come too late for the
  // case.
  tint->init();
  fade->runAction(false, nullptr);
  hidden->setActive(true);  // too late to be collected by either
  EXPECT_FLOAT_EQ(text->color.a, 0);
  EXPECT_FLOAT_EQ(bg->color.a, 0);
  step();
  // Half way the tween's alpha is 0.5. The text had 0.5 when collected, giving 0.5 * 0.5 = 0.25,
  // while the background had 1 and gets 0.5.
  EXPECT_FLOAT_EQ(text->color.a, 0.25f);
  EXPECT_FLOAT_EQ(bg->color.a, 0.5f);
  step();
  EXPECT_FLOAT_EQ(text->color.a, 0.5f) << "scaled by the alpha it had when collected";
  EXPECT_EQ(text->color, Color(1, 0, 0, 0.5f)) << "red, green and blue kept";
  EXPECT_FLOAT_EQ(bg->color.a, 1);
  EXPECT_EQ(hiddenImg->color, Color(0, 1, 0, 1));
  EXPECT_EQ(fancyImg->color, Color(0, 0, 1, 1));

  tint->runAction(false, nullptr);
  step();
  EXPECT_EQ(bg->color, Color(0.5f, 0.5f, 0, 1));
  // Unlike the alpha tween, the colour tween writes all four channels unscaled: the text's alpha
  // goes from 0.5 to 1, and red and green are half way from 0 to 1.
  EXPECT_EQ(text->color, Color(0.5f, 0.5f, 0, 1));
  EXPECT_EQ(hiddenImg->color, Color(0, 1, 0, 1)) << "activated after the first init: never collected";
  EXPECT_EQ(fancyImg->color, Color(0, 0, 1, 1));
}

TEST_F(ActionsTest, UnknownTypeAndZeroRepeatNeverAnimateNorComplete) {
  Actions* a = mover(0.25f, 0);
  a->type = Actions::Unknown;
  int done = 0;
  a->runAction(false, [&](Actions*) { ++done; });
  Actions* b = mover(0.25f, 0, 0);
  b->runAction(false, [&](Actions*) { ++done; });
  // Four times the one-frame duration, ample for a pass and its callback had either component
  // started one.
  step(4);
  EXPECT_EQ(done, 0);
  EXPECT_FLOAT_EQ(x(b), 0);
}

TEST_F(ActionsTest, RunWhenEnableAndRunAfterLoadStartByThemselves) {
  SceneObject* o = SceneObject::create("auto");
  // Inactive while the fields are filled in, so that the setActive(true) below is the enabling
  // that starts the run, with its settings complete.
  o->setActive(false);
  auto* a = o->addComponent<Actions>();
  a->type = Actions::MoveTo;
  a->moveToPosition = {10, 0, 0};
  a->duration = 0.5f;
  a->runWhenEnable = true;
  o->setActive(true);
  step(2);
  EXPECT_FLOAT_EQ(x(a), 10);
  o->setActive(false);
  o->setActive(true);
  EXPECT_FLOAT_EQ(x(a), 0) << "restarted by being enabled again";

  SceneObject* p = SceneObject::create("loaded");
  auto* b = p->addComponent<Actions>();
  b->type = Actions::MoveTo;
  b->moveToPosition = {10, 0, 0};
  b->duration = 0.5f;
  // Set on an object that is already active, so the flag has to be read after addComponent
  // returns; the frames below then start the run.
  b->_runAfterLoad = true;
  b->reverseLoop = true;
  step(6);
  EXPECT_LT(x(b), 10) << "came back";
}

}  // namespace

namespace {

TEST_F(ActionsTest, CopiesKeepTheKindOfTweenAndItsSettings) {
  Actions* a = mover(0.5f, 0.25f, 3);
  a->type = Actions::RotateTo;
  a->rotateTo = {0, 45, 0};
  a->useRealTime = true;
  SceneObject* copy = SceneObject::instantiate(a->gameObject());
  // Asserted, not just expected, because the lines below dereference the result. The same holds
  // for the component found on the copy.
  ASSERT_NE(copy, nullptr);
  Actions* b = copy->getComponent<Actions>();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->type, Actions::RotateTo);
  EXPECT_EQ(b->rotateTo, glm::vec3(0, 45, 0));
  EXPECT_EQ(b->repeat, 3);
  EXPECT_FLOAT_EQ(b->delay, 0.25f);
  EXPECT_TRUE(b->useRealTime);
  // Not to be confused with repeat, the setting, which the copy holds as 3.
  EXPECT_EQ(b->_repeat, 0) << "run-time state is not copied";
}

}  // namespace
