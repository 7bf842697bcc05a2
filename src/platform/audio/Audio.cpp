#include "platform/audio/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <map>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneObject.h"

namespace {

constexpr size_t kLogCap = 20000;
constexpr int kChannels = 32;

struct Voice {
  std::shared_ptr<AudioClip> clip;
  double start;
  bool loop;
  int channel;  // -1 when only recorded
};

struct State {
  Audio::Backend backend = Audio::Backend::Recording;
  bool chosen = false;
  std::vector<AudioLogEntry> log;
  std::map<int, Voice> voices;
  std::vector<int> channelOwner;
  int nextVoice = 0;
} g;

bool visibleWindow() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  SDL_Window* w = SDL_GL_GetCurrentWindow();
  return w && (SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN) && !(SDL_GetWindowFlags(w) & SDL_WINDOW_HIDDEN);
}

void choose() {
  if (g.chosen) return;
  g.chosen = true;
  if (visibleWindow()) Audio::useMixer();
}

int toMixVolume(float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f); }

}  // namespace

Audio::Backend Audio::backend() { return g.backend; }

bool Audio::useMixer() {
  g.chosen = true;
  if (g.backend == Backend::Mixer) return true;
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    Log::warning(std::string("audio: no sound device (") + Mix_GetError() + "); the game plays silently");
    return false;
  }
  Mix_AllocateChannels(kChannels);
  g.channelOwner.assign(kChannels, 0);
  g.backend = Backend::Mixer;
  return true;
}

void Audio::useRecording() {
  g.chosen = true;
  if (g.backend == Backend::Mixer) {
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
  }
  for (auto& [id, v] : g.voices) v.channel = -1;
  g.backend = Backend::Recording;
}

const std::vector<AudioLogEntry>& Audio::log() { return g.log; }
void Audio::clearLog() { g.log.clear(); }

float Audio::rolloff(float distance, float maxDistance) {
  if (maxDistance <= 0) return 0;
  return std::max(0.0f, (maxDistance - distance) / maxDistance);
}

glm::vec3 Audio::listenerPosition() {
  Camera* c = Camera::main();
  return c ? c->transform().position() : glm::vec3(0.0f);
}

AudioSource* Audio::playClipAtPoint(const std::shared_ptr<AudioClip>& clip, const glm::vec3& position, float volume) {
  if (!clip) return nullptr;
  SceneObject* o = SceneObject::create("One shot audio");
  o->transform().setPosition(position);
  auto* s = o->addComponent<AudioSource>();
  s->playOnAwake = false;
  s->volume = volume * rolloff(glm::distance(position, listenerPosition()));
  s->playOneShot(clip, 1.0f);
  SceneObject::destroy(o, clip->length() + 0.1f);
  return s;
}

int Audio::startVoice(const AudioSource& src, const std::shared_ptr<AudioClip>& clip, float volume, bool loop,
                      bool oneShot) {
  if (!clip) return 0;
  choose();
  int id = ++g.nextVoice;
  if (g.log.size() >= kLogCap) g.log.erase(g.log.begin(), g.log.begin() + kLogCap / 2);
  g.log.push_back({clip->resourcePath, volume, Time::frameCount(), loop, src.mute, oneShot, src.instanceId()});
  Voice v{clip, Time::unscaledTime(), loop, -1};
  if (g.backend == Backend::Mixer) {
    if (Mix_Chunk* ch = clip->chunk()) {
      int c = Mix_PlayChannel(-1, ch, loop ? -1 : 0);
      if (c >= 0 && c < static_cast<int>(g.channelOwner.size())) {
        Mix_Volume(c, toMixVolume(src.mute ? 0.0f : volume));
        g.channelOwner[static_cast<size_t>(c)] = id;
        v.channel = c;
      }
    }
  }
  // Finished voices are dropped as new ones start, so the table stays small.
  std::erase_if(g.voices, [](const auto& kv) { return !Audio::voicePlaying(kv.first); });
  g.voices[id] = v;
  return id;
}

bool Audio::voicePlaying(int voice) {
  auto it = g.voices.find(voice);
  if (it == g.voices.end()) return false;
  const Voice& v = it->second;
  if (v.channel >= 0)
    return g.channelOwner[static_cast<size_t>(v.channel)] == voice && Mix_Playing(v.channel);
  return v.loop || Time::unscaledTime() - v.start < v.clip->length();
}

void Audio::setVoiceVolume(int voice, float effectiveVolume) {
  auto it = g.voices.find(voice);
  if (it == g.voices.end() || it->second.channel < 0) return;
  int c = it->second.channel;
  if (g.channelOwner[static_cast<size_t>(c)] == voice) Mix_Volume(c, toMixVolume(effectiveVolume));
}

void Audio::stopVoice(int voice) {
  auto it = g.voices.find(voice);
  if (it == g.voices.end()) return;
  int c = it->second.channel;
  if (c >= 0 && g.channelOwner[static_cast<size_t>(c)] == voice) {
    Mix_HaltChannel(c);
    g.channelOwner[static_cast<size_t>(c)] = 0;
  }
  g.voices.erase(it);
}

void Audio::reset() {
  if (g.backend == Backend::Mixer) Mix_HaltChannel(-1);
  g.voices.clear();
  std::fill(g.channelOwner.begin(), g.channelOwner.end(), 0);
  g.log.clear();
}
