#pragma once
#include <optional>
#include <string>
#include <vector>

// The parsed command line. parse() fills `error` for bad arguments; the
// program then prints it with the usage and exits with status 2.
struct CommandLine {
  std::string scene = "menu";
  bool headless = false;
  std::optional<int> frames;
  float dt = 1.0f / 60.0f;
  bool dtGiven = false;
  std::optional<int> seed;
  std::string prefs;
  bool autoplay = false;
  bool report = false;
  std::string screenshot;
  std::optional<int> screenshotFrame;
  int windowW = 540, windowH = 960;
  std::string input;
  std::string record;
  std::string assets;
  std::string readLevel;  // --read-level FILE: print that level file and exit
  std::string lang;  // --lang CODE: play in that language (not stored)
  std::string quality;  // "low", "high" or "" (the store's setting, else fit the device)
  bool help = false;
  bool listScenes = false;  // --list-scenes: print the scenes a player can open, one a line, and exit
  std::string error;

  // The time step a frame may have, from --dt or a script's "dt" line: below
  // a microsecond game time all but stops.
  static constexpr double kMinDt = 1e-6;
  static constexpr double kMaxDt = 1.0;

  static CommandLine parse(const std::vector<std::string>& args);
  static std::string usage();
};
