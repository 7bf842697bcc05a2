#pragma once
#include <memory>
#include <string>

#include "platform/scene/Resources.h"

struct Mix_Chunk;

// A sound by resource path ("audio/click" is assets/audio/click.wav). The
// length is read when it loads (headless too); the samples go to the mixer
// the first time it plays with a sound device open.
class AudioClip : public Asset {
 public:
  ~AudioClip() override;

  std::string file;
  int frequency = 0;
  int channels = 0;
  // Seconds.
  float length() const { return m_length; }

  // Null (after a log line) when the file is missing or not a WAV file.
  static std::shared_ptr<AudioClip> loadResource(const std::string& resPath);
  // A clip of a given length with no file (tests).
  static std::shared_ptr<AudioClip> silent(const std::string& name, float seconds);

  // The mixer's copy; null without a device or when it cannot be read.
  Mix_Chunk* chunk();

 private:
  float m_length = 0;
  Mix_Chunk* m_chunk = nullptr;
  bool m_chunkTried = false;
};
