/*
 * Turns a JSON number, list or set of pairs into keys sorted by t and interpolates linearly
 * between them; evaluate() relies on that order both for clamping at the ends and for finding the
 * segment.
 */
#include "platform/render/FloatCurve.h"

#include <algorithm>

float FloatCurve::evaluate(float t) const {
  if (keys.empty()) return 1.0f;
  if (t <= keys.front().x) return keys.front().y;
  if (t >= keys.back().x) return keys.back().y;
  for (size_t i = 1; i < keys.size(); ++i) {
    if (t > keys[i].x) continue;
    const glm::vec2& a = keys[i - 1];
    const glm::vec2& b = keys[i];
    float span = b.x - a.x;
    // Keys that nearly share a t make a step: the later value is taken instead of dividing by
    // almost zero.
    float f = span > 1e-6f ? (t - a.x) / span : 1.0f;
    return a.y + (b.y - a.y) * f;
  }
  return keys.back().y;
}

bool FieldCodec<FloatCurve>::read(FloatCurve& out, const Json& j, const FieldReadContext&, std::string& err) {
  FloatCurve c;
  if (j.is_number()) {  // a constant
    c.keys = {{0.0f, j.get<float>()}};
    out = c;
    return true;
  }
  if (!j.is_array() || j.empty()) {
    err = "expected a number, a list of numbers or of [t, value] pairs";
    return false;
  }
  for (size_t i = 0; i < j.size(); ++i) {
    const Json& k = j[i];
    if (k.is_number()) {
      // Position comes from the index: three numbers land at t 0, 0.5 and 1, and a lone number at
      // 0.
      c.keys.emplace_back(j.size() > 1 ? static_cast<float>(i) / static_cast<float>(j.size() - 1) : 0.0f, k.get<float>());
    } else if (k.is_array() && k.size() == 2 && k[0].is_number() && k[1].is_number()) {
      c.keys.emplace_back(k[0].get<float>(), k[1].get<float>());
    } else {
      err = "key " + std::to_string(i) + " must be a number or a [t, value] pair";
      return false;
    }
  }
  // Stable, so keys with equal t keep their written order and a step keeps its direction.
  std::stable_sort(c.keys.begin(), c.keys.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
  out = std::move(c);
  return true;
}

Json FieldCodec<FloatCurve>::write(const FloatCurve& v, const FieldWriteContext&) {
  Json a = Json::array();
  for (const auto& k : v.keys) a.push_back({k.x, k.y});
  return a;
}
