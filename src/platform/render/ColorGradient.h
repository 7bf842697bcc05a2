#pragma once
#include <vector>

#include "platform/base/Color.h"
#include "platform/scene/ComponentRegistry.h"

// Colour over a 0 ... 1 parameter, linear between keys. In content: one
// colour, a list of colours spread evenly ["#ffe066", "#ff9f1c", "#e6394600"], or of keys
// [{"t": 0, "color": "#ffe066"}, {"t": 0.6, "color": [1, 0.6, 0.1, 0.5]}].
class ColorGradient {
 public:
  struct Key {
    float t;
    Color color;
  };
  ColorGradient() = default;
  ColorGradient(const Color& a, const Color& b) : keys{{0.0f, a}, {1.0f, b}} {}

  std::vector<Key> keys;  // sorted by t; empty reads white

  Color evaluate(float t) const;
};

template <>
struct FieldCodec<ColorGradient> {
  static bool read(ColorGradient& out, const Json& j, const FieldReadContext& ctx, std::string& err);
  static Json write(const ColorGradient& v, const FieldWriteContext& ctx);
};
