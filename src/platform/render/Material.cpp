/*
 * Holds a material's shader name, colour, texture placement and named floats, colours and
 * keywords, and builds materials from JSON. loadResource() reads and parses the text, fromJson()
 * checks each key and applies it, and failures end as one logged error and a null result.
 * setRenderingMode() turns a mode number into blend factors, depth writing, keywords and queue
 * together. The setters keep derived state in step: m_blends follows the two blend factors, and
 * "_Color" leads to the `color` field instead of the map.
 */
#include "platform/render/Material.h"

#include "platform/base/Log.h"
#include "platform/scene/ContentJson.h"
#include "platform/scene/ComponentRegistry.h"

namespace {

// Uses the codec of four-component vector fields, so colours in materials take the same forms as
// those fields.
bool readColor(const nlohmann::json& j, Color& out, std::string& err) {
  FieldReadContext ctx;
  return FieldCodec<glm::vec4>::read(out, j, ctx, err);
}

}  // namespace

Material::Material() {
  // The blend factors and depth write match row 0 of setRenderingMode(), so a new material starts
  // opaque. Being listed here also makes hasProperty() true for these names.
  m_floats = {{"_SrcBlend", 1.0f}, {"_DstBlend", 0.0f}, {"_ZWrite", 1.0f}, {"_Mode", 0.0f},
              {"_Cull", 2.0f},     {"_Cutoff", 0.5f},   {"_Glossiness", 0.25f}, {"_Rim", 0.0f}};
  m_colors = {{"_EmissionColor", Color(0, 0, 0, 1)}};
}

// Copies member by member, so a field added to the class must be added here or copies lose it.
// m_blends is copied because filling m_floats directly bypasses setFloat().
Material::Material(const Material& o)
    : Asset(o),
      shader(o.shader),
      color(o.color),
      mainTexture(o.mainTexture),
      mainTextureScale(o.mainTextureScale),
      mainTextureOffset(o.mainTextureOffset),
      m_queue(o.m_queue),
      m_floats(o.m_floats),
      m_colors(o.m_colors),
      m_keywords(o.m_keywords),
      m_blends(o.m_blends) {
  resourcePath = o.resourcePath + " (Instance)";
}

int Material::renderQueue() const {
  // A negative queue means none was chosen, and the shader name decides. An opaque particle
  // material, whose mode stores -1, therefore still lands in the transparent queue.
  if (m_queue >= 0) return m_queue;
  return shader == "particles" ? kTransparentQueue : kGeometryQueue;
}

float Material::getFloat(const std::string& name) const {
  auto it = m_floats.find(name);
  return it == m_floats.end() ? 0.0f : it->second;
}

void Material::setFloat(const std::string& name, float v) {
  m_floats[name] = v;
  // Blending counts as off for the pair 1 and 0 alone: factors 5 and 10 set m_blends, and so do 1
  // and 10. Writing m_floats without this step would leave the flag stale.
  if (name == "_SrcBlend" || name == "_DstBlend") m_blends = getInt("_SrcBlend") != 1 || getInt("_DstBlend") != 0;
}

// Drops the fraction, and gives 0 for an unknown name.
int Material::getInt(const std::string& name) const { return static_cast<int>(getFloat(name)); }

Color Material::getColor(const std::string& name) const {
  if (name == "_Color") return color;
  auto it = m_colors.find(name);
  // An unknown name reads as black with zero alpha; hasProperty() tells that apart from a stored
  // value.
  return it == m_colors.end() ? Color(0, 0, 0, 0) : it->second;
}

void Material::setColor(const std::string& name, const Color& c) {
  if (name == "_Color") color = c;
  else m_colors[name] = c;
}

bool Material::hasProperty(const std::string& name) const {
  return name == "_Color" || name == "_MainTex" || m_floats.count(name) || m_colors.count(name);
}

// Returns false for a mode outside 0 to 3 before changing anything. Mode 2, for example, stores
// factors 5 and 10, turns depth writing off, leaves _ALPHABLEND_ON as the one enabled keyword of
// the three and picks the transparent queue. It replaces a queue set earlier and leaves "_Mode" to
// the caller.
bool Material::setRenderingMode(int mode) {
  struct Row {
    int src, dst, zwrite;
    bool test, blend, premul;
    int queue;
  };
  static const Row rows[] = {
      {1, 0, 1, false, false, false, -1},
      {1, 0, 1, true, false, false, kAlphaTestQueue},
      {5, 10, 0, false, true, false, kTransparentQueue},
      {1, 10, 0, false, false, true, kTransparentQueue},
  };
  if (mode < 0 || mode > 3) return false;
  const Row& r = rows[mode];
  setInt("_SrcBlend", r.src);
  setInt("_DstBlend", r.dst);
  setInt("_ZWrite", r.zwrite);
  auto key = [this](const char* k, bool on) { on ? enableKeyword(k) : disableKeyword(k); };
  key("_ALPHATEST_ON", r.test);
  key("_ALPHABLEND_ON", r.blend);
  key("_ALPHAPREMULTIPLY_ON", r.premul);
  m_queue = r.queue;
  return true;
}

std::shared_ptr<Material> Material::fromJson(const nlohmann::json& j, std::string& err, const std::string& name) {
  if (!j.is_object()) {
    err = "a material file holds one object";
    return nullptr;
  }
  auto m = std::make_shared<Material>();
  // nlohmann::json walks its keys in alphabetical order, not file order. "floats" thus comes
  // before "mode", which rewrites the blend factors, and "renderQueue" comes after it and has the
  // last word on the queue.
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    const auto& v = it.value();
    if (!k.empty() && k[0] == '_') continue;  // comment
    if (k == "shader") {
      if (!v.is_string() || (v != "standard" && v != "unlit" && v != "particles")) {
        err = "\"shader\" must be \"standard\", \"unlit\" or \"particles\"";
        return nullptr;
      }
      m->shader = v.get<std::string>();
    } else if (k == "color") {
      if (!readColor(v, m->color, err)) {
        err = "\"color\": " + err;
        return nullptr;
      }
    } else if (k == "alpha") {
      // Only checked here. "alpha" sorts before "color", so applying it now would let the colour
      // overwrite it: a colour with alpha 1 and "alpha" 0.5 must end at 0.5.
      if (!v.is_number()) {
        err = "\"alpha\" must be a number";
        return nullptr;
      }
    } else if (k == "texture") {
      if (!v.is_string()) {
        err = "\"texture\" must be a resource path";
        return nullptr;
      }
      m->mainTexture = Resources::load<Texture>(v.get<std::string>());
      // A missing texture does not fail the material, unlike a value of the wrong type.
      if (!m->mainTexture) Log::warning("material \"" + name + "\": texture \"" + v.get<std::string>() + "\" is missing; drawn white");
    } else if (k == "textureScale" || k == "textureOffset") {
      FieldReadContext ctx;
      glm::vec2 t;
      if (!FieldCodec<glm::vec2>::read(t, v, ctx, err)) {
        err = "\"" + k + "\": " + err;
        return nullptr;
      }
      (k == "textureScale" ? m->mainTextureScale : m->mainTextureOffset) = t;
    } else if (k == "mode") {
      static const char* names[] = {"opaque", "cutout", "fade", "transparent"};
      // Stays -1 for an unknown name or a number with a fraction, which the range check then
      // rejects. The names stand in the row order of setRenderingMode(), so "fade" becomes 2.
      int mode = -1;
      if (v.is_number_integer()) mode = v.get<int>();
      else if (v.is_string())
        for (int i = 0; i < 4; ++i)
          if (v == names[i]) mode = i;
      if (mode < 0 || mode > 3) {
        err = "\"mode\" must be opaque, cutout, fade or transparent (0 to 3)";
        return nullptr;
      }
      m->setRenderingMode(mode);
      m->setInt("_Mode", mode);
    } else if (k == "renderQueue") {
      if (!v.is_number_integer()) {
        err = "\"renderQueue\" must be a whole number";
        return nullptr;
      }
      // A negative number here brings back the shader's default queue.
      m->m_queue = v.get<int>();
    } else if (k == "keywords") {
      if (!v.is_array()) {
        err = "\"keywords\" must be a list of names";
        return nullptr;
      }
      for (const auto& w : v) {
        if (!w.is_string()) {
          err = "\"keywords\" must be a list of names";
          return nullptr;
        }
        m->enableKeyword(w.get<std::string>());
      }
    } else if (k == "floats") {
      if (!v.is_object()) {
        err = "\"floats\" must map names to numbers";
        return nullptr;
      }
      for (auto f = v.begin(); f != v.end(); ++f) {
        if (!f.value().is_number()) {
          err = "\"floats\": \"" + f.key() + "\" must be a number";
          return nullptr;
        }
        // Through the setter, so that "_SrcBlend" and "_DstBlend" given here update m_blends.
        m->setFloat(f.key(), f.value().get<float>());
      }
    } else if (k == "colors") {
      if (!v.is_object()) {
        err = "\"colors\" must map names to colours";
        return nullptr;
      }
      for (auto f = v.begin(); f != v.end(); ++f) {
        Color c;
        if (!readColor(f.value(), c, err)) {
          err = "\"colors\": \"" + f.key() + "\": " + err;
          return nullptr;
        }
        m->setColor(f.key(), c);
      }
    } else {
      Log::warning("material \"" + name + "\": unknown key \"" + k + "\" ignored");
    }
  }
  // After "color", whatever the order of keys.
  if (j.contains("alpha")) m->color.a = j["alpha"].get<float>();
  return m;
}

std::shared_ptr<Material> Material::loadResource(const std::string& resPath) {
  auto text = Resources::readText(resPath, ".json");
  if (!text) {
    Log::error("material \"" + resPath + "\" not found (no assets/" + resPath + ".json)");
    return nullptr;
  }
  Json j;
  std::string err;
  int line = 0;
  std::shared_ptr<Material> m;
  if (!ContentJson::parse(*text, j, err, line)) {
    if (line > 0) err += " (line " + std::to_string(line) + ")";
  } else {
    // The JSON library throws when a value cannot be converted. `m` is then still null, so the
    // failure is logged below like the others.
    try {
      m = fromJson(j, err, resPath);
    } catch (const std::exception&) {
      err = "a value of the wrong kind";
    }
  }
  if (!m) Log::error("material \"" + resPath + "\" could not be read: " + err);
  else m->loadedFromPath = true;
  return m;
}

// Made on the first call, then shared by all callers: a change to it shows wherever it is used, so
// alter a copy instead.
std::shared_ptr<Material> Material::defaultMaterial() {
  static auto m = [] {
    auto d = std::make_shared<Material>();
    d->resourcePath = "(default)";
    return d;
  }();
  return m;
}

std::shared_ptr<Material> Material::defaultParticleMaterial() {
  static auto m = [] {
    auto d = std::make_shared<Material>();
    d->shader = "particles";
    // Blended without depth writing, so particles do not hide what is drawn behind them later.
    d->setRenderingMode(2);
    d->resourcePath = "(default particles)";
    return d;
  }();
  return m;
}
