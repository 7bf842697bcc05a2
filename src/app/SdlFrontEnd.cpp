#include "app/SdlFrontEnd.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "app/PngFile.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/render/RenderSystem.h"

namespace {

// Initialising this constant registers the factory during static initialisation, so FrontEnd needs
// no reference to this class.
const bool g_registered = [] {
  FrontEnd::setFactory([]() -> std::unique_ptr<FrontEnd> { return std::make_unique<SdlFrontEnd>(); });
  return true;
}();

}  // namespace

// Static because the video system outlives a window: while this is true, open() on another
// instance skips the start-up.
bool SdlFrontEnd::s_videoUp = false;

SdlFrontEnd::~SdlFrontEnd() { close(); }

// Scales for high-density displays and flips y. With a 400x800 window and an 800x1600 drawable, a
// click at (100, 200) becomes x = 200 and y = 1600 - 400 = 1200. A window size of zero falls back
// to a scale of 1 instead of dividing by zero.
void SdlFrontEnd::toScreen(int winX, int winY, int winW, int winH, int drawW, int drawH, float& x, float& y) {
  float sx = winW > 0 ? static_cast<float>(drawW) / static_cast<float>(winW) : 1.0f;
  float sy = winH > 0 ? static_cast<float>(drawH) / static_cast<float>(winH) : 1.0f;
  x = static_cast<float>(winX) * sx;
  y = static_cast<float>(drawH) - static_cast<float>(winY) * sy;
}

bool SdlFrontEnd::open(int width, int height, bool visible) {
  close();
  std::string err;
  // A hidden window needs no display: SDL's offscreen driver reaches GL
  // through EGL. An explicit SDL_VIDEODRIVER is respected.
  const bool driverChosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
  // SDL picks its driver when the video system starts, so the offscreen hint is tried only while
  // video is down.
  if (!visible && !driverChosen && !s_videoUp) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (tryOpen(width, height, visible, err)) return true;
    close();
    // Without shutting video down, the second attempt would stay on the driver that just failed.
    quitVideo();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "");
  }
  if (tryOpen(width, height, visible, err)) return true;
  Log::warning("no window: " + err);
  close();
  quitVideo();
  return false;
}

void SdlFrontEnd::quitVideo() {
  if (s_videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  s_videoUp = false;
}

bool SdlFrontEnd::tryOpen(int width, int height, bool visible, std::string& err) {
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
#ifdef __EMSCRIPTEN__
  // Keys count only while the canvas has the focus: what is typed into the
  // page's text box (the name field) must not arrive twice.
  SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
#endif
  if (!s_videoUp) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      err = std::string("SDL video does not start: ") + SDL_GetError();
      return false;
    }
    s_videoUp = true;
    // The video system and the GL driver stay loaded for the rest of the
    // run: reopening is quicker, and unloading the driver loses memory it
    // still holds (which the leak checker then reports).
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
      err = std::string("no OpenGL library: ") + SDL_GetError();
      return false;
    }
  }
#ifdef __EMSCRIPTEN__
  // WebGL 2: OpenGL ES 3.0.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // A visible window may be drawn into straight (RenderSystem::setWindowFramebuffer),
  // so it asks for depth, and opens without it where no such window can be had;
  // hidden ones draw offscreen only.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  for (int depth : {visible ? 24 : 0, 0}) {
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth);
    m_window = SDL_CreateWindow("Quartet", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!m_window) {
      err = std::string("the window does not open: ") + SDL_GetError();
    } else if (!(m_context = SDL_GL_CreateContext(m_window))) {
      err = std::string("no OpenGL 3.3 context: ") + SDL_GetError();
      SDL_DestroyWindow(m_window);
      m_window = nullptr;
    }
    if (m_context || depth == 0) break;
  }
  if (!m_context) return false;
  SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_context));
  SDL_GL_SetSwapInterval(visible ? 1 : 0);
  // Hidden windows keep the size asked for (some drivers report 0 until shown).
  syncSize();
  if (m_drawW <= 0 || m_drawH <= 0) {
    m_drawW = width;
    m_drawH = height;
  }
  Screen::setSize(m_drawW, m_drawH);
  if (!RenderSystem::instance().attachContext(err)) return false;
  int depthBits = 0;
  SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depthBits);
  m_drawsInWindow = visible && depthBits >= 16;
#ifdef __EMSCRIPTEN__
  m_drawsInWindow = false;  // the page reads the canvas itself; keep its frame in a target we own
#endif
  syncSize();
  // Nobody sees a hidden window's frames: draw only when a screenshot asks.
  RenderSystem::instance().setDrawEveryFrame(visible);
  Log::info(std::string("window ") + std::to_string(m_drawW) + "x" + std::to_string(m_drawH) + " on " +
            SDL_GetCurrentVideoDriver());
  return true;
}

void SdlFrontEnd::close() {
  m_drawsInWindow = false;
  if (m_context) {
    RenderSystem::instance().setWindowFramebuffer(0, 0);
    RenderSystem::instance().detachContext();
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    m_context = nullptr;
  }
  if (m_window) SDL_DestroyWindow(m_window);
  m_window = nullptr;
  m_mouseHeld = false;
}

void SdlFrontEnd::syncSize() {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(m_window, &w, &h);
  if (w > 0 && h > 0) {
    m_drawW = w;
    m_drawH = h;
  }
  if (m_context) {
    if (m_drawsInWindow)
      RenderSystem::instance().setWindowFramebuffer(m_drawW, m_drawH);
    else
      RenderSystem::instance().setWindowFramebuffer(0, 0);
  }
}

bool SdlFrontEnd::pollEvents() {
  if (!m_window) return false;
  int winW = 0, winH = 0;
  SDL_GetWindowSize(m_window, &winW, &winH);
  syncSize();
  // One move per frame is plenty; the last position wins.
  bool moved = false;
  glm::vec2 movePos(0.0f);
  auto point = [&](int x, int y) {
    glm::vec2 p;
    toScreen(x, y, winW, winH, m_drawW, m_drawH, p.x, p.y);
    return p;
  };
  auto fingerPoint = [&](float nx, float ny) {
    return glm::vec2(nx * static_cast<float>(m_drawW), (1.0f - ny) * static_cast<float>(m_drawH));
  };
  long long moveSource = Input::kMouse;
  auto flushMove = [&] {
    if (moved) Input::queue(Input::Kind::Move, movePos, moveSource);
    moved = false;
  };
  // Finger ids are the system's (never negative in practice); kept apart from the mouse's source.
  auto fingerSource = [](SDL_FingerID id) { return static_cast<long long>(id) == Input::kMouse ? -2 : static_cast<long long>(id); };
  SDL_Event e;
  bool open = true;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: open = false; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
          SDL_GetWindowSize(m_window, &winW, &winH);
          syncSize();
        }
        break;
      // Input keeps the pointer on whichever source pressed first.
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        flushMove();
        m_mouseHeld = true;
        Input::queueDown(point(e.button.x, e.button.y));
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        flushMove();
        m_mouseHeld = false;
        Input::queueUp(point(e.button.x, e.button.y));
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID || !m_mouseHeld) break;
        if (moved && moveSource != Input::kMouse) flushMove();
        moved = true;
        moveSource = Input::kMouse;
        movePos = point(e.motion.x, e.motion.y);
        break;
      case SDL_FINGERDOWN:
        flushMove();
        Input::queue(Input::Kind::Down, fingerPoint(e.tfinger.x, e.tfinger.y), fingerSource(e.tfinger.fingerId));
        break;
      case SDL_FINGERMOTION:
        if (moved && moveSource != fingerSource(e.tfinger.fingerId)) flushMove();
        moved = true;
        moveSource = fingerSource(e.tfinger.fingerId);
        movePos = fingerPoint(e.tfinger.x, e.tfinger.y);
        break;
      case SDL_FINGERUP:
        flushMove();
        Input::queue(Input::Kind::Up, fingerPoint(e.tfinger.x, e.tfinger.y), fingerSource(e.tfinger.fingerId));
        break;
      case SDL_KEYDOWN:
        if (!e.key.repeat && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK)) Input::queueBack();
        break;
      default: break;
    }
  }
  flushMove();
  if (m_drawW > 0 && m_drawH > 0 && (Screen::width() != m_drawW || Screen::height() != m_drawH))
    Screen::setSize(m_drawW, m_drawH);
  return open;
}

void SdlFrontEnd::present() {
  if (!m_window) return;
  RenderSystem::instance().presentTo(m_drawW, m_drawH);
  SDL_GL_SwapWindow(m_window);
}

bool SdlFrontEnd::screenshot(const std::string& path) {
  RenderSystem& rs = RenderSystem::instance();
  // A frame drawn into the window is gone once presented: draw it again.
  if (rs.hasContext() && (rs.drawnFrame() != Time::frameCount() || !rs.hasReadableFrame())) rs.drawFrame();
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  if (!rs.readPixels(rgba, w, h)) {
    Log::error("screenshot: no frame has been drawn yet");
    return false;
  }
  if (std::string why; !PngFile::write(path, w, h, rgba, why)) {
    Log::error("screenshot: could not write " + Log::printable(path) + ": " + why);
    return false;
  }
  return true;
}
