#ifdef __EMSCRIPTEN__
#include "app/WebApp.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "app/App.h"
#include "app/BackKey.h"
#include "app/CommandLine.h"
#include "app/FrontEnd.h"
#include "core/DemoMode.h"
#include "core/Lang.h"
#include "core/GlobalData.h"
#include "platform/base/Log.h"
#include "platform/kits/HostLocale.h"
#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/RectLayout.h"

extern "C" void quartet_first_frame(double msSinceStart);

namespace {

// A tab in the background gets no frames; on return the game goes on from
// where it was instead of catching up in one huge step.
constexpr double kMaxDt = 0.1;

struct Run {
  CommandLine cl;
  std::unique_ptr<FrontEnd> front;
  BackKey back;
  int frame = 0;
  double last = 0.0;
  double frameMsSum = 0.0;
  bool firstFrameTold = false;
};
Run* g_run = nullptr;

void oneFrame() {
  Run& r = *g_run;
  Engine& engine = Engine::instance();
  const double start = emscripten_get_now();
  if (!r.front->pollEvents() || engine.quitRequested()) {
    // A page cannot close itself: stop drawing and keep the store as it is.
    emscripten_cancel_main_loop();
    return;
  }
  ++r.frame;
  float dt = r.cl.dt;
  if (!r.cl.dtGiven) dt = static_cast<float>(std::min(kMaxDt, std::max(0.0, (start - r.last) * 1e-3)));
  r.last = start;
  engine.frame(dt);
  r.front->present();
  r.frameMsSum += emscripten_get_now() - start;
  if (!r.firstFrameTold && RenderSystem::instance().drawnFrame() >= 0) {
    r.firstFrameTold = true;
    quartet_first_frame(emscripten_get_now());
  }
}

}  // namespace

int WebApp::run(const std::vector<std::string>& args) {
  static Run state;
  g_run = &state;
  state.cl = CommandLine::parse(args);
  const CommandLine& cl = state.cl;
  if (!cl.error.empty()) {
    std::fprintf(stderr, "quartet: %s\n", cl.error.c_str());
    return 2;
  }
  if (!cl.assets.empty()) Resources::setRoot(cl.assets);
  if (!Resources::find("scenes/" + cl.scene, {".json"})) {
    std::fprintf(stderr, "quartet: no scene \"%s\"\n", cl.scene.c_str());
    return 2;
  }
  state.front = FrontEnd::create();
  if (!state.front || !state.front->open(cl.windowW, cl.windowH, true)) {
    std::fprintf(stderr, "quartet: no WebGL 2 canvas\n");
    return 1;
  }
  Random::initState(cl.seed ? *cl.seed : static_cast<int>(emscripten_get_now()));
  Prefs::open(cl.prefs.empty() ? kStorePath : cl.prefs);
  GlobalData::migrateStore();
  Lang::setLanguage(Lang::choose(cl.lang, HostLocale::preferred()));
  DemoMode::setEnabled(cl.autoplay);
  Time::reset();
  Input::reset();
  Engine& engine = Engine::instance();
  engine.addSystem(&state.back);
  if (!engine.loadScene(cl.scene)) Log::error("scene \"" + cl.scene + "\" did not load; it stays empty");
  state.last = emscripten_get_now();
  emscripten_set_main_loop(oneFrame, 0, 0);
  return 0;
}

// Calls from the page (see web/shell.html).
extern "C" {

// Writes the same report as --report to the console, as one JSON line.
EMSCRIPTEN_KEEPALIVE void quartet_report() {
  const int frames = g_run ? g_run->frame : 0;
  std::printf("quartet-report %s\n", App::report(frames).dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
  std::fflush(stdout);
}

// The screen rectangle (pixels, origin bottom left) of the named object; false
// when there is none.
EMSCRIPTEN_KEEPALIVE int quartet_rect(const char* name, float* out) {
  SceneObject* o = SceneObject::find(name);
  if (!o) return 0;
  Rect rc = RectLayout::screenRect(o);
  out[0] = rc.x;
  out[1] = rc.y;
  out[2] = rc.width;
  out[3] = rc.height;
  out[4] = static_cast<float>(Screen::width());
  out[5] = static_cast<float>(Screen::height());
  return 1;
}

// Frames run so far and the milliseconds they took in all (update and draw).
EMSCRIPTEN_KEEPALIVE void quartet_frame_stats(double* out) {
  out[0] = g_run ? g_run->frame : 0;
  out[1] = g_run ? g_run->frameMsSum : 0.0;
}

// Stops the frames (a test reads a store that no longer changes).
EMSCRIPTEN_KEEPALIVE void quartet_pause() { emscripten_pause_main_loop(); }

EMSCRIPTEN_KEEPALIVE const char* quartet_scene() { return Engine::instance().sceneName().c_str(); }

// The page's own messages come from the game's tables, in the game's language.
EMSCRIPTEN_KEEPALIVE const char* quartet_text(const char* key) {
  static std::string text;
  text = Lang::text(key ? key : "");
  return text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* quartet_language() { return Lang::language().c_str(); }
}
#endif
