/*
 * Reads a WAV file in two passes: loadResource decodes it just to learn rate, channels and length
 * and then drops the bytes, and samples() reads it again when a device needs them. The converted
 * samples are kept for one format, and a failure is remembered so the file is not tried again.
 */
#include "platform/audio/AudioClip.h"

#include <SDL.h>

#include "platform/audio/AudioMixer.h"
#include "platform/base/Log.h"

std::shared_ptr<AudioClip> AudioClip::loadResource(const std::string& resPath) {
  auto file = Resources::find(resPath, {".wav"});
  if (!file) {
    Log::error("audio clip \"" + resPath + "\" not found (no assets/" + resPath + ".wav)");
    return nullptr;
  }
  SDL_AudioSpec spec;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV(file->c_str(), &spec, &buf, &len)) {
    Log::error("audio clip \"" + resPath + "\" could not be read: " + SDL_GetError());
    return nullptr;
  }
  auto c = std::make_shared<AudioClip>();
  c->file = *file;
  c->frequency = spec.freq;
  c->channels = spec.channels;
  int frameBytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
  // Whole frames over the rate: 16-bit stereo has 4 bytes a frame, so 176400 bytes at 44100 Hz
  // make one second. A partial last frame is not counted.
  if (frameBytes > 0 && spec.freq > 0) c->m_length = static_cast<float>(len / frameBytes) / static_cast<float>(spec.freq);
  SDL_FreeWAV(buf);
  return c;
}

std::shared_ptr<AudioClip> AudioClip::silent(const std::string& name, float seconds) {
  auto c = std::make_shared<AudioClip>();
  c->resourcePath = name;
  c->m_length = seconds;
  return c;
}

std::shared_ptr<const std::vector<int16_t>> AudioClip::samples(int rate, int outChannels) {
  if (file.empty() || m_undecodable) return nullptr;
  // Another format replaces the cached samples; a mixer voice still playing the old ones keeps
  // them alive through its own pointer.
  if (m_samples && m_samplesRate == rate && m_samplesChannels == outChannels) return m_samples;
  SDL_AudioSpec spec;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  auto decoded = std::make_shared<AudioMixer::Samples>();
  bool ok = SDL_LoadWAV(file.c_str(), &spec, &buf, &len) != nullptr;
  if (ok) {
    ok = AudioMixer::convert(spec, buf, len, rate, outChannels, *decoded);
    SDL_FreeWAV(buf);
  }
  if (!ok) {
    m_undecodable = true;
    m_samples.reset();
    Log::warning("audio clip \"" + resourcePath + "\" cannot be played: " + SDL_GetError());
    return nullptr;
  }
  m_samples = std::move(decoded);
  m_samplesRate = rate;
  m_samplesChannels = outChannels;
  return m_samples;
}
