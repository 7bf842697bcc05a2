#ifdef __EMSCRIPTEN__
#include "app/WebApp.h"

#include <emscripten.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "app/App.h"
#include "app/Backgrounding.h"
#include "app/CommandLine.h"
#include "core/GlobalData.h"
#include "core/Lang.h"
#include "platform/input/Input.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectLayout.h"

extern "C" void quartet_first_frame(double msSinceStart);
extern "C" void quartet_scene_changed(const char* name);
extern "C" void quartet_no_window();

namespace {

// A tab in the background gets no frames; on return the game goes on from
// where it was instead of catching up in one huge step.
constexpr float kMaxDt = 0.1f;

struct Page {
  AppRun run;
  bool firstFrameTold = false;
  std::string scene;
};
Page* g_page = nullptr;

void oneFrame() {
  Page& p = *g_page;
  if (!p.run.frame(std::chrono::steady_clock::now())) {
    // A page cannot close itself: stop drawing and keep the store as it is.
    emscripten_cancel_main_loop();
    return;
  }
  if (!p.firstFrameTold && RenderSystem::instance().drawnFrame() >= 0) {
    p.firstFrameTold = true;
    quartet_first_frame(emscripten_get_now());
  }
  const std::string& now = Engine::instance().sceneName();
  if (now != p.scene) {
    p.scene = now;
    quartet_scene_changed(now.c_str());
  }
}

}  // namespace

int WebApp::run(const std::vector<std::string>& args) {
  static Page page;
  g_page = &page;
  AppRun::Options opt;
  opt.windowRequired = true;
  opt.offersQuit = false;
  opt.maxDt = kMaxDt;
  opt.defaultStore = kStorePath;
  if (std::optional<int> over = page.run.start(CommandLine::parse(args), opt)) {
    if (*over == 1) quartet_no_window();
    return *over;
  }
  emscripten_set_main_loop(oneFrame, 0, 0);
  return 0;
}

// Calls from the page (see web/shell.html).
extern "C" {

// Writes the same report as --report to the console, as one JSON line.
EMSCRIPTEN_KEEPALIVE void quartet_report() {
  const int frames = g_page ? g_page->run.frames() : 0;
  std::printf("quartet-report %s\n", App::report(frames).dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
  std::fflush(stdout);
}

// The screen rectangle (pixels, origin bottom left) of the named object; false
// when there is none or it is not shown.
EMSCRIPTEN_KEEPALIVE int quartet_rect(const char* name, float* out) {
  SceneObject* o = SceneObject::find(name);
  if (!o || !o->activeInHierarchy()) return 0;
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
  out[0] = g_page ? g_page->run.frames() : 0;
  out[1] = g_page ? g_page->run.frameMsSum() : 0.0;
}

// Stops the frames (a test reads a store that no longer changes).
EMSCRIPTEN_KEEPALIVE void quartet_pause() { emscripten_pause_main_loop(); }

EMSCRIPTEN_KEEPALIVE const char* quartet_scene() { return Engine::instance().sceneName().c_str(); }

// The browser's back button: the game's back key.
EMSCRIPTEN_KEEPALIVE void quartet_back() { Input::queueBack(); }

// The page was hidden (1) or shown again (0).
EMSCRIPTEN_KEEPALIVE void quartet_hidden(int hidden) {
  if (hidden)
    Backgrounding::hidden();
  else
    Backgrounding::shown();
}

// The page's text box: its whole text after each edit, and Enter.
EMSCRIPTEN_KEEPALIVE void quartet_text(const char* utf8) {
  if (InputField* f = InputField::focused()) {
    std::string clean;
    for (const char* c = utf8; *c; ++c)
      if (static_cast<unsigned char>(*c) >= 0x20 && *c != 0x7F) clean += *c;
    f->setText(clean);
  }
}
EMSCRIPTEN_KEEPALIVE void quartet_text_enter() { InputField::pressKey(InputField::Key::Enter); }
// The box lost the focus (the phone closed its keyboard) or Escape: the edit
// ends, but only Enter confirms the dialog.
EMSCRIPTEN_KEEPALIVE void quartet_text_end() {
  if (InputField* f = InputField::focused()) f->deactivate();
}

// The pointer as this frame sees it: held (0/1), x, y (screen pixels, origin bottom left).
EMSCRIPTEN_KEEPALIVE void quartet_pointer(float* out) {
  const glm::vec3 p = Input::mousePosition();
  out[0] = Input::getMouseButton(0) ? 1.0f : 0.0f;
  out[1] = p.x;
  out[2] = p.y;
}

// Credits coins as a game does (for the page's store tests).
EMSCRIPTEN_KEEPALIVE void quartet_credit(int coins) { GlobalData::addValue(GlobalData::KEY_COINS, coins); }
// The coin balance the counters show.
EMSCRIPTEN_KEEPALIVE int quartet_coins() { return GlobalData::intByKey(GlobalData::KEY_COINS, 0); }

// The page's own messages come from the game's tables, in the game's language.
EMSCRIPTEN_KEEPALIVE const char* quartet_message(const char* key) {
  static std::string text;
  text = Lang::text(key ? key : "");
  return text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* quartet_language() { return Lang::language().c_str(); }
}
#endif
