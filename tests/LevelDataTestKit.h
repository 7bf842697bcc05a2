/*
 * Finds level fixtures beside the test assets and reads one whole as raw bytes; a file that cannot
 * be opened gives an empty vector, not an error.
 */
#pragma once
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The level-data fixtures written by Mono's own formatter (tools/level_fixtures).
inline std::string levelFixturePath(const std::string& name) {
  return std::string(QUARTET_TEST_ASSETS) + "/../core/level_fixtures/" + name;
}
inline std::vector<uint8_t> levelFixture(const std::string& name) {
  std::ifstream in(levelFixturePath(name), std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
