/*
 * Turns a command line into a run of the engine and a process exit code. App::run() drives an
 * AppRun: start() either returns an exit code at once or leaves a run ready, frame() is called
 * while wantsFrame() holds, and finish() writes what was asked for, tears down and gives the final
 * code. The engine, store, renderer, clock and input are process-wide, so start() sets them up in
 * a fixed order. One frame counter ties the input script, the recorder, the screenshot and the
 * frame limit together.
 */
#include "app/App.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <algorithm>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "app/BackKey.h"
#include "app/ContentDir.h"
#include "app/FrontEnd.h"
#include "app/InputScript.h"
#include "core/GlobalData.h"
#include "app/ReadLevelCommand.h"
#include "app/SceneFallback.h"
#include "core/DemoMode.h"
#include "core/Games.h"
#include "core/Lang.h"
#include "core/MainController.h"
#include "core/RunReport.h"
#include "platform/base/Log.h"
#include "platform/kits/HostLocale.h"
#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Engine.h"
#include "platform/scene/EngineSystem.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Font.h"

namespace {


// A minimum, not a cap: a longer input script extends it in AppRun::start().
constexpr int kDefaultHeadlessFrames = 600;

// QUARTET_TIMING=1: milliseconds since the process started (the kernel's
// start time, so loading the program counts), to one clock tick; -1 if unknown.
double msSinceProcessStart() {
  std::ifstream f("/proc/self/stat");
  std::string line;
  // The program name in this line may itself hold spaces or brackets, so the fields are counted
  // from the last ")". Skipping two characters passes the bracket and the space after it.
  if (!std::getline(f, line)) return -1.0;
  // Field 22 is the start time; fields from the third on follow the ")" of the name.
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  // Twenty reads, for fields 3 to 22, leave the start time in the variable.
  for (int i = 3; i <= 22 && rest >> field; ++i) {}
  timespec now{};
  // The kernel counts the start time from boot with suspended time included, and this clock does
  // the same. At 100 ticks a second, a start of 250000 ticks is 2500 s, so a clock of 2500.35 s
  // gives 350 ms.
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  return (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 - std::atof(field.c_str()) / ticks) * 1e3;
}

}  // namespace

Json App::report(int frames) { return RunReport::build(frames); }

// The command line wins over the stored setting, and with neither, or with an unknown word, the
// result is Auto. The store must already be open, since it may be read here.
RenderSystem::Quality App::quality(const CommandLine& cl) {
  std::string q = cl.quality.empty() ? GlobalData::stringByKey(GlobalData::KEY_QUALITY, "") : cl.quality;
  if (q.empty()) return RenderSystem::Quality::Auto;
  std::optional<RenderSystem::Quality> parsed = RenderSystem::parseQuality(q);
  if (!parsed) Log::warning("the stored quality \"" + q + "\" is neither low nor high; fitting the device");
  return parsed.value_or(RenderSystem::Quality::Auto);
}

// The list is taken by value because it is sorted here and the caller's order should survive. An
// empty list returns zeros early, as there is no element to pick.
Json App::frameTimes(std::vector<float> ms) {
  if (ms.empty()) return Json{{"median", 0.0}, {"p95", 0.0}, {"frames", 0}};
  std::sort(ms.begin(), ms.end());
  // Nearest rank: the smallest time that this share of the frames stays within.
  auto rank = [&](double share) {
    // With 10 frames the median is the 5th smallest, and p95 is ceil(9.5) = 10, the largest. The
    // clamp below keeps the rank between 1 and the size before it becomes an index.
    size_t k = static_cast<size_t>(std::ceil(share * static_cast<double>(ms.size())));
    return static_cast<double>(ms[std::clamp<size_t>(k, 1, ms.size()) - 1]);
  };
  auto round2 = [](double v) { return std::round(v * 100.0) / 100.0; };
  return Json{{"median", round2(rank(0.5))}, {"p95", round2(rank(0.95))}, {"frames", ms.size()}};
}

int App::run(const std::vector<std::string>& args) { return run(CommandLine::parse(args)); }

int App::run(const CommandLine& cl) {
  AppRun run;
  AppRun::Options opt;
  opt.defaultStore = Prefs::defaultPath();
  // A value here means there is nothing to play, such as after printing the help or on a failed
  // start.
  if (std::optional<int> over = run.start(cl, opt)) return *over;
  auto last = std::chrono::steady_clock::now();
  while (run.wantsFrame()) {
    if (!run.frame(std::chrono::steady_clock::now())) break;
    if (!run.headless()) {
      // Keep about 60 frames per second when the driver does not wait for vsync.
      auto spent = std::chrono::steady_clock::now() - last;
      // Slightly under the 16,667 microseconds of a 60 Hz frame, so a loop already paced by vsync
      // is not delayed again. A frame that took 5 ms sleeps for 11.
      auto budget = std::chrono::microseconds(16000);
      if (spent < budget) std::this_thread::sleep_for(budget - spent);
    }
    // Taken after the sleep, so that the pause does not count as work in the next frame.
    last = std::chrono::steady_clock::now();
  }
  return run.finish();
}

AppRun::AppRun() = default;
// Covers a caller that drops the run without finishing it; the exit code is then lost.
AppRun::~AppRun() {
  if (m_started) finish();
}

// An empty result means the run is ready. Otherwise the number is the exit code: 0 for an
// information request, 2 for bad arguments or files, 1 for a window or scene that failed, or the
// level reader's own code. Arguments are checked before the window and the store are opened, so
// those early returns have nothing to undo.
std::optional<int> AppRun::start(const CommandLine& cl, const Options& opt) {
  m_cl = cl;
  m_opt = opt;
  if (!cl.error.empty()) {
    std::fprintf(stderr, "quartet: %s\n%s", cl.error.c_str(), CommandLine::usage().c_str());
    return 2;
  }
  if (cl.help) {
    std::fputs(CommandLine::usage().c_str(), stdout);
    return 0;
  }
  if (cl.listScenes) {
    for (const std::string& s : Games::scenes()) std::printf("%s\n", s.c_str());
    return 0;
  }
  if (!cl.readLevel.empty()) return ReadLevelCommand::run(cl.readLevel, stdout, stderr);
  // An explicit folder comes first. A non-empty QUARTET_ASSETS leaves the resource root untouched
  // here, and an empty one counts as unset, so the folder is then searched for.
  if (!cl.assets.empty()) {
    Resources::setRoot(cl.assets);
  } else if (const char* env = std::getenv("QUARTET_ASSETS"); !env || !*env) {
    const std::string exe = ContentDir::selfExe(), builtIn = QUARTET_DEFAULT_ASSETS;
    std::optional<std::string> dir = ContentDir::locate(exe, builtIn);
    if (!dir) {
      std::fprintf(stderr, "quartet: %s\n", ContentDir::notFound(ContentDir::candidates(exe, builtIn)).c_str());
      return 2;
    }
    Resources::setRoot(*dir);
  }
  if (!Resources::find("scenes/" + cl.scene, {".json"})) {
    std::fprintf(stderr, "quartet: no scene \"%s\" (looked for %s/scenes/%s.json)\n%s", cl.scene.c_str(),
                 Resources::root().c_str(), cl.scene.c_str(), CommandLine::usage().c_str());
    return 2;
  }
  if (!cl.input.empty()) {
    std::string err;
    if (!m_script.load(cl.input, err)) {
      std::fprintf(stderr, "quartet: %s\n", err.c_str());
      return 2;
    }
  }

  // A caller that requires a window overrides the headless flag.
  m_headless = cl.headless && !opt.windowRequired;
  if (!m_headless) {
    Font::prepare();  // while the window and its GL context open
    m_front = FrontEnd::create();
    if (!m_front || !m_front->open(cl.windowW, cl.windowH, true)) {
      m_front.reset();
      if (opt.windowRequired) {
        std::fprintf(stderr, "quartet: no window with OpenGL ES 3.0 (WebGL 2) could be opened\n");
        return 1;
      }
      Log::warning("no window could be opened; running headless");
      // The seed and the frame limit below depend on this flag, so a run that fell back also gets
      // seed 0 and a limit unless told otherwise.
      m_headless = true;
    }
  } else if (!cl.screenshot.empty()) {
    // Screenshots need the renderer, but no visible window.
    m_front = FrontEnd::create();
    if (m_front && !m_front->open(cl.windowW, cl.windowH, false)) m_front.reset();
    if (!m_front) Log::warning("screenshots need the renderer; none available, none will be written");
  }

  // The command line comes first, then the script, then 0 for a repeatable headless run, and the
  // clock for a windowed one. The recorder is given the same seed.
  int seed = cl.seed ? *cl.seed : m_script.seed() ? *m_script.seed()
                                : m_headless ? 0
                                             : static_cast<int>(std::chrono::system_clock::now().time_since_epoch().count());
  Random::initState(seed);
  // The store opens before the migration and before App::quality(), which both work on it.
  Prefs::open(cl.prefs.empty() ? opt.defaultStore : cl.prefs);
  GlobalData::migrateStore();
  Lang::setLanguage(Lang::choose(cl.lang, HostLocale::preferred()));
  if (m_front) RenderSystem::instance().applyQuality(App::quality(cl));
  DemoMode::setEnabled(cl.autoplay);
  Screen::setSize(cl.windowW, cl.windowH);
  Time::reset();
  Input::reset();

  if (std::string why; !cl.record.empty() && !m_recorder.open(cl.record, seed, why)) {
    // No system has been added to the engine yet, so only the store needs closing.
    std::fprintf(stderr, "quartet: cannot write the record file \"%s\": %s\n", Log::printable(cl.record).c_str(), why.c_str());
    Prefs::close();
    return 2;
  }

  m_back = std::make_unique<BackKey>(opt.offersQuit);  // Escape / back: the leave and quit dialogs
  Engine& engine = Engine::instance();
  // The engine gets a plain pointer while m_back keeps ownership, so the system must be removed
  // before m_back is reset.
  engine.addSystem(m_back.get());
  // A scene that does not build is a failed run, not an empty one that plays.
  if (!engine.loadScene(cl.scene)) {
    std::fprintf(stderr, "quartet: the scene \"%s\" did not load\n", cl.scene.c_str());
    // m_started is still false, so finish() would do nothing and the steps above are undone here
    // by hand.
    engine.clear();
    engine.removeSystem(m_back.get());
    m_back.reset();
    m_recorder.close();
    m_front.reset();
    Prefs::close();
    return 1;
  }
  // A game the menu opens that does not load: back to the menu.
  m_fallback = std::make_unique<SceneFallback>();
  // Added only after the first scene has loaded, because a failure there ends the run instead of
  // going to the menu.
  engine.addSystem(m_fallback.get());
  m_started = true;

  // Zero means no limit. Without a given count, a headless run whose script ends at frame 200
  // plays 600 frames, and one ending at 899 plays 900.
  m_maxFrames = cl.frames ? *cl.frames : m_headless ? std::max(kDefaultHeadlessFrames, m_script.lastFrame() + 1) : 0;
  m_shotFrame = cl.screenshotFrame ? *cl.screenshotFrame : (cl.frames ? *cl.frames : 1);
  // With no screenshot asked for, it counts as done, which keeps frame() and finish() from taking
  // one.
  m_shotDone = cl.screenshot.empty();
  const char* timingEnv = std::getenv("QUARTET_TIMING");
  m_timeFirstFrame = timingEnv && std::string(timingEnv) == "1";
  // Restarted here so that the first measured step does not include loading.
  m_last = std::chrono::steady_clock::now();
  return std::nullopt;
}

bool AppRun::wantsFrame() const {
  if (!m_started || m_windowClosed || Engine::instance().quitRequested()) return false;
  return m_maxFrames <= 0 || m_frame < m_maxFrames;
}

// Returns false when no frame was played, either because the run is over or because the window has
// just closed.
bool AppRun::frame(std::chrono::steady_clock::time_point now) {
  if (!wantsFrame()) return false;
  Engine& engine = Engine::instance();
  ++m_frame;
  if (m_front && !m_front->pollEvents()) {
    m_windowClosed = true;
    return false;
  }
  // Scripted input goes in before the engine's frame, so it acts in the frame it is numbered for.
  m_script.feed(m_frame);
  float dt = m_cl.dt;
  // A step given on the command line wins, then the script's step for this frame. Only a windowed
  // run with neither measures real time; a headless one keeps the command line's default.
  if (auto sdt = m_script.dtFor(m_frame); sdt && !m_cl.dtGiven) dt = *sdt;
  if (!m_headless && !m_script.dtFor(m_frame) && !m_cl.dtGiven) {
    dt = std::chrono::duration<float>(now - m_last).count();
    // With a limit of 0.1, a five-second pause advances the game by 0.1 s and not by 5.
    if (m_opt.maxDt > 0) dt = std::clamp(dt, 0.0f, m_opt.maxDt);
  }
  // Updated on scripted frames too, so a later measured step spans one frame only.
  m_last = now;
  const auto frameStart = std::chrono::steady_clock::now();
  engine.frame(dt);
  m_recorder.frame(m_frame, dt);
  if (m_front) {
    if (!m_shotDone && m_frame == m_shotFrame) {
      if (!m_front->screenshot(m_cl.screenshot)) m_shotFailed = true;
      // Set even on failure, so finish() does not try again; m_shotFailed carries the result to
      // the exit code.
      m_shotDone = true;
    }
    // A hidden front end opened for a screenshot is not presented and adds no frame times.
    if (!m_headless) {
      m_front->present();
      const float ms = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - frameStart).count();
      m_frameMsSum += ms;
      // A page runs for hours: its frame times are summed, not kept.
      if (m_opt.maxDt <= 0) m_frameMs.push_back(ms);
    }
    if (m_timeFirstFrame && RenderSystem::instance().drawnFrame() >= 0) {
      std::fprintf(stderr, "first frame drawn after %.0f ms\n", msSinceProcessStart());
      m_timeFirstFrame = false;
    }
  }
  return true;
}

// Only the first call after a successful start does the work and returns the real code; a later
// one returns 0.
int AppRun::finish() {
  if (!m_started) return 0;
  m_started = false;
  Engine& engine = Engine::instance();
  const bool recorded = m_recorder.close();
  if (!recorded) Log::error("could not write the record file " + Log::printable(m_cl.record));
  // A run that ended before its screenshot frame still gets its picture, taken now while the scene
  // exists.
  if (!m_shotDone && m_front && !m_front->screenshot(m_cl.screenshot)) m_shotFailed = true;
  if (m_shotFailed) Log::error("could not write the screenshot " + m_cl.screenshot);
  // A hand-edited store may hold bytes that are not UTF-8: shown replaced, never fatal.
  if (m_cl.report) {
    // Built before the scene is cleared and the store closed.
    Json r = App::report(m_frame);
    if (!m_frameMs.empty()) {
      r["frame_ms"] = App::frameTimes(m_frameMs);
      const auto& st = RenderSystem::instance().lastFrame();
      r["last_frame"] = {{"draw_calls", st.drawCalls},         {"triangles", st.triangles},
                         {"shadow_casters", st.shadowCasters}, {"static_batches", st.staticBatches},
                         {"batched_renderers", st.batchedRenderers}, {"coarser_draws", st.coarserDraws},
                         {"shadow_draws", st.shadowDraws},      {"instanced_draws", st.instancedDraws},
                         {"instances", st.instances}};
    }
    std::cout << r.dump(-1, ' ', false, Json::error_handler_t::replace) << std::endl;
  }
  // The scene goes first, while the systems and the GL context still exist. Each system is taken
  // out of the engine before its owner frees it, and the front end follows them.
  engine.clear();
  engine.removeSystem(m_fallback.get());
  m_fallback.reset();
  engine.removeSystem(m_back.get());
  m_back.reset();
  m_front.reset();
  Prefs::close();
  // A screenshot or a record that was asked for and not written is a failed run.
  return m_shotFailed || !recorded ? 1 : 0;
}
