#include "platform/render/RenderSystem.h"

#include <epoxy/gl.h>
#include <SDL2/SDL.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>

#include "GameRun.h"
#include "GlFixture.h"
#include "GlRequired.h"
#include "platform/render/RenderTestScene.h"
#include "app/FrontEnd.h"
#include "platform/prefs/TempDir.h"
#include "platform/base/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/GlProgram.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSettings.h"

namespace {

// Draws real frames offscreen (CTest sets SDL_VIDEODRIVER=offscreen).
class RenderSystemTest : public GlFixture<RenderTestScene> {
 protected:
  RenderSystemTest() : GlFixture(64, 96) {}
  static Camera* camera(const glm::vec3& pos, const glm::vec3& euler) {
    SceneObject* o = SceneObject::create("Main Camera");
    o->tag = "MainCamera";
    o->transform().setPosition(pos);
    o->transform().setEulerAngles(euler);
    auto* c = o->addComponent<Camera>();
    c->clearFlags = Camera::SolidColor;
    c->backgroundColor = Color(0, 0, 1, 1);
    return c;
  }
  static MeshRenderer* shape(const char* mesh, const glm::vec3& pos, const Color& color, const char* shader,
                             float scale = 1.0f) {
    SceneObject* o = MeshRenderer::createPrimitive(mesh);
    o->transform().setPosition(pos);
    o->transform().setLocalScale(glm::vec3(scale));
    auto* r = o->getComponent<MeshRenderer>();
    Material* m = r->material();
    m->shader = shader;
    m->color = color;
    return r;
  }
};

TEST_F(RenderSystemTest, DrawsMeshesOverTheClearColour) {
  camera({0, 0, -5}, {0, 0, 0});
  shape("quad", {0, 0, 0}, Color(1, 0, 0, 1), "unlit", 2.0f);
  frames(1);
  Rgb c = pixel(32, 48), corner = pixel(1, 1);
  EXPECT_EQ(c.r, 255);
  EXPECT_EQ(c.g, 0);
  EXPECT_EQ(c.b, 0);
  EXPECT_EQ(corner.r, 0);
  EXPECT_EQ(corner.b, 255);
  EXPECT_GE(RenderSystem::instance().lastFrame().drawCalls, 1);
  front->present();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // Seen from behind, the one-sided quad is culled.
  SceneObject::find("Main Camera")->transform().setPosition({0, 0, 5});
  SceneObject::find("Main Camera")->transform().setEulerAngles({0, 180, 0});
  frames(1);
  EXPECT_EQ(pixel(32, 48).b, 255);
}

// Programs wait for their first use; one that cannot build says so once and
// leaves the frame to the rest.
TEST_F(RenderSystemTest, ProgramsBuildOnFirstUseAndABrokenOneIsLoggedOnce) {
  static const char* kVertex = "layout(location = 0) in vec3 aPos;\nvoid main() { gl_Position = vec4(aPos, 1.0); }\n";
  static const char* kFragment = "out vec4 oColor;\nuniform vec4 uColor;\nvoid main() { oColor = uColor; }\n";
  static const char* kBroken = "out vec4 oColor;\nvoid main() { oColor = undefinedThing; }\n";
  GlProgram good, broken;
  good.buildOnFirstUse(kVertex, kFragment, nullptr, "test");
  EXPECT_FALSE(good.valid());
  good.use();
  EXPECT_TRUE(good.valid());
  EXPECT_GE(good.location("uColor"), 0);

  LogCapture log;
  broken.buildOnFirstUse(kVertex, kBroken, nullptr, "broken test");
  broken.use();
  EXPECT_FALSE(broken.ready());
  EXPECT_EQ(broken.location("uColor"), -1);
  broken.set("uColor", glm::vec4(1.0f));
  EXPECT_EQ(log.count("the broken test program does not build"), 1);
  good.destroy();
  broken.destroy();
  while (glGetError() != GL_NO_ERROR) {
  }
  // The renderer's own programs still draw a frame after all this.
  camera({0, 0, -5}, {0, 0, 0});
  shape("quad", {0, 0, 0}, Color(1, 0, 0, 1), "unlit", 2.0f);
  frames(1);
  EXPECT_EQ(pixel(32, 48).r, 255);
}

// Locations are remembered in the order first asked for and looked up from
// the last one found: asked in any other order, repeated or unknown, each
// name still gets its own.
TEST_F(RenderSystemTest, UniformLocationsHoldInAnyOrderOfAsking) {
  static const char* kVertex = "layout(location = 0) in vec3 aPos;\nuniform vec4 uA;\nuniform vec4 uB;\n"
                               "out vec4 vC;\nvoid main() { vC = uA + uB; gl_Position = vec4(aPos, 1.0); }\n";
  static const char* kFragment = "in vec4 vC;\nout vec4 oColor;\nuniform vec4 uC;\nvoid main() { oColor = vC * uC; }\n";
  GlProgram p;
  std::string err;
  ASSERT_TRUE(p.build(kVertex, kFragment, err)) << err;
  const char* names[] = {"uA", "uB", "uC", "uMissing"};
  int truth[4];
  for (int i = 0; i < 4; ++i) truth[i] = glGetUniformLocation(p.id(), names[i]);
  EXPECT_EQ(truth[3], -1);
  const int orders[][6] = {{0, 1, 2, 3, 0, 1}, {2, 0, 1, 2, 0, 1}, {1, 1, 3, 3, 0, 2}, {3, 2, 1, 0, 3, 2}};
  for (const auto& order : orders)
    for (int i : order) EXPECT_EQ(p.location(names[i]), truth[i]) << names[i];
  // The same name kept at another address finds the same location.
  const std::string copy = "uB";
  EXPECT_EQ(p.location(copy.c_str()), truth[1]);
  EXPECT_EQ(p.location(names[1]), truth[1]);
  p.destroy();
}

TEST_F(RenderSystemTest, LitFacesAreBrightShadedOnesBlueGreyAndShadowsFall) {
  // Looking straight down on a white floor with a cube floating over it.
  Camera* cam = camera({0, 10, 0}, {90, 0, 0});
  cam->orthographic = true;
  cam->orthographicSize = 3;
  SceneObject* sun = SceneObject::create("sun");
  sun->transform().setEulerAngles({60, 0, 0});  // falls towards +z
  auto* light = sun->addComponent<Light>();
  light->color = Color(1);
  light->intensity = 1;
  light->shadowStrength = 1;
  shape("plane", {0, 0, 0}, Color(1), "standard");
  MeshRenderer* cube = shape("cube", {0, 2, 0}, Color(1), "standard", 0.8f);
  // The camera's up is +z, so the shadow lies above the centre on screen.
  float offset = 2.0f / std::tan(glm::radians(60.0f));
  int shadowY = 48 + static_cast<int>(offset * 16.0f + 0.5f);  // 16 px a unit, clear of the cube itself
  // High first, so Low's smaller map replaces one already made; Low lights
  // the flat floor and its shadow as High does.
  Rgb highLit{}, highShade{};
  for (auto q : {RenderSystem::Quality::High, RenderSystem::Quality::Low}) {
    SCOPED_TRACE(q == RenderSystem::Quality::Low ? "low" : "high");
    RenderSystem::instance().applyQuality(q);
    cube->castShadows = true;
    frames(1);
    Rgb lit = pixel(32, 10), shade = pixel(32, shadowY);
    EXPECT_GT(lit.r, 200) << "the floor in the sun is bright";
    EXPECT_LT(shade.r + 40, lit.r) << "the shadow is darker (" << shade.r << " vs " << lit.r << ")";
    EXPECT_GT(shade.r, 60) << "shadows keep the ambient light, never black";
    EXPECT_GE(shade.b, shade.r) << "shaded light is sky-coloured";
    EXPECT_GT(RenderSystem::instance().lastFrame().shadowCasters, 0);
    if (q == RenderSystem::Quality::High) {
      highLit = lit;
      highShade = shade;
    } else {
      EXPECT_NEAR(lit.r, highLit.r, 3);
      EXPECT_NEAR(lit.b, highLit.b, 3);
      EXPECT_NEAR(shade.r, highShade.r, 3);
      EXPECT_NEAR(shade.b, highShade.b, 3);
    }
    // Without a shadow caster the same spot is lit.
    cube->castShadows = false;
    frames(1);
    EXPECT_GT(pixel(32, shadowY).r, lit.r - 10);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Casters out of view go to the shadow map only when their shadow can reach
// the floor in view: from high up it does, from near the floor it cannot.
TEST_F(RenderSystemTest, OnlyCastersWhoseShadowsReachTheViewAreDrawn) {
  Camera* cam = camera({0, 10, 0}, {90, 0, 0});  // sees z from -3 to 3
  cam->orthographic = true;
  cam->orthographicSize = 3;
  SceneObject* sun = SceneObject::create("sun");
  sun->transform().setEulerAngles({60, 0, 0});  // falls towards +z
  auto* light = sun->addComponent<Light>();
  light->shadowStrength = 1;
  shape("plane", {0, 0, 0}, Color(1), "standard")->castShadows = false;
  frames(1);
  const int floorY = 24;  // z -1.5 on screen
  const Rgb lit = pixel(32, floorY);
  // Its shadow falls 3 units towards +z, into view; the low one's stays out.
  MeshRenderer* high = shape("cube", {0, 5.2f, -4.5f}, Color(1), "standard", 0.8f);
  shape("cube", {0, 0.5f, -4.5f}, Color(1), "standard", 0.8f);
  frames(1);
  EXPECT_LT(pixel(32, floorY).r + 40, lit.r) << "the shadow of the cube out of view falls in";
  EXPECT_EQ(RenderSystem::instance().lastFrame().shadowCasters, 1);
  high->castShadows = false;
  frames(1);
  EXPECT_EQ(RenderSystem::instance().lastFrame().shadowCasters, 0);
}

TEST_F(RenderSystemTest, ParticlesAndTransparentMaterialsBlend) {
  Camera* cam = camera({0, 0, -5}, {0, 0, 0});
  cam->backgroundColor = Color(0, 0, 0, 1);
  // A half-faded white quad over black reads mid grey.
  MeshRenderer* glass = shape("quad", {0, 0, 0}, Color(1, 1, 1, 0.5f), "unlit", 2.0f);
  glass->material()->setRenderingMode(2);
  frames(1);
  Rgb g = pixel(32, 48);
  EXPECT_NEAR(g.r, 128, 3);
  glass->gameObject()->setActive(false);
  // A burst of soft white particles lights up the middle, not the corners.
  SceneObject* fx = SceneObject::create("fx");
  auto* ps = fx->addComponent<ParticleSystem>();
  ps->stop(true);
  ps->startSpeed = {0, 0};
  ps->startSize = {3, 3};
  ps->startLifetime = {5, 5};
  ps->shape = ParticleSystem::Point;
  ps->emit(5);
  frames(1);
  EXPECT_GT(pixel(32, 48).r, 100);
  EXPECT_EQ(pixel(1, 1).r, 0);
  EXPECT_EQ(RenderSystem::instance().lastFrame().particles, 5);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderSystemTest, CamerasDrawByDepthInTheirRectanglesThenOverlays) {
  Camera* left = camera({0, 0, -5}, {0, 0, 0});
  left->rect = {0, 0, 0.5f, 1};
  left->backgroundColor = Color(1, 0, 0, 1);
  Camera* right = camera({0, 0, -5}, {0, 0, 0});
  right->rect = {0.5f, 0, 0.5f, 1};
  right->backgroundColor = Color(0, 1, 0, 1);
  Camera* top = camera({0, 0, -5}, {0, 0, 0});
  top->rect = {0, 0.75f, 1, 0.25f};
  top->depth = 5;  // drawn last, over both
  top->backgroundColor = Color(1, 1, 1, 1);
  bool stateAsDocumented = false;
  auto id = RenderSystem::instance().addOverlay([&] {
    stateAsDocumented = !glIsEnabled(GL_DEPTH_TEST) && glIsEnabled(GL_BLEND) && !glIsEnabled(GL_CULL_FACE) &&
                        !glIsEnabled(GL_SCISSOR_TEST);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 8, 8);
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);  // left behind on purpose: the next overlay still gets the documented state
  });
  bool secondSawCleanState = false;
  auto id2 = RenderSystem::instance().addOverlay([&] { secondSawCleanState = !glIsEnabled(GL_DEPTH_TEST); }, 1);
  frames(1);
  RenderSystem::instance().removeOverlay(id);
  RenderSystem::instance().removeOverlay(id2);
  EXPECT_TRUE(stateAsDocumented);
  EXPECT_TRUE(secondSawCleanState);
  Rgb l = pixel(16, 30), r = pixel(48, 30), t = pixel(32, 90), o = pixel(2, 2);
  EXPECT_EQ(l.r, 255);
  EXPECT_EQ(l.g, 0);
  EXPECT_EQ(r.g, 255);
  EXPECT_EQ(r.r, 0);
  EXPECT_EQ(t.r + t.g + t.b, 3 * 255);
  EXPECT_EQ(o.r, 255);  // the overlay's magenta corner, over the 3D
  EXPECT_EQ(o.b, 255);
  EXPECT_EQ(RenderSystem::instance().lastFrame().cameras, 3);
}

// A benchmark replays the frame from what the tap saw, so every draw the
// frame counts must pass it (the sky, shadow casters, meshes, sprites) with
// the clears around them, and watching must not change the picture.
TEST_F(RenderSystemTest, TheTapSeesEveryClearAndDrawAndChangesNothing) {
  Camera* cam = camera({0, 6, -6}, {45, 0, 0});
  cam->clearFlags = Camera::Skybox;
  SceneObject* sun = SceneObject::create("sun");
  sun->transform().setEulerAngles({60, 30, 0});
  auto* light = sun->addComponent<Light>();
  light->shadowStrength = 1;
  shape("plane", {0, 0, 0}, Color(1), "standard");
  shape("cube", {0, 1, 0}, Color(1, 0.5f, 0, 1), "standard");
  shape("quad", {1, 1, -1}, Color(1, 1, 1, 0.5f), "unlit")->material()->setRenderingMode(2);
  auto* ps = SceneObject::create("fx")->addComponent<ParticleSystem>();
  ps->stop(true);
  ps->startSpeed = {0, 0};  // a still picture from frame to frame
  ps->startSize = {1, 1};
  ps->startLifetime = {5, 5};
  ps->emit(3);
  frames(2);
  std::vector<uint8_t> unwatched, watched;
  int w = 0, h = 0;
  ASSERT_TRUE(RenderSystem::instance().readPixels(unwatched, w, h));

  int draws = 0, clears = 0, shadowClears = 0;
  RenderSystem::instance().setTap([&](RenderSystem::TapCall call, uint32_t arg) {
    if (call == RenderSystem::TapCall::Clear) {
      ++clears;
      GLint colour = GL_NONE;
      glGetIntegerv(GL_DRAW_BUFFER0, &colour);
      shadowClears += colour == GL_NONE && arg == GL_DEPTH_BUFFER_BIT;  // a depth-only target
    } else if (call != RenderSystem::TapCall::Resolve) {
      ++draws;
      EXPECT_GT(arg, 0u);
    }
  });
  frames(1);
  RenderSystem::instance().setTap({});
  const RenderSystem::Stats& st = RenderSystem::instance().lastFrame();
  EXPECT_EQ(draws, st.drawCalls);
  EXPECT_GT(st.shadowCasters, 0);
  EXPECT_GT(st.particles, 0);
  EXPECT_EQ(clears, 2);  // the shadow map's and the camera's
  EXPECT_EQ(shadowClears, 1);
  ASSERT_TRUE(RenderSystem::instance().readPixels(watched, w, h));
  EXPECT_EQ(watched, unwatched);
}

TEST_F(RenderSystemTest, ScreenshotWritesTheFrameAsAPng) {
  // As a hidden window runs: frames are drawn only for the screenshot.
  RenderSystem::instance().setDrawEveryFrame(false);
  camera({0, 0, -5}, {0, 0, 0});
  shape("quad", {0, 0, 0}, Color(1, 0, 0, 1), "unlit", 2.0f);
  frames(3);
  EXPECT_EQ(RenderSystem::instance().drawnFrame(), -1);
  TempDir dir;
  std::string path = dir.file("shot.png");
  ASSERT_TRUE(front->screenshot(path));
  EXPECT_EQ(RenderSystem::instance().drawnFrame(), Time::frameCount());
  int w = 0, h = 0, n = 0;
  unsigned char* img = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 96);
  // Top-left of the file is the top-left of the screen; the quad is in the middle.
  EXPECT_EQ(img[0 + 2], 255);                       // blue background
  EXPECT_EQ(img[(48 * 64 + 32) * 4 + 0], 255);       // red quad
  EXPECT_EQ(img[(48 * 64 + 32) * 4 + 3], 255);       // opaque
  stbi_image_free(img);
  EXPECT_FALSE(front->screenshot(dir.file("no/such/dir/shot.png")));
}

// The whole program: a headless run writes a screenshot of the demo scene.
TEST(RenderDemoTest, HeadlessRunWritesAScreenshot) {
  TempDir dir;
  std::string png = dir.file("demo.png");
  const GameRun run = GameRun::command("--scene render_demo --headless --frames 4 --screenshot " + png + " --prefs " +
                                       dir.file("prefs.db"));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  if (!std::filesystem::exists(png)) SKIP_WITHOUT_GL("no GL here: " << run.out << run.err);
  int w = 0, h = 0, n = 0;
  unsigned char* img = stbi_load(png.c_str(), &w, &h, &n, 4);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(w, 540);
  EXPECT_EQ(h, 960);
  // The top of the frame is sky: light blue, brighter in blue than red.
  EXPECT_GT(img[(5 * 540 + 270) * 4 + 2], img[(5 * 540 + 270) * 4 + 0]);
  // The bottom corner is grass: green leads.
  size_t g = (950 * 540 + 5) * 4;
  EXPECT_GT(img[g + 1], img[g + 0]);
  EXPECT_GT(img[g + 1], img[g + 2]);
  stbi_image_free(img);
}

}  // namespace

namespace {

// The renderer keeps to what OpenGL ES 3.0 has: its programs build as GLSL
// ES 3.00 and it draws a frame on an ES context (Mesa provides one through EGL).
TEST(RenderSystemEsTest, BuildsAndDrawsOnOpenGlEs3) {
  Engine::instance().clear();
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) SKIP_WITHOUT_GL("no SDL video: " << SDL_GetError());
  // Video and the GL driver stay up for the rest of the run, as the front
  // end keeps them (the driver loses memory when unloaded).
  SDL_GL_LoadLibrary(nullptr);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_Window* w = SDL_CreateWindow("es", 0, 0, 32, 48, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  SDL_GLContext ctx = w ? SDL_GL_CreateContext(w) : nullptr;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  if (!ctx) {
    if (w) SDL_DestroyWindow(w);
    SKIP_WITHOUT_GL("no OpenGL ES 3.0 context here: " << SDL_GetError());
  }
  EXPECT_FALSE(epoxy_is_desktop_gl());
  Screen::setSize(32, 48);
  std::string err;
  RenderSystem& rs = RenderSystem::instance();
  ASSERT_TRUE(rs.attachContext(err)) << err;
  SceneObject* cam = SceneObject::create("Main Camera");
  cam->tag = "MainCamera";
  cam->transform().setPosition({0, 2, -5});
  cam->addComponent<Camera>();
  SceneObject::create("sun")->addComponent<Light>()->transform().setEulerAngles({50, 0, 0});
  SceneObject* ball = MeshRenderer::createPrimitive("sphere");
  ball->transform().setPosition({0, 2, 0});
  MeshRenderer::createPrimitive("plane");
  SceneObject::create("fx")->addComponent<ParticleSystem>()->emit(10);
  rs.drawFrame();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  std::vector<uint8_t> px;
  int pw = 0, ph = 0;
  EXPECT_TRUE(rs.readPixels(px, pw, ph));
  EXPECT_EQ(pw, 32);
  Engine::instance().clear();
  rs.detachContext();
  SDL_GL_DeleteContext(ctx);
  SDL_DestroyWindow(w);
  Screen::setSize(540, 960);
}

}  // namespace
