#include "app/SdlFrontEnd.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "GlRequired.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/RenderTestScene.h"

namespace {

TEST(SdlFrontEndPoints, WindowPointsBecomeScreenPixelsFromTheBottomLeft) {
  struct Case {
    int x, y, winW, winH, drawW, drawH;
    glm::vec2 want;
  };
  const Case cases[] = {
      {0, 0, 540, 960, 540, 960, {0, 960}},        // top left
      {540, 960, 540, 960, 540, 960, {540, 0}},    // bottom right
      {270, 240, 540, 960, 1080, 1920, {540, 1440}},  // high-density display: drawable is twice the window
  };
  for (const Case& c : cases) {
    glm::vec2 p;
    SdlFrontEnd::toScreen(c.x, c.y, c.winW, c.winH, c.drawW, c.drawH, p.x, p.y);
    EXPECT_EQ(p, c.want) << c.x << "," << c.y;
  }
}

class SdlFrontEndTest : public RenderTestScene {
 protected:
  void SetUp() override {
    RenderTestScene::SetUp();
    if (!front.open(64, 96, false)) SKIP_WITHOUT_GL("no window could be opened (SDL offscreen driver missing)");
    front.pollEvents();  // drop whatever the window opening queued
    Input::reset();
  }
  void TearDown() override {
    Engine::instance().clear();
    RenderTestScene::TearDown();
  }
  static void push(SDL_Event e) { SDL_PushEvent(&e); }
  static SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.which = which;
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.which = which;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
    }
    return e;
  }
  static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  }
  SdlFrontEnd front;
};

TEST_F(SdlFrontEndTest, TheMouseIsThePointer) {
  push(mouse(SDL_MOUSEBUTTONDOWN, 10, 20));
  ASSERT_TRUE(front.pollEvents());
  Input::beginFrame();
  EXPECT_TRUE(Input::getMouseButtonDown(0));
  EXPECT_EQ(glm::vec2(Input::mousePosition()), glm::vec2(10, 76));
  // Moves while held: the last one of the frame counts.
  push(mouse(SDL_MOUSEMOTION, 30, 40));
  push(mouse(SDL_MOUSEMOTION, 32, 48));
  front.pollEvents();
  Input::beginFrame();
  EXPECT_TRUE(Input::getMouseButton(0));
  EXPECT_EQ(glm::vec2(Input::mousePosition()), glm::vec2(32, 48));
  push(mouse(SDL_MOUSEBUTTONUP, 32, 90));
  front.pollEvents();
  Input::beginFrame();
  EXPECT_TRUE(Input::getMouseButtonUp(0));
  EXPECT_EQ(glm::vec2(Input::mousePosition()), glm::vec2(32, 6));
  // Other buttons, and mouse events SDL makes up from touches, are not the pointer.
  SDL_Event right = mouse(SDL_MOUSEBUTTONDOWN, 5, 5);
  right.button.button = SDL_BUTTON_RIGHT;
  push(right);
  push(mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_TOUCH_MOUSEID));
  front.pollEvents();
  Input::beginFrame();
  EXPECT_FALSE(Input::getMouseButtonDown(0));
}

TEST_F(SdlFrontEndTest, TheFirstFingerIsThePointerAndBackGoesBack) {
  push(finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f));
  push(finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f));  // a second finger is ignored
  front.pollEvents();
  Input::beginFrame();
  EXPECT_TRUE(Input::getMouseButtonDown(0));
  EXPECT_EQ(glm::vec2(Input::mousePosition()), glm::vec2(32, 72));
  push(finger(SDL_FINGERUP, 8, 0.9f, 0.9f));
  push(finger(SDL_FINGERUP, 7, 0.0f, 1.0f));
  front.pollEvents();
  Input::beginFrame();
  EXPECT_TRUE(Input::getMouseButtonUp(0));
  EXPECT_EQ(glm::vec2(Input::mousePosition()), glm::vec2(0, 0));

  for (SDL_Keycode k : {SDLK_ESCAPE, SDLK_AC_BACK}) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    push(e);
    front.pollEvents();
    Input::beginFrame();
    EXPECT_TRUE(Input::backPressed()) << k;
  }
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  EXPECT_FALSE(front.pollEvents());
}

// A visible window of the screen's size takes the frame straight into its own
// framebuffer (no offscreen target held); the picture is the offscreen one's
// but for pixels on edges two triangles share, which the window's upturned
// rows may give to the other triangle.
class SdlFrontEndWindowTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    const char* d = std::getenv("SDL_VIDEODRIVER");
    m_driver = d ? d : "";
    m_hadDriver = d != nullptr;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);  // a "visible" window without a display
  }
  void TearDown() override {
    Engine::instance().clear();
    if (m_hadDriver)
      setenv("SDL_VIDEODRIVER", m_driver.c_str(), 1);
    else
      unsetenv("SDL_VIDEODRIVER");
    SceneFixture::TearDown();
  }
  std::string m_driver;
  bool m_hadDriver = false;
};

TEST_F(SdlFrontEndWindowTest, AVisibleWindowIsDrawnIntoStraightWithTheSamePicture) {
  RenderSystem& rs = RenderSystem::instance();
  auto draw = [&](SdlFrontEnd& front, bool visible, std::vector<uint8_t>& px) {
    if (!front.open(270, 480, visible)) return false;
    rs.setMsaaSamples(0);
    rs.setDrawEveryFrame(true);
    EXPECT_TRUE(Engine::instance().loadScene("golden_cameras"));
    frames(3);
    int w = 0, h = 0;
    EXPECT_TRUE(rs.readPixels(px, w, h));
    EXPECT_EQ(w * h, 270 * 480);
    return true;
  };
  std::vector<uint8_t> offscreen, window;
  {
    SdlFrontEnd hidden;
    if (!draw(hidden, false, offscreen)) SKIP_WITHOUT_GL("no window could be opened (SDL offscreen driver missing)");
    EXPECT_FALSE(rs.drewToWindow());
    Engine::instance().clear();
  }
  SdlFrontEnd front;
  ASSERT_TRUE(draw(front, true, window));
  EXPECT_TRUE(rs.drewToWindow());
  ASSERT_EQ(window.size(), offscreen.size());
  size_t differ = 0;
  for (size_t i = 0; i < window.size(); i += 4)
    for (size_t c = 0; c < 3; ++c)
      if (std::abs(int(window[i + c]) - int(offscreen[i + c])) > 3) {
        ++differ;
        break;
      }
  EXPECT_LT(differ, window.size() / 4 / 500) << differ << " pixels differ";

  // The swap takes the frame: a screenshot after it draws the frame again.
  front.present();
  EXPECT_FALSE(rs.hasReadableFrame());
  const std::string shot = (std::filesystem::temp_directory_path() / "quartet-window-shot.png").string();
  EXPECT_TRUE(front.screenshot(shot));
  EXPECT_GT(std::filesystem::file_size(shot), 0u);
  std::remove(shot.c_str());

  // Multisampled frames are drawn offscreen and resolved, as before.
  rs.setMsaaSamples(4);
  rs.drawFrame();
  EXPECT_FALSE(rs.drewToWindow());
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  EXPECT_TRUE(rs.readPixels(px, w, h));
  front.present();
  EXPECT_TRUE(rs.hasReadableFrame());
}

}  // namespace
