#pragma once
#include <array>
#include <cstdint>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/gtc/quaternion.hpp>

// The one shared random generator (xorshift128). Integer ranges exclude the
// upper bound, float ranges include both ends. The whole state can be read
// back and restored, so a caller can draw "off the record".
class Random {
 public:
  using State = std::array<uint32_t, 4>;

  static void initState(int32_t seed);
  static State state();
  static void setState(const State& s);

  // [minInclusive, maxExclusive); returns min when the range is empty.
  static int32_t range(int32_t minInclusive, int32_t maxExclusive);
  // [min, max], both ends included.
  static float range(float minInclusive, float maxInclusive);
  static float value();  // [0, 1]
  static glm::vec2 insideUnitCircle();
  static glm::vec3 insideUnitSphere();
  static glm::vec3 onUnitSphere();
  static glm::quat rotation();

  static uint32_t nextU32();
};
