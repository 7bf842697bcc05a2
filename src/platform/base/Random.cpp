/*
 * Draws its numbers from one global state of four words, so each draw moves the sequence on for
 * every caller. nextU32 is the step, and the ranges, points and rotations are built on it; some
 * take several draws per call. initState and setState restart the sequence from a known point.
 */
#include "platform/base/Random.h"

#include <algorithm>
#include <cmath>

namespace {
Random::State g_state = {123456789u, 362436069u, 521288629u, 88675123u};
}

void Random::initState(int32_t seed) {
  // Same expansion as a Mersenne-style seeding: each word from the previous one.
  uint32_t s = static_cast<uint32_t>(seed);
  g_state[0] = s;
  g_state[1] = g_state[0] * 1812433253u + 1u;
  g_state[2] = g_state[1] * 1812433253u + 1u;
  g_state[3] = g_state[2] * 1812433253u + 1u;
  // An all-zero state would stay zero for ever, since the step just shifts and XORs its words.
  if ((g_state[0] | g_state[1] | g_state[2] | g_state[3]) == 0) g_state[3] = 1;
}

Random::State Random::state() { return g_state; }
void Random::setState(const State& s) { g_state = s; }

uint32_t Random::nextU32() {
  uint32_t t = g_state[0] ^ (g_state[0] << 11);
  g_state[0] = g_state[1];
  g_state[1] = g_state[2];
  g_state[2] = g_state[3];
  g_state[3] = g_state[3] ^ (g_state[3] >> 19) ^ t ^ (t >> 8);
  return g_state[3];
}

int32_t Random::range(int32_t minInclusive, int32_t maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Needs 64 bits: from -2147483648 to 2147483647 the span is 4294967295, more than an int32_t
  // holds.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  return static_cast<int32_t>(minInclusive + static_cast<int64_t>(nextU32() % span));
}

float Random::value() {
  // 23 random bits over [0, 1] inclusive of both ends.
  return static_cast<float>(nextU32() & 0x7FFFFFu) / static_cast<float>(0x7FFFFFu);
}

float Random::range(float minInclusive, float maxInclusive) {
  float t = value();
  return minInclusive + (maxInclusive - minInclusive) * t;
}

glm::vec2 Random::insideUnitCircle() {
  float a = value() * 6.28318530718f;
  // The square root spreads points evenly over the area: the inner half of the radius covers a
  // quarter of the disc, and the root is below 0.5 for a quarter of the draws.
  float r = std::sqrt(value());
  return {r * std::cos(a), r * std::sin(a)};
}

glm::vec3 Random::onUnitSphere() {
  float z = range(-1.0f, 1.0f);
  float a = value() * 6.28318530718f;
  float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return {r * std::cos(a), r * std::sin(a), z};
}

glm::vec3 Random::insideUnitSphere() { return onUnitSphere() * std::cbrt(value()); }

glm::quat Random::rotation() {
  glm::quat q(range(-1.f, 1.f), range(-1.f, 1.f), range(-1.f, 1.f), range(-1.f, 1.f));
  float len = glm::length(q);
  if (len < 1e-6f) return glm::quat(1, 0, 0, 0);
  return q / len;
}
