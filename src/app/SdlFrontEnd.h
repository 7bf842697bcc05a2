#pragma once
#include <string>

#include "app/FrontEnd.h"

struct SDL_Window;

// The desktop window: SDL2 with an OpenGL 3.3 core context (kept to what
// OpenGL ES 3.0 also has). The left mouse button or the first touch is the
// pointer, Escape or the phone's back key goes back. A hidden window (for
// headless screenshots) prefers SDL's offscreen driver, so it needs no display,
// and draws only when a screenshot is taken.
class SdlFrontEnd : public FrontEnd {
 public:
  SdlFrontEnd() = default;
  ~SdlFrontEnd() override;

  bool open(int width, int height, bool visible) override;
  bool pollEvents() override;
  void present() override;
  bool screenshot(const std::string& path) override;

  // Window pixels to screen pixels (drawable size, origin bottom left).
  static void toScreen(int winX, int winY, int winW, int winH, int drawW, int drawH, float& x, float& y);

 private:
  bool tryOpen(int width, int height, bool visible, std::string& err);
  void close();
  void syncSize();
  static void quitVideo();
  static bool s_videoUp;

  SDL_Window* m_window = nullptr;
  void* m_context = nullptr;
  bool m_mouseHeld = false;  // moves count only while the left button is down
  int m_drawW = 0, m_drawH = 0;
  bool m_drawsInWindow = false;  // visible, with a depth buffer of its own
};
