#pragma once
#include <memory>
#include <vector>

#include "platform/scene/Component.h"

class AudioClip;

// Plays clips (not positioned: Audio::playClipAtPoint does distance). play()
// restarts its own clip; playOneShot() layers extra sounds on top. Disabling
// or destroying the source stops everything it started.
class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;
  float volume = 1.0f;
  bool loop = false;
  bool mute = false;
  // Starts `clip` when the source comes to life (or at its start, when the
  // clip was set right after it was added).
  bool playOnAwake = true;

  void play();
  void stop();
  void playOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale = 1.0f);
  // Whether the clip started by play() is still sounding (one-shots do not count).
  bool isPlaying() const;

  void onEnable() override;
  void start() override;
  void update() override;
  void onDisable() override;

 private:
  struct Voice {
    int id;
    float scale;
  };
  void stopAll();
  int m_main = 0;
  std::vector<Voice> m_shots;
  bool m_autoPlayed = false;
  float m_appliedVolume = -1;
};
