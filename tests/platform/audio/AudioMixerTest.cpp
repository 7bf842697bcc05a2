/*
 * Covers sound output from the bare mixing arithmetic up to playback on a device. The mixer tests
 * call the static mix on hand-made voices, the clip tests convert a real WAV file first, and the
 * device tests open SDL's dummy driver, where a callback thread moves the voices on. The first two
 * groups need no device and give exact or nearly exact samples. The last depends on real time, so
 * it waits and uses generous limits.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "SceneFixture.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Log.h"
#include "platform/prefs/TempDir.h"
#include "platform/scene/SceneObject.h"

namespace {

using Samples = AudioMixer::Samples;
using Voice = AudioMixer::Voice;

// The samples are moved into a shared constant buffer, the form a voice holds them in. The voice
// is marked as playing here because mix gives silence for one that is not.
Voice voice(Samples s, float volume = 1.0f, bool loop = false, size_t position = 0) {
  Voice v;
  v.samples = std::make_shared<const Samples>(std::move(s));
  v.volume = volume;
  v.loop = loop;
  v.position = position;
  v.playing = true;
  return v;
}

// Mixes into a buffer full of rubbish, so a sample left unwritten shows.
Samples mixed(std::vector<Voice>& voices, size_t length) {
  Samples out(length, 7777);
  // The voices are passed by reference because mixing moves each position on and clears playing at
  // the end of a one-shot; the tests read both afterwards.
  AudioMixer::mix(out, voices);
  return out;
}

// Repeats 1 to period: a period of 3 gives 1, 2, 3, 1, 2 and so on, which is also what a looped
// clip of 1, 2, 3 must sound like.
Samples counting(size_t length, int period) {
  Samples s(length);
  for (size_t i = 0; i < length; ++i) s[i] = static_cast<int16_t>(i % static_cast<size_t>(period) + 1);
  return s;
}

TEST(AudioMixerTest, SumsTheVoicesTimesTheirVolumesSaturated) {
  struct Case {
    const char* what;
    std::vector<Voice> voices;
    size_t length;
    Samples expected;
    // May be shorter than the list of voices; those without an entry are not checked.
    std::vector<bool> playingAfter;
  };
  // A one-shot ends in the very buffer that uses up its last sample: five samples mixed into four
  // leave it playing, four into four do not. A muted voice still moves on and ends. Sums are
  // clamped, so 30000 + 30000 gives 32767 instead of wrapping round to a negative value.
  Case cases[] = {
      {"silence without a voice", {}, 4, {0, 0, 0, 0}, {}},
      {"one voice at volume 1", {voice({100, -200, 300, -400, 5})}, 4, {100, -200, 300, -400}, {true}},
      {"one voice at volume 0.5", {voice({1000, -2000, 3000, -4002}, 0.5f)}, 4, {500, -1000, 1500, -2001}, {false}},
      {"muted", {voice({1000, -2000}, 0.0f)}, 2, {0, 0}, {false}},
      {"two voices add up",
       {voice({1000, 2000, 3000, 4000}), voice({10, 20, -30, 40}, 0.5f)},
       4,
       {1005, 2010, 2985, 4020},
       {false, false}},
      {"saturated at the top", {voice({30000, 20000, 100}), voice({30000, 20000, 100})}, 3, {32767, 32767, 200}, {}},
      {"saturated at the bottom",
       {voice({-30000, -20000, -100}), voice({-30000, -20000, -100})},
       3,
       {-32768, -32768, -200},
       {}},
      {"a loop wraps round its end within one buffer", {voice({1, 2, 3}, 1.0f, true)}, 8, {1, 2, 3, 1, 2, 3, 1, 2}, {true}},
      {"a one-shot ending mid-buffer", {voice({1, 2, 3})}, 6, {1, 2, 3, 0, 0, 0}, {false}},
      {"a one-shot goes on where it was", {voice({1, 2, 3, 4}, 1.0f, false, 2)}, 4, {3, 4, 0, 0}, {false}},
      {"a stopped voice is silent", {[] { Voice v = voice({5, 5}); v.playing = false; return v; }()}, 2, {0, 0}, {}},
      {"an empty loop ends", {voice({}, 1.0f, true)}, 2, {0, 0}, {false}},
      // Longer than one stretch of the sum, looping across its seams.
      {"a loop over a long buffer", {voice({1, 2, 3}, 1.0f, true)}, 1500, counting(1500, 3), {true}},
  };
  // Not const, because mixing changes the voices. The mix has to come before the loop that looks
  // at their playing flags.
  for (Case& c : cases) {
    EXPECT_EQ(mixed(c.voices, c.length), c.expected) << c.what;
    for (size_t i = 0; i < c.playingAfter.size(); ++i)
      EXPECT_EQ(c.voices[i].playing, c.playingAfter[i]) << c.what << ", voice " << i;
  }
}

TEST(AudioMixerTest, AVolumeChangeIsHeardFromTheNextBufferAndTheClipGoesOn) {
  // Eight samples fill two buffers of four, so the second call shows both the new volume and the
  // place where the first one stopped.
  std::vector<Voice> v{voice({400, 400, 400, 400, 800, -800, 801, -803})};
  EXPECT_EQ(mixed(v, 4), (Samples{400, 400, 400, 400}));
  v[0].volume = 0.25f;
  // The results are rounded to the nearest value: -803 * 0.25 is -200.75 and becomes -201, where
  // cutting off the fraction would give -200.
  EXPECT_EQ(mixed(v, 4), (Samples{200, -200, 200, -201}));
  EXPECT_FALSE(v[0].playing);

  std::vector<Voice> loop{voice(counting(3, 3), 1.0f, true)};
  // Two of the three samples are used up, so the next buffer starts with the 3 and then wraps.
  mixed(loop, 2);
  EXPECT_EQ(loop[0].position, 2u);
  EXPECT_EQ(mixed(loop, 4), (Samples{3, 1, 2, 3}));
}

class AudioClipSamplesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The assertions stop the setup on any other format, since the tests below read the bytes as
    // 16-bit mono at 44100 Hz. SDL allocates buf, and TearDown gives it back.
    ASSERT_TRUE(SDL_LoadWAV(QUARTET_DEFAULT_ASSETS "/audio/click.wav", &spec, &buf, &len)) << SDL_GetError();
    ASSERT_EQ(spec.format, AUDIO_S16LSB);
    ASSERT_EQ(spec.channels, 1);
    ASSERT_EQ(spec.freq, 44100);
    // SDL reports len in bytes, and each sample takes two of them.
    source.assign(reinterpret_cast<const int16_t*>(buf), reinterpret_cast<const int16_t*>(buf) + len / 2);
  }
  void TearDown() override { SDL_FreeWAV(buf); }
  SDL_AudioSpec spec{};
  Uint8* buf = nullptr;
  Uint32 len = 0;
  Samples source;
};

TEST_F(AudioClipSamplesTest, ConvertingToTheDeviceFormatKeepsTheLength) {
  struct Case {
    int rate;
    int channels;
  };
  for (Case c : {Case{44100, 2}, Case{44100, 1}, Case{48000, 2}, Case{22050, 1}}) {
    Samples out;
    ASSERT_TRUE(AudioMixer::convert(spec, buf, len, c.rate, c.channels, out)) << SDL_GetError();
    // The output is interleaved, so its size must be a multiple of the channel count or the last
    // frame would be incomplete.
    EXPECT_EQ(out.size() % static_cast<size_t>(c.channels), 0u);
    double frames = static_cast<double>(out.size() / static_cast<size_t>(c.channels));
    // The duration stays the same, so the frame count scales with the rate: 22050 Hz gives half
    // the source's frames. Without a rate change the count must match exactly; resampling may be
    // off by one frame.
    double expected = static_cast<double>(source.size()) * c.rate / 44100.0;
    if (c.rate == 44100) EXPECT_EQ(frames, expected) << c.channels << " channels";
    else EXPECT_NEAR(frames, expected, 1.0) << c.rate << " Hz";
  }
  // A file cut inside a frame still converts its whole frames.
  Samples out;
  // One byte less splits the last sample, so it is dropped. The remaining size - 1 mono frames
  // become two samples each.
  ASSERT_TRUE(AudioMixer::convert(spec, buf, len - 1, 44100, 2, out));
  EXPECT_EQ(out.size(), 2 * (source.size() - 1));
}

TEST_F(AudioClipSamplesTest, AClipMixesToItsOwnSamplesTimesItsVolume) {
  Samples stereo;
  ASSERT_TRUE(AudioMixer::convert(spec, buf, len, 44100, 2, stereo));
  ASSERT_EQ(stereo.size(), 2 * source.size());
  // A silent source would mix to zeros at either volume and prove nothing, so the peak is checked
  // first.
  int loudest = 0;
  for (int16_t s : source) loudest = std::max(loudest, std::abs(static_cast<int>(s)));
  ASSERT_GT(loudest, 1000) << "the click is not silent";
  for (float volume : {1.0f, 0.5f}) {
    std::vector<Voice> v{voice(stereo, volume)};
    Samples out = mixed(v, stereo.size());
    int worst = 0;
    // Mono frame i of the source sits at 2i and 2i + 1 in the stereo output. The worst difference
    // is collected and checked once, rather than reporting every sample.
    for (size_t i = 0; i < source.size(); ++i) {
      ASSERT_EQ(out[2 * i], out[2 * i + 1]) << "both sides alike at frame " << i;
      // SDL changes the channel count through floats, one step off at most.
      worst = std::max(worst, std::abs(out[2 * i] - static_cast<int>(std::lrint(source[i] * volume))));
    }
    EXPECT_LE(worst, 1) << "volume " << volume;
  }
}

// SDL's dummy driver: a device that opens and runs the callback on its thread
// at the pace of real playback.
class AudioDeviceTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    Resources::setRoot(QUARTET_DEFAULT_ASSETS);
    // SDL reads this hint when its audio starts, so it has to be set before a test opens a device.
    // The override priority makes it win over an environment variable.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  }
  void TearDown() override {
    // Goes back to the recording backend first, so that later tests do not inherit a mixer with a
    // running device.
    Audio::useRecording();
    Audio::reset();
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    SceneFixture::TearDown();
  }
  AudioSource* source(const std::shared_ptr<AudioClip>& clip) {
    auto* s = SceneObject::create("speaker")->addComponent<AudioSource>();
    // Only an explicit play should start a sound here, as the tests measure from that call.
    s->playOnAwake = false;
    s->clip = clip;
    return s;
  }
  // Waits in real time (no frames run) until `done` or `seconds` pass.
  static bool waitUntil(const std::function<bool()>& done, double seconds) {
    const Uint64 until = SDL_GetTicks64() + static_cast<Uint64>(seconds * 1000);
    while (!done() && SDL_GetTicks64() < until) SDL_Delay(5);
    // Asks once more after the loop, so a condition met just at the deadline still counts.
    return done();
  }
};

TEST_F(AudioDeviceTest, AClipPlaysForItsLengthAndALoopUntilStopped) {
  ASSERT_TRUE(Audio::useMixer()) << "the dummy device did not open";
  EXPECT_EQ(Audio::backend(), Audio::Backend::Mixer);
  auto coin = Resources::load<AudioClip>("audio/coin");
  ASSERT_TRUE(coin);
  AudioSource* s = source(coin);
  s->play();
  const Uint64 started = SDL_GetTicks64();
  EXPECT_TRUE(s->isPlaying());
  // No frame runs here: only the device can end it.
  EXPECT_TRUE(waitUntil([&] { return !s->isPlaying(); }, 10.0)) << "still playing long after its end";
  // The length is in seconds, so this is half of it in milliseconds. The lower bound catches a
  // clip that is dropped at once without demanding exact timing.
  EXPECT_GE(static_cast<double>(SDL_GetTicks64() - started), coin->length() * 1000 / 2) << "ended far too soon";

  s->clip = Resources::load<AudioClip>("audio/click");
  s->loop = true;
  s->play();
  // Five clip lengths are far more than a one-shot would last, so a voice still playing must have
  // looped.
  SDL_Delay(static_cast<Uint32>(s->clip->length() * 1000 * 5));
  EXPECT_TRUE(s->isPlaying()) << "the loop ended";
  s->stop();
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioDeviceTest, AThirtyThirdVoiceIsLeftOutUntilOneIsFree) {
  // A mixer of its own, apart from the one Audio uses, so the voice numbers start from 0.
  AudioMixer m;
  std::string why;
  ASSERT_TRUE(m.open(why)) << why;
  EXPECT_EQ(m.frequency(), 44100);
  EXPECT_EQ(m.channels(), 2);
  // 2048 stereo samples last only about 23 ms at 44100 Hz. The voices are looped below so that
  // none runs out and frees its place during the test.
  auto s = std::make_shared<const Samples>(Samples(2048, 100));
  for (int i = 0; i < AudioMixer::kVoices; ++i) EXPECT_EQ(m.start(s, 1.0f, true), i);
  // With all places taken, start returns -1 and does not push out a running voice.
  EXPECT_EQ(m.start(s, 1.0f, true), -1);
  m.stop(7);
  EXPECT_FALSE(m.playing(7));
  EXPECT_TRUE(m.playing(8));
  // The freed number is handed out again, so a number kept from an earlier start may later belong
  // to another sound.
  EXPECT_EQ(m.start(s, 1.0f, true), 7);
  m.close();
  // Closing ends even looping voices, and a closed mixer refuses new ones with -1.
  EXPECT_FALSE(m.playing(8));
  EXPECT_EQ(m.start(s, 1.0f, false), -1);
}

TEST_F(AudioDeviceTest, AClipThatCannotBeDecodedWarnsOnceAndPlaysNothing) {
  // The clip is copied to a temporary folder because the test overwrites it, and the real asset
  // must stay intact.
  TempDir dir;
  std::filesystem::create_directories(dir.file("audio"));
  std::filesystem::copy_file(QUARTET_DEFAULT_ASSETS "/audio/click.wav", dir.file("audio/click.wav"));
  Resources::setRoot(dir.path());
  auto clip = Resources::load<AudioClip>("audio/click");
  ASSERT_TRUE(clip);
  // Loading succeeded on the good file; the samples are decoded only when needed, so the damage is
  // noticed at play.
  TempDir::write(dir.file("audio/click.wav"), "not a wave file");  // changed after it loaded
  ASSERT_TRUE(Audio::useMixer());
  LogCapture log;
  AudioSource* s = source(clip);
  s->play();
  s->play();
  EXPECT_EQ(log.count("audio clip \"audio/click\" cannot be played"), 1);
  EXPECT_EQ(Audio::log().size(), 2u) << "still logged as started";
  // The failure shows as an empty result, which a caller has to check before using the samples.
  EXPECT_FALSE(clip->samples(44100, 2));
}

}  // namespace
