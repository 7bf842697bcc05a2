// Writes the sample level files assets/data/level_1..3.bytes with the game's
// own level writer: colour groups (palettes) and colour sensors laid out as
// a grid, a ring and a spiral.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "core/LevelDataMngr.h"

namespace {

using LD = LevelDataMngr;

// Each string is read as base-16 RRGGBB and split into bytes scaled to 0..1: "ff5a5f" gives 255,
// 90, 95, so about 1.0, 0.353, 0.373, with alpha fixed at 1.
LD::ColorData palette(std::initializer_list<const char*> hexes) {
  LD::ColorData d;
  for (const char* h : hexes) {
    unsigned v = static_cast<unsigned>(std::stoul(h, nullptr, 16));
    d.colors.emplace_back(Color(((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, 1.0f));
  }
  return d;
}

bool write(const std::string& dir, int level, const LD::LevelData& d) {
  std::vector<uint8_t> b = LD::encode(d);
  std::string path = dir + "/level_" + std::to_string(level) + ".bytes";
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  // A failed open leaves the stream in a failed state and write() then does nothing, so this one
  // test covers both cases.
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s: %zu bytes\n", path.c_str(), b.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_level_data OUTDIR\n");
    return 2;
  }
  std::string dir = argv[1];

  LD::LevelData one;
  one.colorDatas.push_back(palette({"ff5a5f", "ffb400"}));
  one.colorDatas.push_back(palette({"007a87", "8ce071"}));
  // The modulus equals the number of palettes pushed above. i % 3 picks the column and the integer
  // division i / 3 the row: i = 4 gives palette 0 at (0, 0, 2).
  for (int i = 0; i < 6; ++i) one.sensorDatas.emplace_back(i % 2, glm::vec3((i % 3) * 2.0f - 2.0f, 0.0f, (i / 3) * 2.0f));

  LD::LevelData two;
  two.colorDatas.push_back(palette({"e63946", "f1faee", "a8dadc"}));
  two.colorDatas.push_back(palette({"457b9d", "1d3557"}));
  two.colorDatas.push_back(palette({"2a9d8f", "e9c46a", "f4a261", "e76f51"}));
  for (int i = 0; i < 12; ++i) {
    // Twelve steps of 30 degrees, so i = 3 lands at about (0, 0.5, 4).
    float a = static_cast<float>(i) * 6.2831853f / 12.0f;
    two.sensorDatas.emplace_back(i % 3, glm::vec3(4.0f * std::cos(a), 0.5f, 4.0f * std::sin(a)));
  }

  LD::LevelData three;
  three.colorDatas.push_back(palette({"ffbe0b", "fb5607"}));
  three.colorDatas.push_back(palette({"ff006e", "8338ec"}));
  three.colorDatas.push_back(palette({"3a86ff"}));
  three.colorDatas.push_back(palette({"06d6a0", "118ab2", "073b4c"}));
  for (int i = 0; i < 20; ++i) {
    // Angle, radius and height grow together: i = 19 is 11.4 radians round, 6.7 out and 4.75 up.
    float a = static_cast<float>(i) * 0.6f, r = 1.0f + 0.3f * static_cast<float>(i);
    three.sensorDatas.emplace_back(i % 4, glm::vec3(r * std::cos(a), 0.25f * static_cast<float>(i), r * std::sin(a)));
  }

  // && stops at the first failed write, so the later levels are then not written.
  return write(dir, 1, one) && write(dir, 2, two) && write(dir, 3, three) ? 0 : 1;
}
