/*
 * Checks that a camera shake jitters the viewport rectangle, lasts one second of scaled game time
 * and then puts the full viewport back. The fixture places the shake next to a camera and runs one
 * frame, so each ScreenShakeTest case starts after the creation step; shakeCamera then sets the
 * strength and later frames move cam->rect. The last test enters through Utils::shakeAndVibrate
 * instead, where the component may have to be added first.
 */
#include <gtest/gtest.h>

#include <set>

#include "SceneFixture.h"
#include "core/GlobalData.h"
#include "core/ScreenShake.h"
#include "core/Utils.h"
#include "platform/host/HostCall.h"
#include "platform/base/Time.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneObject.h"

namespace {

class ScreenShakeTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    // Camera and shake sit on the same object because the creation step looks for the camera
    // there.
    SceneObject* o = SceneObject::create("Main Camera");
    cam = o->addComponent<Camera>();
    shake = o->addComponent<ScreenShake>();
    frames(1);  // the creation step
  }
  Camera* cam = nullptr;
  ScreenShake* shake = nullptr;
};

TEST_F(ScreenShakeTest, CreationSetsItsValuesAndFindsTheCameraOnItsObject) {
  EXPECT_EQ(shake->cam.get(), cam);
  EXPECT_FLOAT_EQ(shake->fps, 60);
  EXPECT_FLOAT_EQ(shake->frameTime, 0.03f);
  EXPECT_FLOAT_EQ(shake->shakeTime, 1);
  EXPECT_FALSE(shake->isshakeCamera);
}

TEST_F(ScreenShakeTest, ShakeJittersWithinItsStrengthAndEndsAfterOneSecondExactlyAtTheFullViewport) {
  shake->shakeCamera(2);
  EXPECT_FLOAT_EQ(shake->shakeDelta, 0.01f);
  // A quarter second is exact in binary, so 1 + 2 + 1 frames add up to exactly one second, with no
  // rounding to shift the ending by a frame.
  frames(1, 0.25f);
  EXPECT_NE(cam->rect, glm::vec4(0, 0, 1, 1)) << "the first frame of a shake already moves";
  float maxOffset = 0;
  for (int i = 0; i < 2; ++i) {
    frames(1, 0.25f);
    EXPECT_EQ(glm::vec2(cam->rect.z, cam->rect.w), glm::vec2(1, 1));
    maxOffset = std::max({maxOffset, std::abs(cam->rect.x), std::abs(cam->rect.y)});
  }
  EXPECT_LE(maxOffset, 0.01f);
  EXPECT_TRUE(shake->isshakeCamera);
  frames(1, 0.25f);  // one second in all
  EXPECT_EQ(cam->rect, glm::vec4(0, 0, 1, 1));
  EXPECT_FALSE(shake->isshakeCamera);
  EXPECT_FLOAT_EQ(shake->shakeTime, 1) << "restored for the next shake";
  EXPECT_FLOAT_EQ(shake->shakeDelta, 0.005f);
}

TEST_F(ScreenShakeTest, TimeScaleZeroNeverEndsIt) {
  shake->shakeCamera(1);
  Time::setTimeScale(0);
  frames(200);
  EXPECT_TRUE(shake->isshakeCamera);
  Time::setTimeScale(1);
  // No game time passed during the 200 frames at scale zero, so the whole second is still to run.
  frames(61);
  EXPECT_FALSE(shake->isshakeCamera);
  EXPECT_EQ(cam->rect, glm::vec4(0, 0, 1, 1));
}

TEST_F(ScreenShakeTest, ZeroOrNegativeStrengthStillLastsOneSecondWithoutMoving) {
  for (float percent : {0.0f, -1.0f}) {
    shake->shakeCamera(percent);
    EXPECT_FLOAT_EQ(shake->shakeDelta, 0);
    int frame = 0;
    for (; frame < 200 && shake->isshakeCamera; ++frame) {
      frames(1, 0.125f);
      EXPECT_EQ(glm::vec2(cam->rect.x, cam->rect.y), glm::vec2(0, 0));
    }
    // 1 s / 0.125 s = 8 frames; a strength of zero changes the offset, not the duration.
    EXPECT_EQ(frame, 8);
  }
}

TEST_F(ScreenShakeTest, NewOffsetsEveryFrameAt30FpsButHeldAboutASixtiethAtHigherRates) {
  auto distinctOffsets = [&](float dt, int n) {
    std::set<std::pair<float, float>> seen;
    int changes = 0;
    // Taken before the shake starts, so the step from the resting rectangle to the first offset
    // counts as a change.
    glm::vec4 last = cam->rect;
    shake->shakeCamera(1);
    for (int i = 0; i < n; ++i) {
      frames(1, dt);
      if (cam->rect != last) ++changes;
      last = cam->rect;
    }
    return changes;
  };
  // 20 frames of 1/30 s last about 0.67 s, so the shake is still running at the last one and each
  // frame must bring a change.
  EXPECT_EQ(distinctOffsets(1.0f / 30, 20), 20);
  frames(60);  // let it end
  // At 240 frames a second a new offset comes about every fifth frame.
  int changes = distinctOffsets(1.0f / 240, 120);
  // 120 frames are half a second; one change per five frames gives 24, one per four gives 30, and
  // both fit the bounds.
  EXPECT_GE(changes, 20);
  EXPECT_LE(changes, 40);
}

// The felt hit: the main camera shakes (a ScreenShake added when it has
// none, keeping the strength asked) and the device is asked to buzz, unless
// "phone_vibrate" is 1; the sound switch has nothing to do with it.
class ShakeAndVibrateTest : public SceneFixture {};

TEST_F(ShakeAndVibrateTest, FollowsTheVibrateSwitchOnly) {
  struct Case {
    int vibrate;  // -1: never stored
    int sound;
    bool felt;
  };
  for (Case c : {Case{-1, 0, true}, Case{0, 1, true}, Case{1, 0, false}}) {
    Engine::instance().resetProcessState();
    if (c.vibrate >= 0) GlobalData::setInt(GlobalData::KEY_PHONE_VIBRATE, c.vibrate);
    GlobalData::setInt(GlobalData::KEY_PLAY_SOUND, c.sound);
    SceneObject* o = SceneObject::create("Main Camera");
    o->tag = "MainCamera";
    Camera* cam = o->addComponent<Camera>();
    ASSERT_EQ(Camera::main(), cam);
    // Compared as a difference, so the count does not have to start at zero.
    const int before = HostCall::vibrationRequests();
    Utils::shakeAndVibrate(2.0f);
    frames(1);
    ScreenShake* s = o->getComponent<ScreenShake>();
    EXPECT_EQ(HostCall::vibrationRequests() - before, c.felt ? 1 : 0) << c.vibrate;
    ASSERT_EQ(s != nullptr, c.felt) << c.vibrate;
    if (!c.felt) continue;
    EXPECT_TRUE(s->isshakeCamera);
    EXPECT_FLOAT_EQ(s->shakeDelta, 0.01f) << "the strength asked survives the component's first frame";
    EXPECT_NE(cam->rect, glm::vec4(0, 0, 1, 1));
  }
}

}  // namespace
