#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct SDL_AudioSpec;

// Our own mixer over an SDL callback device: 32 voices of 16-bit samples that
// are already in the device's rate and channel count, summed in SDL's audio
// thread. The game thread starts, stops and changes voices under the device
// lock; the callback never allocates, frees or reads files.
class AudioMixer {
 public:
  static constexpr int kVoices = 32;
  // Interleaved signed 16-bit samples in the device's channel layout.
  using Samples = std::vector<int16_t>;

  struct Voice {
    // Set and released on the game thread only, so the callback never frees.
    std::shared_ptr<const Samples> samples;
    size_t position = 0;  // next sample (not frame)
    float volume = 1.0f;
    bool loop = false;
    bool playing = false;
  };

  // The mixing step: writes into `out` the sum of the playing voices, each
  // times its volume, rounded and saturated to 16 bits (silence without any).
  // A one-shot that reaches its end stops playing; a looping voice wraps to its
  // start, as often as the buffer needs. `out` holds whole frames.
  static void mix(std::span<int16_t> out, std::span<Voice> voices);

  // `len` bytes of audio in `from`'s format as 16-bit samples with `channels`
  // channels at `frequency`. False (SDL's error set) when SDL cannot convert.
  static bool convert(const SDL_AudioSpec& from, const uint8_t* data, uint32_t len, int frequency, int channels,
                      Samples& out);

  AudioMixer() = default;
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;
  ~AudioMixer();

  // Opens the default device, asking for 44100 Hz stereo 16-bit in buffers of
  // 1024 frames and taking another rate or channel count if SDL must. False,
  // with SDL's reason in `error`, when there is no device.
  bool open(std::string& error);
  // Stops every voice and closes the device.
  void close();
  bool isOpen() const { return m_device != 0; }
  // A paused device plays silence and keeps every voice where it was.
  void setPaused(bool paused);
  // What the device runs at (0 while closed).
  int frequency() const { return m_frequency; }
  int channels() const { return m_channels; }

  // The slot now playing `samples`, or -1 when the device is closed or all
  // 32 voices play (the sound is then left out, as a full mixer does).
  int start(std::shared_ptr<const Samples> samples, float volume, bool loop);
  bool playing(int slot) const;
  // Volume 0 … 1 (clamped), heard from the next buffer on.
  void setVolume(int slot, float volume);
  void stop(int slot);
  void stopAll();

 private:
  static void callback(void* self, uint8_t* stream, int len);
  bool validSlot(int slot) const { return slot >= 0 && slot < kVoices; }

  uint32_t m_device = 0;
  bool m_paused = false;
  int m_frequency = 0;
  int m_channels = 0;
  std::array<Voice, kVoices> m_voices;
};
