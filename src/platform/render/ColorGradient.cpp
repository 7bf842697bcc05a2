/*
 * Evaluates a colour gradient and converts it from and to JSON. evaluate() relies on keys being
 * sorted by t, which read() ensures with its sort; code that fills keys directly must do the same.
 */
#include "platform/render/ColorGradient.h"

#include <algorithm>

Color ColorGradient::evaluate(float t) const {
  if (keys.empty()) return Color(1.0f);
  if (t <= keys.front().t) return keys.front().color;
  if (t >= keys.back().t) return keys.back().color;
  for (size_t i = 1; i < keys.size(); ++i) {
    // The first key at or past t ends the segment. For keys at 0 and 0.6, t = 0.3 gives f = 0.5,
    // an even mix.
    if (t > keys[i].t) continue;
    const Key& a = keys[i - 1];
    const Key& b = keys[i];
    float span = b.t - a.t;
    // Keys almost at the same t would divide by nearly zero, so the later colour is taken.
    float f = span > 1e-6f ? (t - a.t) / span : 1.0f;
    return a.color + (b.color - a.color) * f;
  }
  return keys.back().color;
}

bool FieldCodec<ColorGradient>::read(ColorGradient& out, const Json& j, const FieldReadContext& ctx, std::string& err) {
  // One colour ("#rrggbb" or [r, g, b, a]) is a gradient of one key.
  if (j.is_string() || (j.is_array() && !j.empty() && j[0].is_number())) {
    ColorGradient::Key key{0.0f, Color(1.0f)};
    if (!FieldCodec<glm::vec4>::read(key.color, j, ctx, err)) return false;
    out.keys = {key};
    return true;
  }
  if (!j.is_array() || j.empty()) {
    err = "expected a colour, a list of colours or of {\"t\", \"color\"} keys";
    return false;
  }
  ColorGradient g;
  for (size_t i = 0; i < j.size(); ++i) {
    const Json& k = j[i];
    // Plain colours are spaced by index, three of them at 0, 0.5 and 1; an object replaces this
    // with its own t.
    ColorGradient::Key key{j.size() > 1 ? static_cast<float>(i) / static_cast<float>(j.size() - 1) : 0.0f, Color(1.0f)};
    const Json* c = &k;
    if (k.is_object()) {
      if (!k.contains("t") || !k["t"].is_number() || !k.contains("color")) {
        err = "key " + std::to_string(i) + " needs \"t\" and \"color\"";
        return false;
      }
      key.t = k["t"].get<float>();
      c = &k["color"];
    }
    if (!FieldCodec<glm::vec4>::read(key.color, *c, ctx, err)) {
      err = "key " + std::to_string(i) + ": " + err;
      return false;
    }
    g.keys.push_back(key);
  }
  std::stable_sort(g.keys.begin(), g.keys.end(), [](const auto& a, const auto& b) { return a.t < b.t; });
  // Assigned only once every key has been read, so a failed read leaves out unchanged.
  out = std::move(g);
  return true;
}

Json FieldCodec<ColorGradient>::write(const ColorGradient& v, const FieldWriteContext& ctx) {
  Json a = Json::array();
  for (const auto& k : v.keys) a.push_back({{"t", k.t}, {"color", FieldCodec<glm::vec4>::write(k.color, ctx)}});
  return a;
}
