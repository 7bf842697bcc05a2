#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Resources.h"

// A sound by resource path ("audio/click" is assets/audio/click.wav). The
// length is read when it loads (headless too); the samples are decoded and
// converted to the sound device's format the first time it plays there.
class AudioClip : public Asset {
 public:
  std::string file;
  int frequency = 0;
  int channels = 0;
  // Seconds.
  float length() const { return m_length; }

  // Null (after a log line) when the file is missing or not a WAV file.
  static std::shared_ptr<AudioClip> loadResource(const std::string& resPath);
  // A clip of a given length with no file (tests).
  static std::shared_ptr<AudioClip> silent(const std::string& name, float seconds);

  // The clip as interleaved 16-bit samples at `rate` with `outChannels`
  // channels, decoded once (again only for another format). Null for a clip
  // without a file, and after one log line when it cannot be decoded.
  std::shared_ptr<const std::vector<int16_t>> samples(int rate, int outChannels);

 private:
  float m_length = 0;
  std::shared_ptr<const std::vector<int16_t>> m_samples;
  int m_samplesRate = 0;
  int m_samplesChannels = 0;
  bool m_undecodable = false;
};
