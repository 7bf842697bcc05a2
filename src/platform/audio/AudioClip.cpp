#include "platform/audio/AudioClip.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/audio/Audio.h"
#include "platform/base/Log.h"

AudioClip::~AudioClip() {
  if (m_chunk) Mix_FreeChunk(m_chunk);
}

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
  if (frameBytes > 0 && spec.freq > 0) c->m_length = static_cast<float>(len / frameBytes) / static_cast<float>(spec.freq);
  SDL_FreeWAV(buf);
  return c;
}

std::shared_ptr<AudioClip> AudioClip::silent(const std::string& name, float seconds) {
  auto c = std::make_shared<AudioClip>();
  c->resourcePath = name;
  c->m_length = seconds;
  c->m_chunkTried = true;  // nothing to play
  return c;
}

Mix_Chunk* AudioClip::chunk() {
  if (Audio::backend() != Audio::Backend::Mixer) return nullptr;
  if (!m_chunkTried) {
    m_chunkTried = true;
    m_chunk = Mix_LoadWAV(file.c_str());
    if (!m_chunk) Log::warning("audio clip \"" + resourcePath + "\" cannot be played: " + Mix_GetError());
  }
  return m_chunk;
}
