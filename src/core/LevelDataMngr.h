#pragma once
#include <functional>
#include <string_view>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/base/Color.h"

// Level descriptions (colour groups and colour sensors) stored as resources
// "data/level_N": one LevelData object graph in the binary remoting format,
// with the record and member names below (nested in LevelDataMngr, library
// "Assembly-CSharp"), as the runtime's own formatter writes them.
class LevelDataMngr {
 public:
  struct Vector3Serializer {
    float x = 0, y = 0, z = 0;
    Vector3Serializer() = default;
    explicit Vector3Serializer(const glm::vec3& v) : x(v.x), y(v.y), z(v.z) {}
    glm::vec3 V3() const { return {x, y, z}; }
  };
  struct ColorSerializer {
    float r = 0, g = 0, b = 0, a = 0;
    ColorSerializer() = default;
    explicit ColorSerializer(const Color& c) : r(c.r), g(c.g), b(c.b), a(c.a) {}
    Color color() const { return {r, g, b, a}; }
  };
  struct QuaternionSerializer {
    float x = 0, y = 0, z = 0, w = 0;
    QuaternionSerializer() = default;
    explicit QuaternionSerializer(const glm::quat& q) : x(q.x), y(q.y), z(q.z), w(q.w) {}
    glm::quat Q() const { return glm::quat(w, x, y, z); }
  };
  struct ColorData {
    std::vector<ColorSerializer> colors;
  };
  struct ColorDataDebug {
    std::vector<Color> colors;
  };
  struct ColorSensorData {
    int32_t colorIndex = 0;
    Vector3Serializer localPosition;
    ColorSensorData() = default;
    ColorSensorData(int32_t clrdidx, const glm::vec3& pos) : colorIndex(clrdidx), localPosition(pos) {}
  };
  struct LevelData {
    std::vector<ColorData> colorDatas;
    std::vector<ColorSensorData> sensorDatas;
  };

  // What a level file's bytes hold: a level, a null root (no level, no
  // error), or an error naming the byte offset and what was expected.
  struct Decoded {
    std::shared_ptr<LevelData> data;
    std::string error;
    bool ok() const { return error.empty(); }
  };

  // The level from "data/level_<level>": an empty level when the resource is
  // missing or empty; null when the stream's root is null, and null after one
  // log line when the bytes are not a LevelData graph.
  static std::shared_ptr<LevelData> readLevelData(int level);
  // Writes the level where readLevelData finds it (under the assets folder),
  // replacing any old file only once the new one is complete.
  static bool writeLevelData(int level, const LevelData& data);

  static std::string resourcePath(int level) { return "data/level_" + std::to_string(level); }
  // No bytes decode as an empty level.
  static Decoded decode(const uint8_t* bytes, size_t size);
  static std::vector<uint8_t> encode(const LevelData& data);
  // One line: {"colorDatas": [[{"r":..,"g":..,"b":..,"a":..}, ...], ...], "sensorDatas": [{"colorIndex":..,"x":..,"y":..,"z":..}, ...]}
  // with floats in their shortest round-trip form; NaN and infinities as strings.
  static std::string toJson(const LevelData& data);
  // The same line handed to `sink` a piece at a time, so a level whose lists
  // share entries never needs its whole text in memory.
  static void writeJson(const LevelData& data, const std::function<void(std::string_view)>& sink);
  static std::string floatJson(float f);
};
