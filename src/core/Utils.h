#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Color.h"
#include "platform/base/Random.h"
#include "platform/scene/Routine.h"

#include <functional>

class Component;

// The game's static helpers. Grouped by theme; each group is independent.
class Utils {
 public:
  // ---- Platform ----------------------------------------------------------
  // The host's player class, looked up on the first platform call.
  static std::optional<int32_t> s_class;

  // ---- Colours -----------------------------------------------------------
  // "rrggbb" or "rrggbbaa", optionally after "0x"; black when too short.
  static Color HexToColor(const std::string& hex);
  // Eight upper-case digits, RRGGBBAA.
  static std::string ColorToHex(const Color& color);
  // Blends in hue/saturation/value (hue does not wrap), alpha linearly.
  static Color lerpColorHSV(const Color& a, const Color& b, float t);
  static Color getGradulColor(float t);

  // ---- Growth by level ---------------------------------------------------
  // Starts at min for level 0 and closes a tenth of the gap to max per level.
  static float getValueByLevel(float min, float max, int32_t level);

  // ---- Random lists (shared generator) -----------------------------------
  // `loop` shuffled copies of `array`, one after the other.
  template <typename T>
  static std::vector<T> randomList(const std::vector<T>& array, int32_t loop) {
    std::vector<T> out;
    if (loop < 1) return out;
    out.reserve(array.size() * static_cast<size_t>(loop));
    for (int32_t l = 0; l < loop; ++l) {
      std::vector<T> copy = array;
      shuffle(copy);
      out.insert(out.end(), copy.begin(), copy.end());
    }
    return out;
  }
  // 0 … count-1 after six swap passes.
  static std::vector<int32_t> RandomIndexArray(int32_t count);

  // ---- Time (device clock, Unix epoch) -----------------------------------
  static int64_t GetTimeStamp(bool use_seconds);
  static int64_t getTimeMilliseconds();
  static int64_t getTimeSeconds();

  // ---- Files and paths ---------------------------------------------------
  static std::string findExtNameFromUrl(const std::string& url);
  static std::string findNameFromUrl(const std::string& url);
  // Cuts at the last "/", else the last "\", else returns `path`.
  static std::string backDir(const std::string& path);
  static std::string documentFilePath(int32_t doc_id);
  // Size in bytes; 0 for a file that does not exist.
  static int64_t getFileSize(const std::string& filename);

  // ---- Platform and diagnostics ------------------------------------------
  static void callMainActivityJavaFunction(const std::string& name, const std::vector<std::string>& args);
  // "Stack Info:" and the current call stack, one frame a line, to the log.
  static void printStackLog();

  // ---- Delayed calls -----------------------------------------------------
  // Calls `action` once after `delay` seconds (game or real time) in a later
  // frame, on a routine hosted by `mono`; dropped if the host goes away first.
  static void runDelay(Component* mono, std::function<void()> action, float delay, bool realtime);
  static Routine DelayFuc(std::function<void()> action, float delaySeconds, bool realtime);

  // A repeating timer its owner advances once per frame.
  class WaitObject {
   public:
    WaitObject() = default;
    WaitObject(float period, std::function<void()> cb) : waitTime(period), callback(std::move(cb)) {}
    float waitTime = 0;
    std::function<void()> callback;
    float _time = 0;
    void update();
  };

 private:
  // One pass: for each i, swap with a position drawn from [0, n).
  template <typename T>
  static void shuffle(std::vector<T>& list) {
    const int32_t n = static_cast<int32_t>(list.size());
    for (int32_t i = 0; i < n; ++i) {
      int32_t j = Random::range(0, n);
      std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
    }
  }
};
