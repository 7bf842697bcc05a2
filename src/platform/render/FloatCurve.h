#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/ComponentRegistry.h"

// Number over a 0 ... 1 parameter, linear between keys. In content: a list of
// numbers spread evenly [0.2, 1, 0], or of pairs [[0, 0.2], [0.3, 1], [1, 0]].
class FloatCurve {
 public:
  FloatCurve() = default;
  FloatCurve(float a, float b) : keys{{0.0f, a}, {1.0f, b}} {}

  std::vector<glm::vec2> keys;  // (t, value), sorted by t; empty reads 1

  float evaluate(float t) const;
};

template <>
struct FieldCodec<FloatCurve> {
  static bool read(FloatCurve& out, const Json& j, const FieldReadContext& ctx, std::string& err);
  static Json write(const FloatCurve& v, const FieldWriteContext& ctx);
};
