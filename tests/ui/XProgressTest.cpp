/*
 * These tests check a progress bar that writes a value to a filled image and, if there is one, a
 * percentage to a text. A value is either applied at once or approached over one second of scaled
 * game time, advanced frame by frame. The image holds the actual progress, so reading it back
 * gives the clamped fill.
 */
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "platform/base/Time.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ui/XProgress.h"

namespace {

class XProgressTest : public SceneFixture {
 protected:
  // A bar found by its children "fore" and (optionally) "title".
  XProgress* bar(bool withTitle) {
    SceneObject* o = SceneObject::create("progress");
    fill = SceneObject::create("fore", o)->addComponent<Image>();
    fill->type = Image::Filled;
    fill->fillAmount = 0;
    title = withTitle ? SceneObject::create("title", o)->addComponent<Text>() : nullptr;
    return o->addComponent<XProgress>();
  }
  Image* fill = nullptr;
  Text* title = nullptr;
};

TEST_F(XProgressTest, PercentIsTruncatedNotRounded) {
  XProgress* p = bar(true);
  EXPECT_EQ(p->progressbar.get(), fill);
  EXPECT_EQ(p->title.get(), title);
  // 0.666 is 66.6 percent, which rounding would show as 67%.
  p->setProgress(0.666f, false);
  EXPECT_FLOAT_EQ(p->getProgress(), 0.666f);
  EXPECT_EQ(title->text, "66%");
  p->setProgress(1.7f, false);
  EXPECT_EQ(title->text, "100%") << "the image keeps its fill within 0 ... 1";
  EXPECT_FLOAT_EQ(p->getProgress(), 1);
}

TEST_F(XProgressTest, AnimationTakesOneSecondOfGameTimeThenStops) {
  XProgress* p = bar(true);
  p->setProgress(0.2f, false);
  p->setProgress(1, true);
  EXPECT_FLOAT_EQ(p->getProgress(), 0.2f) << "animated: nothing changes during the call";
  // At time scale 0 these ten frames amount to 2.5 seconds of unscaled time, more than the whole
  // animation, yet the bar must not move.
  Time::setTimeScale(0);
  frames(10, 0.25f);
  EXPECT_FLOAT_EQ(p->getProgress(), 0.2f);
  Time::setTimeScale(1);
  frames(2, 0.25f);
  // Half a second in, the fill is 0.2 + 0.8 * 0.5 = 0.6.
  EXPECT_FLOAT_EQ(p->getProgress(), 0.6f);
  EXPECT_EQ(title->text, "60%");
  p->setProgress(0.1f, false);  // overwritten by the running animation next frame
  EXPECT_EQ(title->text, "10%");
  frames(1, 0.25f);
  // At 0.75 seconds the value is 0.2 + 0.8 * 0.75 = 0.8. It follows from the start value and the
  // elapsed time, so the 0.1 written in between has no effect on it.
  EXPECT_FLOAT_EQ(p->getProgress(), 0.8f);
  frames(1, 0.25f);
  EXPECT_FLOAT_EQ(p->getProgress(), 1);
  EXPECT_FALSE(p->_isAnimating);
  p->setProgress(0.3f, false);
  frames(2);
  EXPECT_FLOAT_EQ(p->getProgress(), 0.3f) << "stopped";
}

TEST_F(XProgressTest, BarWithoutTitleOnlyFillsAndOneWithoutFillReadsZero) {
  XProgress* p = bar(false);
  frames(1);
  EXPECT_FALSE(p->title);
  p->setProgress(0.5f, true);
  // Enough frames at the default step to finish the one-second animation without a title to
  // update.
  frames(61);
  EXPECT_FLOAT_EQ(p->getProgress(), 0.5f);

  // Without a "fore" child there is no image to hold the value, so setting it must be harmless and
  // reading gives 0.
  XProgress* empty = SceneObject::create("empty")->addComponent<XProgress>();
  empty->setProgress(0.5f, true);
  frames(2);
  EXPECT_FLOAT_EQ(empty->getProgress(), 0);
}

}  // namespace
