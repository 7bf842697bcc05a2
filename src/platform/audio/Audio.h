#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

class AudioClip;
class AudioSource;

// One sound started, as the audio log keeps it.
struct AudioLogEntry {
  std::string clip;  // resource path ("audio/click")
  float volume;      // source volume x one-shot scale (0 … 1), mute not applied
  int64_t frame;     // Time::frameCount() when it started
  bool loop;
  bool muted;
  bool oneShot;
  int32_t source;  // instance id of the AudioSource
};

// Where sounds go. Every start is logged (tests and headless runs read the
// log); the Mixer backend also plays them through our AudioMixer on an SDL
// callback device. Until a backend is chosen, the first sound picks Mixer when
// a visible window exists and Recording otherwise; a device that fails to open
// leaves Recording with one log line, and the game carries on silently.
class Audio {
 public:
  enum class Backend { Recording, Mixer };

  static Backend backend();
  // Opens the sound device; false (and one log line) when there is none.
  static bool useMixer();
  // Log only; closes the device if it was open.
  static void useRecording();

  static const std::vector<AudioLogEntry>& log();
  static void clearLog();
  // How many sounds have started so far; grows by one per start (the log is
  // trimmed, this is not).
  static int startedCount();

  // Holds the device silent (a hidden page) without stopping any voice; a
  // looping sound goes on where it was once unheld.
  static void setSilenced(bool silenced);
  static bool silenced();

  // Linear roll-off with the distance from the listener: 1 at the listener,
  // falling to 0 at `maxDistance` and silent beyond.
  static constexpr float kMaxDistance = 100.0f;
  static float rolloff(float distance, float maxDistance = kMaxDistance);
  // The main camera's position (the origin without one).
  static glm::vec3 listenerPosition();
  // A one-shot at a world point on a new object "One shot audio" that removes
  // itself when the clip ends; volume x rolloff(distance to the listener).
  static AudioSource* playClipAtPoint(const std::shared_ptr<AudioClip>& clip, const glm::vec3& position,
                                      float volume = 1.0f);

  // Voices, for AudioSource. A voice id is never reused.
  static int startVoice(const AudioSource& src, const std::shared_ptr<AudioClip>& clip, float volume, bool loop,
                        bool oneShot);
  static bool voicePlaying(int voice);
  static void setVoiceVolume(int voice, float effectiveVolume);
  static void stopVoice(int voice);
  // Forgets every voice (tests).
  static void reset();
};
