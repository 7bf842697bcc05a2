#include "platform/audio/AudioMixer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The sum is kept in floats a stretch at a time, on the stack.
constexpr size_t kStretch = 512;

// Holds the device lock for a scope (no-op while closed).
class DeviceLock {
 public:
  explicit DeviceLock(uint32_t device) : m_device(device) {
    if (m_device) SDL_LockAudioDevice(m_device);
  }
  ~DeviceLock() {
    if (m_device) SDL_UnlockAudioDevice(m_device);
  }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

 private:
  uint32_t m_device;
};

}  // namespace

void AudioMixer::mix(std::span<int16_t> out, std::span<Voice> voices) {
  float sum[kStretch];
  for (size_t at = 0; at < out.size(); at += kStretch) {
    const size_t n = std::min(kStretch, out.size() - at);
    std::fill_n(sum, n, 0.0f);
    for (Voice& v : voices) {
      if (!v.playing) continue;
      const size_t len = v.samples ? v.samples->size() : 0;
      const int16_t* s = len ? v.samples->data() : nullptr;
      for (size_t i = 0; i < n && v.playing;) {
        if (v.position >= len) {
          // An empty looping clip would wrap for ever: it ends like a one-shot.
          if (v.loop && len > 0) v.position = 0;
          else {
            v.playing = false;
            break;
          }
        }
        const size_t take = std::min(n - i, len - v.position);
        const int16_t* from = s + v.position;
        for (size_t k = 0; k < take; ++k) sum[i + k] += static_cast<float>(from[k]) * v.volume;
        i += take;
        v.position += take;
      }
      // Ending exactly with the buffer still ends now, not one buffer later.
      if (v.playing && !v.loop && v.position >= len) v.playing = false;
    }
    for (size_t k = 0; k < n; ++k)
      out[at + k] = static_cast<int16_t>(std::clamp(std::lrint(sum[k]), -32768L, 32767L));
  }
}

bool AudioMixer::convert(const SDL_AudioSpec& from, const uint8_t* data, uint32_t len, int frequency, int channels,
                         Samples& out) {
  out.clear();
  const int frameBytes = SDL_AUDIO_BITSIZE(from.format) / 8 * from.channels;
  if (frameBytes <= 0 || from.freq <= 0 || frequency <= 0 || channels <= 0) {
    SDL_SetError("unsupported audio format");
    return false;
  }
  // One converter over the whole clip: SDL 2.26's audio stream drops its
  // resampler's tail when a clip goes in with a single put.
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, from.format, from.channels, from.freq, AUDIO_S16SYS, static_cast<Uint8>(channels),
                        frequency) < 0)
    return false;
  // A truncated file may end inside a frame: whole frames only.
  const size_t whole = len - len % static_cast<uint32_t>(frameBytes);
  std::vector<uint8_t> work(whole * static_cast<size_t>(cvt.len_mult));
  std::copy_n(data, whole, work.data());
  cvt.buf = work.data();
  cvt.len = static_cast<int>(whole);
  if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) return false;
  const size_t bytes = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : whole;
  const size_t samples = bytes / sizeof(int16_t);
  out.resize(samples - samples % static_cast<size_t>(channels));
  std::memcpy(out.data(), work.data(), out.size() * sizeof(int16_t));
  return true;
}

AudioMixer::~AudioMixer() { close(); }

bool AudioMixer::open(std::string& error) {
  if (m_device) return true;
  // SDL counts these, so each open mixer holds the subsystem up.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &AudioMixer::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // The format stays 16-bit (SDL converts on its side if the device wants
  // another); the clips are converted once to the rate and channels we get.
  SDL_AudioDeviceID dev = SDL_OpenAudioDevice(
      nullptr, 0, &want, &have,
      SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (dev == 0) {
    error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  m_device = dev;
  m_frequency = have.freq;
  m_channels = have.channels;
  for (Voice& v : m_voices) v = Voice{};
  SDL_PauseAudioDevice(m_device, m_paused ? 1 : 0);
  return true;
}

void AudioMixer::close() {
  if (!m_device) return;
  // Closing waits for the audio thread, so nothing mixes past this point.
  SDL_CloseAudioDevice(m_device);
  m_device = 0;
  m_frequency = 0;
  m_channels = 0;
  for (Voice& v : m_voices) v = Voice{};
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int AudioMixer::start(std::shared_ptr<const Samples> samples, float volume, bool loop) {
  if (!m_device || !samples) return -1;
  std::shared_ptr<const Samples> old;  // freed after the lock, on this thread
  DeviceLock lock(m_device);
  for (int slot = 0; slot < kVoices; ++slot) {
    Voice& v = m_voices[static_cast<size_t>(slot)];
    if (v.playing) continue;
    old = std::move(v.samples);
    v.samples = std::move(samples);
    v.position = 0;
    v.volume = std::clamp(volume, 0.0f, 1.0f);
    v.loop = loop;
    v.playing = true;
    return slot;
  }
  return -1;
}

bool AudioMixer::playing(int slot) const {
  if (!m_device || !validSlot(slot)) return false;
  DeviceLock lock(m_device);
  return m_voices[static_cast<size_t>(slot)].playing;
}

void AudioMixer::setVolume(int slot, float volume) {
  if (!m_device || !validSlot(slot)) return;
  DeviceLock lock(m_device);
  m_voices[static_cast<size_t>(slot)].volume = std::clamp(volume, 0.0f, 1.0f);
}

void AudioMixer::stop(int slot) {
  if (!m_device || !validSlot(slot)) return;
  std::shared_ptr<const Samples> old;
  DeviceLock lock(m_device);
  Voice& v = m_voices[static_cast<size_t>(slot)];
  v.playing = false;
  old = std::move(v.samples);
}

void AudioMixer::stopAll() {
  if (!m_device) return;
  std::array<std::shared_ptr<const Samples>, kVoices> old;
  DeviceLock lock(m_device);
  for (size_t i = 0; i < m_voices.size(); ++i) {
    m_voices[i].playing = false;
    old[i] = std::move(m_voices[i].samples);
  }
}

void AudioMixer::callback(void* self, uint8_t* stream, int len) {
  // SDL holds the device lock around this call.
  auto* m = static_cast<AudioMixer*>(self);
  mix(std::span<int16_t>(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / sizeof(int16_t)),
      m->m_voices);
}

void AudioMixer::setPaused(bool paused) {
  m_paused = paused;
  if (m_device) SDL_PauseAudioDevice(m_device, paused ? 1 : 0);
}
