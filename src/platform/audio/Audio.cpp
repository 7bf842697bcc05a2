/*
 * Starts, tracks and stops sounds, with all state in the one struct g. startVoice gives each sound
 * an id, logs it and, when the mixer is in use, hands its samples to a mixer slot; later calls
 * find the voice by that id. A voice without a slot is followed by the clock alone, so it still
 * reports playing and finished without a sound device. Slots pass from voice to voice, so
 * slotOwner is compared with the id before a slot is touched.
 */
#include "platform/audio/Audio.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <map>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/render/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

namespace {

// On reaching this size the log loses its oldest 10000 entries in one go, so a position in it is
// not a lasting reference.
constexpr size_t kLogCap = 20000;

struct Voice {
  std::shared_ptr<AudioClip> clip;
  double start;
  bool loop;
  int slot;  // the mixer's voice; -1 when only recorded
};

struct State {
  Audio::Backend backend = Audio::Backend::Recording;
  bool chosen = false;
  std::vector<AudioLogEntry> log;
  std::map<int, Voice> voices;
  // The id of the voice that last took each slot; 0 means none, as ids start at 1.
  std::array<int, AudioMixer::kVoices> slotOwner{};
  int nextVoice = 0;
  bool silenced = false;
  AudioMixer mixer;
} g;

bool visibleWindow() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  SDL_Window* w = SDL_GL_GetCurrentWindow();
  return w && (SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN) && !(SDL_GetWindowFlags(w) & SDL_WINDOW_HIDDEN);
}

void choose() {
  if (g.chosen) return;
  // Set before the attempt, so a device that fails to open is not tried again with every sound.
  g.chosen = true;
  if (visibleWindow()) Audio::useMixer();
}

}  // namespace

Audio::Backend Audio::backend() { return g.backend; }

void Audio::setSilenced(bool silenced) {
  g.silenced = silenced;
  g.mixer.setPaused(silenced);
}
bool Audio::silenced() { return g.silenced; }

// Voices started while recording keep slot -1 and stay unheard; only later starts reach the mixer.
bool Audio::useMixer() {
  g.chosen = true;
  if (g.backend == Backend::Mixer) return true;
  std::string why;
  if (!g.mixer.open(why)) {
    Log::warning("audio: no sound device (" + why + "); the game plays silently");
    return false;
  }
  g.slotOwner.fill(0);
  g.backend = Backend::Mixer;
  return true;
}

void Audio::useRecording() {
  g.chosen = true;
  g.mixer.close();
  g.slotOwner.fill(0);
  // Running voices lose their slot but not their entry, so they go on by the clock: a 3 second
  // clip started 1 second ago plays for 2 more.
  for (auto& [id, v] : g.voices) v.slot = -1;
  g.backend = Backend::Recording;
}

const std::vector<AudioLogEntry>& Audio::log() { return g.log; }
void Audio::clearLog() { g.log.clear(); }
int Audio::startedCount() { return g.nextVoice; }

// At distance 25 of 100 the result is 0.75. A range of 0 or less is silent, which also avoids
// dividing by zero.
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
  // The roll-off is taken once, at the start; a listener moving later does not change it.
  s->volume = volume * rolloff(glm::distance(position, listenerPosition()));
  s->playOneShot(clip, 1.0f);
  SceneObject::destroy(o, clip->length() + 0.1f);
  return s;
}

// Returns 0, which is never a voice id, without a clip. If the mixer yields no samples or slot,
// the sound still gets an id and runs by the clock.
int Audio::startVoice(const AudioSource& src, const std::shared_ptr<AudioClip>& clip, float volume, bool loop,
                      bool oneShot) {
  if (!clip) return 0;
  choose();
  int id = ++g.nextVoice;
  if (g.log.size() >= kLogCap) g.log.erase(g.log.begin(), g.log.begin() + kLogCap / 2);
  g.log.push_back({clip->resourcePath, volume, Time::frameCount(), loop, src.mute, oneShot, src.instanceId()});
  Voice v{clip, Time::unscaledTime(), loop, -1};
  if (g.backend == Backend::Mixer) {
    if (auto samples = clip->samples(g.mixer.frequency(), g.mixer.channels())) {
      int slot = g.mixer.start(std::move(samples), src.mute ? 0.0f : volume, loop);
      if (slot >= 0) {
        // Overwriting the owner retires the previous voice. If voice 9 takes the slot of voice 5,
        // voice 5 no longer counts as playing and cannot change or stop the new sound.
        g.slotOwner[static_cast<size_t>(slot)] = id;
        v.slot = slot;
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
  if (v.slot >= 0) return g.slotOwner[static_cast<size_t>(v.slot)] == voice && g.mixer.playing(v.slot);
  // A recorded loop has no end of its own and plays until stopVoice or reset.
  return v.loop || Time::unscaledTime() - v.start < v.clip->length();
}

void Audio::setVoiceVolume(int voice, float effectiveVolume) {
  auto it = g.voices.find(voice);
  if (it == g.voices.end() || it->second.slot < 0) return;
  int slot = it->second.slot;
  if (g.slotOwner[static_cast<size_t>(slot)] == voice) g.mixer.setVolume(slot, effectiveVolume);
}

void Audio::stopVoice(int voice) {
  auto it = g.voices.find(voice);
  if (it == g.voices.end()) return;
  int slot = it->second.slot;
  if (slot >= 0 && g.slotOwner[static_cast<size_t>(slot)] == voice) {
    g.mixer.stop(slot);
    g.slotOwner[static_cast<size_t>(slot)] = 0;
  }
  g.voices.erase(it);
}

// The backend and the id counter are kept, so ids from before a reset cannot match a new voice.
void Audio::reset() {
  g.mixer.stopAll();
  g.voices.clear();
  g.slotOwner.fill(0);
  g.log.clear();
}

namespace {
// Every process starts recording, with no voices and an empty log.
const bool g_resetRegistered = [] {
  Engine::addProcessReset([] {
    // useRecording also marks the backend as chosen, so after this hook a sound no longer opens
    // the device by itself; useMixer has to be called.
    Audio::useRecording();
    Audio::reset();
  });
  return true;
}();
}  // namespace
