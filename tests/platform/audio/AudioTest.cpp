/*
 * Tests audio sources on the recording backend, which logs each start and lets playing time pass
 * with the scene's frames instead of a device. A test sets up a source with a silent or loaded
 * clip, triggers it, runs frames and then reads the log or isPlaying. The log and the backend are
 * shared by all sources, so the fixture resets them around each test. The last test alone asks for
 * the mixer, which may or may not find a device.
 */
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Log.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneObject.h"

namespace {

class AudioTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    Resources::setRoot(QUARTET_DEFAULT_ASSETS);
    Audio::useRecording();
    Audio::reset();
  }
  void TearDown() override {
    Audio::reset();
    SceneFixture::TearDown();
  }
  AudioSource* source(const std::string& name = "speaker") {
    auto* s = SceneObject::create(name)->addComponent<AudioSource>();
    // Must be off before the first frame runs, or the source would start its clip by itself and
    // add an entry to the log.
    s->playOnAwake = false;
    return s;
  }
};

TEST_F(AudioTest, ClipsLoadByResourcePathWithTheirLength) {
  auto click = Resources::load<AudioClip>("audio/click");
  ASSERT_TRUE(click);
  EXPECT_EQ(click->resourcePath, "audio/click");
  EXPECT_GT(click->length(), 0.01f);
  EXPECT_LT(click->length(), 2.0f);
  // The capture starts only now, so it holds what the failed load reports and nothing from the
  // good one.
  LogCapture log;
  EXPECT_FALSE(Resources::load<AudioClip>("audio/no_such_sound"));
  EXPECT_TRUE(log.contains("audio/no_such_sound"));
}

TEST_F(AudioTest, LogsWhatWasPlayedAtWhichVolume) {
  auto* s = source();
  s->clip = AudioClip::silent("audio/loop", 1.0f);
  s->volume = 0.5f;
  s->loop = true;
  // Moves the frame counter on, so that the logged frame is 3 and cannot be mistaken for a default
  // of 0.
  frames(3);
  s->play();
  // Muting after play must not alter the entry already logged. The next sound is still logged,
  // marked as muted.
  s->mute = true;
  s->playOneShot(AudioClip::silent("audio/coin", 0.2f), 0.5f);
  const auto& log = Audio::log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].clip, "audio/loop");
  EXPECT_FLOAT_EQ(log[0].volume, 0.5f);
  EXPECT_TRUE(log[0].loop);
  EXPECT_FALSE(log[0].muted);
  EXPECT_FALSE(log[0].oneShot);
  EXPECT_EQ(log[0].frame, 3);
  EXPECT_EQ(log[0].source, s->instanceId());
  EXPECT_EQ(log[1].clip, "audio/coin");
  // The source's 0.5 times the call's 0.5. The source is set to loop, yet the one-shot must not be
  // logged as looping.
  EXPECT_FLOAT_EQ(log[1].volume, 0.25f);
  EXPECT_TRUE(log[1].muted);
  EXPECT_TRUE(log[1].oneShot);
  EXPECT_FALSE(log[1].loop);
}

TEST_F(AudioTest, PlayingLastsTheClipLengthUnlessLooping) {
  auto* s = source();
  s->clip = AudioClip::silent("audio/short", 0.5f);
  s->play();
  EXPECT_TRUE(s->isPlaying());
  // The half-second clip must outlast 20 frames and be over after 40, which holds for a frame step
  // between 0.0125 and 0.025 seconds.
  frames(20);
  EXPECT_TRUE(s->isPlaying());
  frames(20);
  EXPECT_FALSE(s->isPlaying());

  s->loop = true;
  s->play();
  // Three times as many frames as ended the same clip without the loop.
  frames(120);
  EXPECT_TRUE(s->isPlaying());
  s->stop();
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, OneShotsDoNotCountAsPlayingAndNothingPlaysWithoutAClip) {
  auto* s = source();
  s->playOneShot(AudioClip::silent("audio/coin", 1.0f));
  EXPECT_FALSE(s->isPlaying());
  s->play();  // no clip
  s->playOneShot(nullptr);
  // Just the coin is logged: a play without a clip and a one-shot of null leave no entry and do
  // not fail.
  EXPECT_EQ(Audio::log().size(), 1u);
}

TEST_F(AudioTest, PlayOnAwakeStartsTheClipOnceAndDisablingStopsIt) {
  SceneObject* o = SceneObject::create("music");
  auto* s = o->addComponent<AudioSource>();
  s->clip = AudioClip::silent("audio/music", 5.0f);  // set right after adding, as code does
  // Starting waits for this frame, which is why a clip assigned after addComponent is still found.
  frames(1);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(Audio::log().size(), 1u);
  o->setActive(false);
  EXPECT_FALSE(s->isPlaying());
  o->setActive(true);
  frames(1);
  EXPECT_EQ(Audio::log().size(), 1u) << "plays on awake once";
}

TEST_F(AudioTest, ClipAtPointFallsOffLinearlyWithDistanceFromTheCamera) {
  SceneObject* cam = SceneObject::create("Main Camera");
  // The camera is found by this tag, and it stays at the origin, so each case's distance is simply
  // the length of its position.
  cam->tag = "MainCamera";
  cam->addComponent<Camera>();
  auto clip = AudioClip::silent("audio/house_crash_0", 0.3f);
  struct Case {
    glm::vec3 at;
    float volume;
  };
  // (30, 0, 40) is 50 away and gives half the volume. The same line reaches 0 at 100, so at 150
  // the volume has to stop at 0 instead of going to -0.5.
  for (Case c : {Case{{0, 0, 0}, 1.0f}, Case{{30, 0, 40}, 0.5f}, Case{{0, 150, 0}, 0.0f}}) {
    // Each round expects its own sound as the only entry in the log.
    Audio::clearLog();
    AudioSource* s = Audio::playClipAtPoint(clip, c.at, 1.0f);
    ASSERT_TRUE(s);
    ASSERT_EQ(Audio::log().size(), 1u);
    EXPECT_NEAR(Audio::log()[0].volume, c.volume, 1e-5) << c.at.x;
    EXPECT_EQ(s->transform().position(), c.at);
  }
  EXPECT_FLOAT_EQ(Audio::rolloff(50), 0.5f);
  // The one-shot objects remove themselves after their clip.
  EXPECT_TRUE(SceneObject::find("One shot audio"));
  // Enough frames for the 0.3 second clips to finish, after which their objects must be gone.
  frames(30);
  EXPECT_FALSE(SceneObject::find("One shot audio"));
}

TEST_F(AudioTest, MixerWithoutADeviceCarriesOnSilently) {
  // The test run has SDL's dummy driver or none: either way the game goes on.
  bool opened = Audio::useMixer();
  auto* s = source();
  s->clip = Resources::load<AudioClip>("audio/click");
  s->play();
  // The start is logged whether or not a device opened, so code that reads the log works the same
  // on both backends.
  EXPECT_EQ(Audio::log().size(), 1u);
  if (opened) EXPECT_EQ(Audio::backend(), Audio::Backend::Mixer);
  else EXPECT_EQ(Audio::backend(), Audio::Backend::Recording);
  Audio::useRecording();
}

}  // namespace
