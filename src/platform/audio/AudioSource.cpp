/*
 * Ties the voices a component starts to its enabled life. play() owns one main voice,
 * playOneShot() adds to a list, and both keep voice ids that Audio resolves. update() pushes
 * volume and mute changes to those voices, and onDisable() stops them.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/scene/ComponentRegistry.h"

REGISTER_COMPONENT(AudioSource) {
  t.field("clip", &AudioSource::clip);
  t.field("volume", &AudioSource::volume);
  t.field("loop", &AudioSource::loop);
  t.field("mute", &AudioSource::mute);
  t.field("playOnAwake", &AudioSource::playOnAwake);
}

void AudioSource::play() {
  if (m_main) Audio::stopVoice(m_main);
  m_main = 0;
  // Set even when nothing starts below, so after an explicit play() neither onEnable nor start
  // begins the clip by itself.
  m_autoPlayed = true;
  if (!clip || !isActiveAndEnabled()) return;
  m_main = Audio::startVoice(*this, clip, volume, loop, false);
  m_appliedVolume = mute ? 0.0f : volume;
}

void AudioSource::stop() {
  if (m_main) Audio::stopVoice(m_main);
  m_main = 0;
}

void AudioSource::playOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale) {
  if (!c || !isActiveAndEnabled()) return;
  // Ended shots are swept out here; otherwise the list would grow until the source is disabled.
  std::erase_if(m_shots, [](const Voice& v) { return !Audio::voicePlaying(v.id); });
  m_shots.push_back({Audio::startVoice(*this, c, volume * volumeScale, false, true), volumeScale});
}

bool AudioSource::isPlaying() const { return m_main && Audio::voicePlaying(m_main); }

void AudioSource::onEnable() {
  if (playOnAwake && clip && !m_autoPlayed) play();
}

void AudioSource::start() {
  if (playOnAwake && clip && !m_autoPlayed) play();
}

void AudioSource::update() {
  // Volume and mute changes reach what is already sounding.
  float eff = mute ? 0.0f : volume;
  if (eff == m_appliedVolume) return;
  m_appliedVolume = eff;
  if (m_main) Audio::setVoiceVolume(m_main, eff);
  // A shot of scale 0.5 on a source turned down to 0.6 plays at 0.3.
  for (auto& s : m_shots) Audio::setVoiceVolume(s.id, eff * s.scale);
}

void AudioSource::onDisable() { stopAll(); }

void AudioSource::stopAll() {
  stop();
  for (auto& s : m_shots) Audio::stopVoice(s.id);
  m_shots.clear();
}
