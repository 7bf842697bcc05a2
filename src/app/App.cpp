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
#include "app/FrontEnd.h"
#include "app/InputScript.h"
#include "core/GlobalData.h"
#include "app/ReadLevelCommand.h"
#include "core/DemoMode.h"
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

namespace {


constexpr int kDefaultHeadlessFrames = 600;

// QUARTET_TIMING=1: milliseconds since the process started (the kernel's
// start time, so loading the program counts), to one clock tick; -1 if unknown.
double msSinceProcessStart() {
  std::ifstream f("/proc/self/stat");
  std::string line;
  if (!std::getline(f, line)) return -1.0;
  // Field 22 is the start time; fields from the third on follow the ")" of the name.
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22 && rest >> field; ++i) {}
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  return (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 - std::atof(field.c_str()) / ticks) * 1e3;
}

}  // namespace

Json App::report(int frames) { return RunReport::build(frames); }

RenderSystem::Quality App::quality(const CommandLine& cl) {
  std::string q = cl.quality.empty() ? GlobalData::stringByKey(GlobalData::KEY_QUALITY, "") : cl.quality;
  if (q.empty()) return RenderSystem::Quality::Auto;
  std::optional<RenderSystem::Quality> parsed = RenderSystem::parseQuality(q);
  if (!parsed) Log::warning("the stored quality \"" + q + "\" is neither low nor high; fitting the device");
  return parsed.value_or(RenderSystem::Quality::Auto);
}

Json App::frameTimes(std::vector<float> ms) {
  if (ms.empty()) return Json{{"median", 0.0}, {"p95", 0.0}, {"frames", 0}};
  std::sort(ms.begin(), ms.end());
  // Nearest rank: the smallest time that this share of the frames stays within.
  auto rank = [&](double share) {
    size_t k = static_cast<size_t>(std::ceil(share * static_cast<double>(ms.size())));
    return static_cast<double>(ms[std::clamp<size_t>(k, 1, ms.size()) - 1]);
  };
  auto round2 = [](double v) { return std::round(v * 100.0) / 100.0; };
  return Json{{"median", round2(rank(0.5))}, {"p95", round2(rank(0.95))}, {"frames", ms.size()}};
}

int App::run(const std::vector<std::string>& args) { return run(CommandLine::parse(args)); }

int App::run(const CommandLine& cl) {
  if (!cl.error.empty()) {
    std::fprintf(stderr, "quartet: %s\n%s", cl.error.c_str(), CommandLine::usage().c_str());
    return 2;
  }
  if (cl.help) {
    std::fputs(CommandLine::usage().c_str(), stdout);
    return 0;
  }
  if (!cl.readLevel.empty()) return ReadLevelCommand::run(cl.readLevel, stdout, stderr);
  if (!cl.assets.empty()) Resources::setRoot(cl.assets);
  if (!Resources::find("scenes/" + cl.scene, {".json"})) {
    std::fprintf(stderr, "quartet: no scene \"%s\" (looked for %s/scenes/%s.json)\n%s", cl.scene.c_str(),
                 Resources::root().c_str(), cl.scene.c_str(), CommandLine::usage().c_str());
    return 2;
  }
  InputScript script;
  if (!cl.input.empty()) {
    std::string err;
    if (!script.load(cl.input, err)) {
      std::fprintf(stderr, "quartet: %s\n", err.c_str());
      return 2;
    }
  }

  std::unique_ptr<FrontEnd> front;
  bool headless = cl.headless;
  if (!headless) {
    front = FrontEnd::create();
    if (!front || !front->open(cl.windowW, cl.windowH, true)) {
      Log::warning("no window could be opened; running headless");
      front.reset();
      headless = true;
    }
  } else if (!cl.screenshot.empty()) {
    // Screenshots need the renderer, but no visible window.
    front = FrontEnd::create();
    if (front && !front->open(cl.windowW, cl.windowH, false)) front.reset();
    if (!front) Log::warning("screenshots need the renderer; none available, none will be written");
  }

  int seed = cl.seed ? *cl.seed : script.seed() ? *script.seed()
                                : headless ? 0
                                           : static_cast<int>(std::chrono::system_clock::now().time_since_epoch().count());
  Random::initState(seed);
  Prefs::open(cl.prefs.empty() ? Prefs::defaultPath() : cl.prefs);
  GlobalData::migrateStore();
  Lang::setLanguage(Lang::choose(cl.lang, HostLocale::preferred()));
  if (front) RenderSystem::instance().applyQuality(quality(cl));
  DemoMode::setEnabled(cl.autoplay);
  Screen::setSize(cl.windowW, cl.windowH);
  Time::reset();
  Input::reset();

  InputRecorder recorder;
  if (!cl.record.empty() && !recorder.open(cl.record, seed)) {
    std::fprintf(stderr, "quartet: cannot write the record file \"%s\"\n", cl.record.c_str());
    return 2;
  }

  BackKey back;  // Escape / back: the leave and quit dialogs
  Engine& engine = Engine::instance();
  engine.addSystem(&back);
  if (!engine.loadScene(cl.scene)) Log::error("scene \"" + cl.scene + "\" did not load; it stays empty");

  int maxFrames = cl.frames ? *cl.frames : headless ? std::max(kDefaultHeadlessFrames, script.lastFrame() + 1) : 0;
  int shotFrame = cl.screenshotFrame ? *cl.screenshotFrame : (cl.frames ? *cl.frames : 1);
  bool shotDone = cl.screenshot.empty();
  bool shotFailed = false;
  const char* timingEnv = std::getenv("QUARTET_TIMING");
  bool timeFirstFrame = timingEnv && std::string(timingEnv) == "1";
  int frame = 0;
  std::vector<float> frameMs;  // engine frame plus present, windowed only
  auto last = std::chrono::steady_clock::now();
  while (!engine.quitRequested()) {
    if (maxFrames > 0 && frame >= maxFrames) break;
    ++frame;
    if (front && !front->pollEvents()) break;
    script.feed(frame);
    float dt = cl.dt;
    if (auto sdt = script.dtFor(frame); sdt && !cl.dtGiven) dt = *sdt;
    if (!headless && !script.dtFor(frame) && !cl.dtGiven) {
      auto now = std::chrono::steady_clock::now();
      dt = std::chrono::duration<float>(now - last).count();
      last = now;
    }
    const auto frameStart = std::chrono::steady_clock::now();
    engine.frame(dt);
    recorder.frame(frame, dt);
    if (front) {
      if (!shotDone && frame == shotFrame) {
        if (!front->screenshot(cl.screenshot)) shotFailed = true;
        shotDone = true;
      }
      if (!headless) {
        front->present();
        frameMs.push_back(std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - frameStart).count());
      }
      if (timeFirstFrame && RenderSystem::instance().drawnFrame() >= 0) {
        std::fprintf(stderr, "first frame drawn after %.0f ms\n", msSinceProcessStart());
        timeFirstFrame = false;
      }
    }
    if (!headless) {
      // Keep about 60 frames per second when the driver does not wait for vsync.
      auto spent = std::chrono::steady_clock::now() - last;
      auto budget = std::chrono::microseconds(16000);
      if (spent < budget) std::this_thread::sleep_for(budget - spent);
    }
  }
  recorder.close();
  if (!shotDone && front && !front->screenshot(cl.screenshot)) shotFailed = true;
  if (shotFailed) Log::error("could not write the screenshot " + cl.screenshot);
  // A hand-edited store may hold bytes that are not UTF-8: shown replaced, never fatal.
  if (cl.report) {
    Json r = report(frame);
    if (!frameMs.empty()) {
      r["frame_ms"] = frameTimes(frameMs);
      const auto& st = RenderSystem::instance().lastFrame();
      r["last_frame"] = {{"draw_calls", st.drawCalls},         {"triangles", st.triangles},
                         {"shadow_casters", st.shadowCasters}, {"static_batches", st.staticBatches},
                         {"batched_renderers", st.batchedRenderers}, {"coarser_draws", st.coarserDraws}};
    }
    std::cout << r.dump(-1, ' ', false, Json::error_handler_t::replace) << std::endl;
  }
  engine.clear();
  engine.removeSystem(&back);
  front.reset();
  Prefs::close();
  // A screenshot that was asked for and not written is a failed run.
  return shotFailed ? 1 : 0;
}
