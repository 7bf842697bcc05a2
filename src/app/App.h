#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/BackKey.h"
#include "app/InputScript.h"

#include "app/CommandLine.h"
#include <optional>
#include "platform/render/RenderSystem.h"
#include "platform/scene/ComponentRegistry.h"

// One run of the game from a command line; returns the exit status.
class App {
 public:
  static int run(const std::vector<std::string>& args);
  static int run(const CommandLine& cl);
  // The --report line for the current state.
  static Json report(int frames);
  // {"median", "p95", "frames"} of per-frame milliseconds (nearest rank).
  static Json frameTimes(std::vector<float> ms);
  // The drawing quality of a run: --quality, else the stored "quality", else
  // fitted to the renderer (Auto). A stored value that is neither is logged.
  static RenderSystem::Quality quality(const CommandLine& cl);
};

class FrontEnd;

// One run's start-up and frames, shared by the desktop's loop (App::run) and
// the browser's frame callback (WebApp): the window, seed, store, renderer
// quality, demo mode, back key and first scene are set up in one place.
class AppRun {
 public:
  struct Options {
    // Without a window the run fails instead of going on headless (a page has no other way to show).
    bool windowRequired = false;
    // False where the program cannot quit (a web page): the menu's back asks nothing.
    bool offersQuit = true;
    // Longest real time step; a page coming back from a hidden tab does not jump. 0 = none.
    float maxDt = 0.0f;
    // Where the store lives when the command line names none.
    std::string defaultStore;
  };
  AppRun();
  ~AppRun();
  AppRun(const AppRun&) = delete;
  AppRun& operator=(const AppRun&) = delete;

  // Sets the run up. An exit status when it is already over (help, a bad
  // argument, no scene, no window where one is required); nullopt to go on.
  std::optional<int> start(const CommandLine& cl, const Options& opt);
  // False once the run has played all its frames, the window closed or the game quit.
  bool wantsFrame() const;
  // Polls the window and plays one frame; `now` is steady time.
  bool frame(std::chrono::steady_clock::time_point now);
  // Writes the screenshot left and the report, closes everything; the exit status.
  int finish();

  bool headless() const { return m_headless; }
  int frames() const { return m_frame; }
  // Summed milliseconds of the frames' update, draw and present.
  double frameMsSum() const { return m_frameMsSum; }

 private:
  CommandLine m_cl;
  Options m_opt;
  InputScript m_script;
  InputRecorder m_recorder;
  std::unique_ptr<FrontEnd> m_front;
  std::unique_ptr<BackKey> m_back;
  bool m_headless = false;
  bool m_started = false;
  int m_frame = 0;
  int m_maxFrames = 0;
  int m_shotFrame = 0;
  bool m_shotDone = true;
  bool m_shotFailed = false;
  bool m_timeFirstFrame = false;
  bool m_windowClosed = false;
  double m_frameMsSum = 0.0;
  std::vector<float> m_frameMs;
  std::chrono::steady_clock::time_point m_last;
};
