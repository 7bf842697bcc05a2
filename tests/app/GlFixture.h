#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "GlRequired.h"
#include "SceneFixture.h"
#include "app/FrontEnd.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Engine.h"

struct Rgb {
  int r, g, b;
};

// A fixture that draws real frames: a hidden window of `width` x `height`
// with an OpenGL context (CTest sets SDL_VIDEODRIVER=offscreen), drawing
// every frame. Where none can be made the test is skipped, or fails when GL
// is required.
template <class Base = SceneFixture>
class GlFixture : public Base {
 protected:
  GlFixture(int width, int height) : m_width(width), m_height(height) {}

  void SetUp() override {
    Base::SetUp();
    if (!openWindow())
      SKIP_WITHOUT_GL("no OpenGL 3.3 context could be made (SDL offscreen driver / EGL missing); "
                      "the drawing tests need one");
    ASSERT_EQ(Screen::width(), m_width);
    ASSERT_EQ(Screen::height(), m_height);
  }
  void TearDown() override {
    Engine::instance().clear();  // the scene's GL objects go while there is a context
    front.reset();
    EXPECT_FALSE(RenderSystem::instance().hasContext());
    Base::TearDown();
  }

  // A new window and context in place of the one there is; false when none
  // could be made.
  bool openWindow() {
    front.reset();
    front = FrontEnd::create();
    if (!front || !front->open(m_width, m_height, false)) return false;
    EXPECT_TRUE(RenderSystem::instance().hasContext());
    EXPECT_FALSE(RenderSystem::instance().drawsEveryFrame());  // hidden: on demand
    RenderSystem::instance().setDrawEveryFrame(true);  // these tests look at every frame
    return true;
  }

  // Pixel (x, y) of the last frame, y from the bottom as on screen; -1s when
  // it cannot be read.
  static Rgb pixel(int x, int y) {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    if (!RenderSystem::instance().readPixels(px, w, h)) return {-1, -1, -1};
    const size_t i = (static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
    return {px[i], px[i + 1], px[i + 2]};
  }

  std::unique_ptr<FrontEnd> front;

 private:
  int m_width, m_height;
};
