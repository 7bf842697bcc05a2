/*
 * Keeps one process-wide table of layer names and tags, filled the first time a lookup needs it.
 * Lookups and run-time changes reach it through loaded(), which calls load() once; loadSettings
 * calls load() every time. load() starts from the engine's names, checks the whole settings file,
 * and only then adds the file's names. The file is found under the current Resources root, so
 * after a change of root the old names stay until loadSettings runs.
 */
#include "platform/scene/Layers.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/scene/ContentJson.h"
#include "platform/scene/Resources.h"

namespace {
// The engine's own names; the game's come from settings/layers.json.
constexpr const char* kEngineLayers[] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
constexpr const char* kEngineTags[] = {"Untagged",   "Respawn", "Finish",        "EditorOnly",
                                       "MainCamera", "Player",  "GameController"};

struct Names {
  std::array<std::string, Layers::kCount> layers;
  std::vector<std::string> tags;
  bool loaded = false;
};
Names& names() {
  static Names n;
  return n;
}

void setEngineDefaults(Names& n) {
  // Clearing all slots first removes names left by an earlier load or by setLayerName. The blank
  // engine entry holds slot 3, so "Water" lands on 4 and "UI" on 5.
  n.layers.fill("");
  for (size_t i = 0; i < std::size(kEngineLayers); ++i) n.layers[i] = kEngineLayers[i];
  n.tags.assign(std::begin(kEngineTags), std::end(kEngineTags));
}

// The engine's names plus the file's; a broken file writes one line and
// leaves the engine's names only.
void load(Names& n) {
  setEngineDefaults(n);
  // Set before the file is read, so a missing or broken file is not tried again, or logged again,
  // at each lookup.
  n.loaded = true;
  auto text = Resources::readText("settings/layers", ".json");
  if (!text) return;  // content without settings (some test folders) has the engine's names
  const std::string file = "settings/layers.json";
  nlohmann::json j;
  std::string err;
  int line = 0;
  const char* bad = nullptr;
  if (!ContentJson::parse(*text, j, err, line) || !j.is_object()) bad = "not a JSON object";
  else if (j.contains("layers") && (!j["layers"].is_array() || j["layers"].size() > Layers::kCount))
    bad = "\"layers\" must be a list of at most 32 names";
  else if (j.contains("tags") && !j["tags"].is_array()) bad = "\"tags\" must be a list of names";
  // Nothing is applied until both lists pass, so one bad tag also discards good layer names. A
  // layer name may be empty, which leaves its slot unnamed; a tag may not.
  if (!bad && j.contains("layers"))
    for (const auto& v : j["layers"])
      if (!v.is_string()) bad = "\"layers\" must hold names only";
  if (!bad && j.contains("tags"))
    for (const auto& v : j["tags"])
      if (!v.is_string() || v.get<std::string>().empty()) bad = "\"tags\" must hold non-empty names only";
  if (bad) {
    Log::error(file + ": " + bad + "; only the engine's layers and tags are known");
    return;
  }
  // List positions are layer numbers, so the first six entries are skipped: a list of eight sets
  // layers 6 and 7, and 8 to 31 stay unnamed.
  if (j.contains("layers")) {
    const auto& list = j["layers"];
    // The engine's own layers keep their names whatever the file says.
    for (size_t i = std::size(kEngineLayers); i < list.size(); ++i) n.layers[i] = list[i].get<std::string>();
  }
  if (j.contains("tags"))
    for (const auto& v : j["tags"]) {
      std::string t = v.get<std::string>();
      if (std::find(n.tags.begin(), n.tags.end(), t) == n.tags.end()) n.tags.push_back(t);
    }
}

Names& loaded() {
  Names& n = names();
  if (!n.loaded) load(n);
  return n;
}
}  // namespace

void Layers::loadSettings() { load(names()); }

int Layers::nameToLayer(const std::string& name) {
  // Unnamed slots hold empty strings, so without this test an empty name would match the first of
  // them. If two layers share a name, the lower number wins.
  if (name.empty()) return -1;
  auto& n = loaded().layers;
  for (int i = 0; i < kCount; ++i)
    if (n[i] == name) return i;
  return -1;
}

std::string Layers::layerToName(int layer) {
  return layer >= 0 && layer < kCount ? loaded().layers[layer] : std::string();
}

// Unknown names add no bit, so a list of only unknown names gives 0. With the engine's names,
// "Water" and "UI" give 16 + 32 = 48. Entries must not be null, since each becomes a std::string.
uint32_t Layers::getMask(std::initializer_list<const char*> ns) {
  uint32_t m = 0;
  for (const char* s : ns) {
    int l = nameToLayer(s);
    if (l >= 0) m |= 1u << l;
  }
  return m;
}

uint32_t Layers::maskOf(const std::vector<std::string>& ns) {
  uint32_t m = 0;
  for (auto& s : ns) {
    int l = nameToLayer(s);
    // The unsigned 1u lets layer 31 use the top bit.
    if (l >= 0) m |= 1u << l;
  }
  return m;
}

void Layers::setLayerName(int layer, const std::string& name) {
  // Unlike the settings file, this can rename the engine's own layers. Numbers out of range are
  // ignored.
  if (layer >= 0 && layer < kCount) loaded().layers[layer] = name;
}

bool Layers::isKnownTag(const std::string& tag) {
  auto& t = loaded().tags;
  return std::find(t.begin(), t.end(), tag) != t.end();
}

void Layers::addTag(const std::string& tag) {
  if (!isKnownTag(tag)) loaded().tags.push_back(tag);
}

// Refers to the live list: a later addTag or loadSettings can invalidate iterators and element
// references taken from it.
const std::vector<std::string>& Layers::tags() { return loaded().tags; }
