/*
 * Exercises the scene helpers in Utils against a live canvas: finding the canvas and components,
 * mapping between world, screen and canvas points, measuring text, walking and destroying
 * children, and expanding creators. The fixture uses a screen at half the reference size, so one
 * pixel equals two canvas units throughout, and many expected numbers follow from that. Tests that
 * need projection add their own main camera. Work that is queued or deferred, such as pointer
 * moves and non-immediate destruction, shows up only after frames(1), which is why those calls
 * stand between an action and its check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/AutoCreateInstance.h"
#include "core/Utils.h"
#include "platform/prefs/TempDir.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Rect.h"
#include "platform/ui/Text.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UiFixture.h"

namespace {

class UtilsSceneTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    Screen::setSize(540, 960);  // half the reference
    canvas = makeCanvas();
    // s_canvas is static and outlives a single test, so it is cleared to make the first lookup
    // find this test's canvas.
    Utils::s_canvas.reset();
  }
  SceneObject* canvas = nullptr;

  // The MainCamera tag lets helpers that are given no camera find this one. At z = -10 it stands
  // back from the points the tests project, which have z of 0 or more.
  static SceneObject* addCamera() {
    SceneObject* cam = SceneObject::create("Main Camera");
    cam->tag = "MainCamera";
    cam->addComponent<Camera>();
    cam->transform().setPosition({0, 1, -10});
    return cam;
  }
  static std::vector<std::string> childNames(SceneObject* o) {
    std::vector<std::string> out;
    for (SceneObject* c : o->children()) out.push_back(c->name);
    return out;
  }
};

// Derives from Text so that one component can be looked up both by its own type and by its base
// type.
class MainScriptProbe : public Text {};

TEST_F(UtilsSceneTest, CanvasIsFoundAgainAfterASceneChange) {
  Canvas* first = Utils::getCanvas();
  ASSERT_EQ(first, canvas->getComponent<Canvas>());
  Engine::instance().clear();  // the scene goes
  // The lookup must give null here, not the canvas that went with the scene; `first` and `canvas`
  // must not be dereferenced from here on.
  EXPECT_EQ(Utils::getCanvas(), nullptr);
  SceneObject* next = makeCanvas();
  EXPECT_EQ(Utils::getCanvas(), next->getComponent<Canvas>());
}

TEST_F(UtilsSceneTest, MainScriptAndMakesureAddComponent) {
  EXPECT_EQ(Utils::getMainScript<MainScriptProbe>(), nullptr);
  auto* probe = canvas->addComponent<MainScriptProbe>();
  EXPECT_EQ(Utils::getMainScript<MainScriptProbe>(), probe);
  EXPECT_EQ(Utils::getMainScript<Text>(), probe);

  SceneObject* go = SceneObject::create("go");
  Text* t = Utils::makesureAddComponent<Text>(go);
  ASSERT_NE(t, nullptr);
  // A second call returns the component already there instead of adding another, which the count
  // below confirms.
  EXPECT_EQ(Utils::makesureAddComponent<Text>(go), t);
  EXPECT_EQ(go->getComponents<Text>().size(), 1u);
}

TEST_F(UtilsSceneTest, PointerOverUI) {
  makeImage("button", canvas, {0, 0}, {200, 200});  // 100 px at this screen size
  frames(1);
  Input::queueMove({270, 480});
  frames(1);
  EXPECT_TRUE(Utils::IsPointerOverUI());
  // 80 px above the screen centre, past the 50 px half-height of a centred 100 px button.
  Input::queueMove({270, 560});
  frames(1);
  EXPECT_FALSE(Utils::IsPointerOverUI());
}

TEST_F(UtilsSceneTest, WorldToCanvasAndBackRoundTrips) {
  Camera* cam = addCamera()->getComponent<Camera>();
  for (glm::vec3 w : {glm::vec3(0, 1, 0), glm::vec3(2, -1, 5), glm::vec3(-3, 2.5f, 20)}) {
    // The result is relative to the canvas centre, so the marker below uses centred anchors and
    // pivot; with others its local position would not land on the same screen point.
    glm::vec3 local = Utils::worldPositionToRectPosition(w);
    EXPECT_EQ(local.z, 0.0f);
    // A UI object put there sits on the world point's screen position.
    SceneObject* marker = makeRect("marker", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 10}, {0, 0});
    marker->transform().setLocalPosition(local);
    glm::vec2 onScreen = RectLayout::screenRect(marker).center();
    glm::vec2 projected(cam->worldToScreenPoint(w));
    EXPECT_NEAR(onScreen.x, projected.x, 1e-2);
    EXPECT_NEAR(onScreen.y, projected.y, 1e-2);
    // And the screen point converts back to the same canvas point.
    glm::vec2 back = Utils::ScreenPtToRectPoint(projected, Utils::getCanvasRect());
    EXPECT_NEAR(back.x, local.x, 1e-2);
    EXPECT_NEAR(back.y, local.y, 1e-2);
  }
}

TEST_F(UtilsSceneTest, OverlayCanvasIgnoresTheCameraWhenMappingTheScreen) {
  addCamera();
  // Screen centre = canvas centre; one pixel is two units on this screen.
  glm::vec2 p = Utils::ScreenPtToRectPoint({270 + 50, 480 - 25}, Utils::getCanvasRect());
  EXPECT_NEAR(p.x, 100, 1e-3);
  EXPECT_NEAR(p.y, -50, 1e-3);
  // The same with an explicit camera: an overlay canvas has none.
  Camera* other = addCamera()->getComponent<Camera>();
  other->transform().setPosition({50, 50, 50});
  glm::vec2 q = Utils::ScreenPtToRectPoint({270 + 50, 480 - 25}, Utils::getCanvasRect(), other);
  EXPECT_NEAR(q.x, 100, 1e-3);
  // Into a child rectangle's own space.
  SceneObject* panel = makeRect("panel", canvas, {0, 0}, {0, 0}, {0, 0}, {400, 400}, {100, 100});
  // The panel's corner is at (100, 100) units and the pixel (100, 100) is (200, 200) units from
  // the canvas corner, which leaves (100, 100) inside the panel.
  glm::vec2 r = Utils::ScreenPtToRectPoint({100, 100}, &panel->transform());
  EXPECT_NEAR(r.x, 100, 1e-3);
  EXPECT_NEAR(r.y, 100, 1e-3);
}

TEST_F(UtilsSceneTest, RectanglesAndScale) {
  EXPECT_EQ(Utils::getCanvasRect(), &canvas->transform());
  EXPECT_EQ(Utils::getScreenRect(), &canvas->transform());
  EXPECT_FLOAT_EQ(Utils::getCanvasScale(), 0.5f);
  Rect r = Utils::makeRect(0, 0, 10, 4);
  // makeRect takes the centre, while Rect takes the minimum corner: 0 - 10/2 = -5 and 0 - 4/2 =
  // -2.
  EXPECT_EQ(r, Rect(-5, -2, 10, 4));
  Random::initState(7);
  float r1 = Random::range(0.0f, 1.0f), r2 = Random::range(0.0f, 1.0f);
  // Seeding again replays the same two draws, which pins the order: the first goes to x and the
  // second to y. The rectangle centred on (100, 50) with size 200 by 100 has its minimum corner at
  // (0, 0), hence the zeros below.
  Random::initState(7);
  glm::vec3 p = Utils::randomPositionInRect(Utils::makeRect(100, 50, 200, 100));
  EXPECT_FLOAT_EQ(p.x, 0 + 200 * r1);
  EXPECT_FLOAT_EQ(p.y, 0 + 100 * r2);
  EXPECT_EQ(p.z, 0.0f);
}

TEST_F(UtilsSceneTest, TextLengthAndFitLabel) {
  SceneObject* o = makeRect("label", canvas, {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {-100, 80}, {0, 0});
  Text* t = o->addComponent<Text>();
  t->fontSize = 48;
  int32_t a = Utils::CalculateLengthOfText("Level", t);
  int32_t b = Utils::CalculateLengthOfText("Level 10", t);
  EXPECT_GT(a, 0);
  EXPECT_GT(b, a);
  EXPECT_GT(Utils::CalculateLengthOfText("关卡", t), 60);
  t->fontSize = 96;
  // Twice the font size gives about twice the length; the margin of 4 leaves room for rounding in
  // the integer lengths.
  EXPECT_NEAR(Utils::CalculateLengthOfText("Level", t), 2 * a, 4);
  EXPECT_EQ(Utils::CalculateLengthOfText("x", nullptr), 0);

  t->text = "Coins";
  Utils::FitLabelWidth(t);
  // The label is stretched across its parent, so its size is the anchor span plus an offset. The
  // fit must produce the final width, not just store the text length as that offset, and it leaves
  // the anchors as they were.
  EXPECT_NEAR(RectLayout::size(o).x, Utils::CalculateLengthOfText("Coins", t), 1e-3);
  EXPECT_EQ(o->transform().rect().anchorMin, glm::vec2(0, 0.5f));
}

TEST_F(UtilsSceneTest, FindTopObjectSeesRootsOnly) {
  SceneObject* world = SceneObject::create("world");
  SceneObject::create("stages", world);
  // Made inactive to show that a root is found whether or not it is active.
  world->setActive(false);
  EXPECT_EQ(Utils::FindTopObject("world"), world);
  EXPECT_EQ(Utils::FindTopObject("stages"), nullptr);
}

TEST_F(UtilsSceneTest, LoopChildrenAndPrefixMatchKeepTheirIndex) {
  SceneObject* p = SceneObject::create("p");
  for (const char* n : {"level_1", "Level_2", "bonus_level_3", "level_4", "level"}) SceneObject::create(n, p);
  std::vector<std::pair<std::string, int>> all, levels;
  Utils::loopChildren(p, [&](SceneObject* c, int32_t i) { all.emplace_back(c->name, i); });
  EXPECT_EQ(all.size(), 5u);
  EXPECT_EQ(all[4], std::make_pair(std::string("level"), 4));
  Utils::loopObjectChildren(p, "level_", [&](SceneObject* c, int32_t i) { levels.emplace_back(c->name, i); });
  // The index is the place among all children, not among the matches, so level_4 reports 3 and not
  // 1. The match is case-sensitive and tied to the start of the name, which rules out Level_2,
  // bonus_level_3 and the bare "level".
  EXPECT_EQ(levels, (std::vector<std::pair<std::string, int>>{{"level_1", 0}, {"level_4", 3}}));
  Utils::loopChildren(p, nullptr);  // no callback: nothing happens
  Utils::loopChildren(nullptr, [](SceneObject*, int32_t) { FAIL(); });
}

TEST_F(UtilsSceneTest, DestroyAllChildren) {
  SceneObject* p = SceneObject::create("p");
  for (const char* n : {"a", "coin", "b", "coin", "coin"}) SceneObject::create(n, p);

  Utils::DestroyAllChildren(p, false, std::string("coin"));
  EXPECT_EQ(p->childCount(), 5) << "deferred: still there until the end of the frame";
  frames(1);
  EXPECT_EQ(childNames(p), (std::vector<std::string>{"a", "b"}));

  for (const char* n : {"coin", "coin", "c"}) SceneObject::create(n, p);
  // Immediate removal shifts later siblings down at once, so a forward walk that always advanced
  // would pass over the second coin.
  Utils::DestroyAllChildren(p, true, std::string("coin"));  // two in a row: the walk must not skip one
  EXPECT_EQ(childNames(p), (std::vector<std::string>{"a", "b", "c"}));
  // With no name given, the filter is off and every child goes.
  Utils::DestroyAllChildren(p, true);
  EXPECT_EQ(p->childCount(), 0);
}

// Collects the reported points in visiting order; cap asks for the starting point to be reported
// once more at the end.
std::vector<glm::ivec2> walk(int w, int h, bool cap) {
  std::vector<glm::ivec2> out;
  Utils::loopSquareCircle(w, h, [&](glm::ivec2 p) { out.push_back(p); }, cap);
  return out;
}

TEST_F(UtilsSceneTest, SquareCircleWalksTheBorderOnce) {
  // The walk starts at (-w/2, -h/2) in integer division, runs along +x, then +y, then back along
  // -x and -y. The centre (0, 0) is left out.
  std::vector<glm::ivec2> three{{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
  EXPECT_EQ(walk(3, 3, false), three);
  three.push_back({-1, -1});
  EXPECT_EQ(walk(3, 3, true), three);
  auto fourByTwo = walk(4, 2, false);
  // A 4 by 2 grid has no interior, so all 8 cells are border: x from -2 to 1 and y from -1 to 0.
  ASSERT_EQ(fourByTwo.size(), 8u);
  EXPECT_EQ(fourByTwo.front(), glm::ivec2(-2, -1));
  for (int x = -2; x <= 1; ++x)
    for (int y = -1; y <= 0; ++y)
      EXPECT_EQ(std::count(fourByTwo.begin(), fourByTwo.end(), glm::ivec2(x, y)), 1) << x << "," << y;
}

// A grid one cell thick is a line: each point once, the start again with cap.
TEST_F(UtilsSceneTest, SquareCircleOnAThinGridReportsEachPointOnce) {
  using P = std::vector<glm::ivec2>;
  struct Case {
    int w, h;
    bool cap;
    P expected;
  };
  // Halving is in integers, so a side of 1 stays at 0 and a side of 4 runs from -2 to 1. A single
  // cell with cap is reported twice, while a zero or negative side reports nothing, even with cap.
  const Case cases[] = {
      {1, 3, false, P{{0, -1}, {0, 0}, {0, 1}}},
      {3, 1, false, P{{-1, 0}, {0, 0}, {1, 0}}},
      {1, 4, true, P{{0, -2}, {0, -1}, {0, 0}, {0, 1}, {0, -2}}},
      {1, 1, false, P{{0, 0}}},
      {1, 1, true, P{{0, 0}, {0, 0}}},
      {0, 3, false, P{}},
      {3, -1, true, P{}},
  };
  for (const Case& c : cases) EXPECT_EQ(walk(c.w, c.h, c.cap), c.expected) << c.w << " x " << c.h << " cap " << c.cap;
}

TEST_F(UtilsSceneTest, BoundsComeFromTheRenderersOfTheTargetAndItsActiveChildren) {
  SceneObject* target = SceneObject::create("target");
  target->transform().setPosition({10, 0, 0});
  EXPECT_EQ(Utils::GetBounds(target, true).size(), glm::vec3(0)) << "no renderer: an empty box at the target";
  EXPECT_EQ(Utils::GetBounds(target, false).center, glm::vec3(10, 0, 0));

  SceneObject* near = MeshRenderer::createPrimitive("cube", target, "near");  // unit cube
  near->transform().setPosition({12, 0, 0});
  near->transform().setLocalScale(glm::vec3(2));
  // Created under `near`, so it inherits the scale of 2 and reaches one unit each way from (12, 5,
  // 0), giving the maximum y of 6.
  SceneObject* far = MeshRenderer::createPrimitive("cube", near, "far");
  far->transform().setPosition({12, 5, 0});
  SceneObject* hidden = MeshRenderer::createPrimitive("cube", target, "hidden");
  hidden->transform().setPosition({-50, 0, 0});
  hidden->setActive(false);

  // Without children the box comes from one renderer only, here `near`, since the target has none
  // itself: 12 - 1 = 11 to 12 + 1 = 13.
  Bounds first = Utils::GetBounds(target, false);
  EXPECT_EQ(first.min(), glm::vec3(11, -1, -1));
  EXPECT_EQ(first.max(), glm::vec3(13, 1, 1));
  // With children: from the target's own position to every active renderer.
  Bounds all = Utils::GetBounds(target, true);
  // The minimum x of 10 is the target's own position, as the cubes start at 11. The inactive cube
  // near x = -50 would have pulled it far lower.
  EXPECT_EQ(all.min(), glm::vec3(10, -1, -1));
  EXPECT_EQ(all.max(), glm::vec3(13, 6, 1));
  EXPECT_EQ(Utils::GetBounds(nullptr, true).size(), glm::vec3(0));
}

TEST_F(UtilsSceneTest, CreateAllCreatorsExpandsActiveOnesInDepthOrder) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() + "/prefabs");
  TempDir::write(dir.file("prefabs/box.json"), R"({"name": "box"})");
  TempDir::write(dir.file("prefabs/ball.json"), R"({"name": "ball"})");
  // Must come before the creators are built, because their templates are loaded by paths relative
  // to this root.
  Resources::setRoot(dir.path());
  SceneObject* level = SceneObject::create("level");
  auto creator = [&](const char* name, SceneObject* parent, const char* tpl) {
    SceneObject* o = SceneObject::create(name, parent);
    o->addComponent<AutoCreateInstance>()->objectTemplate = Resources::load<ObjectTemplate>(tpl);
    return o;
  };
  SceneObject* row = SceneObject::create("row", level);
  creator("c1", row, "prefabs/box");
  creator("c2", level, "prefabs/ball");
  creator("off", level, "prefabs/box")->setActive(false);
  Utils::createAllCreators(level);
  frames(1);
  EXPECT_EQ(childNames(row), (std::vector<std::string>{"box"}));
  // c2 is gone and its ball stands last under the same parent, while the inactive creator stays in
  // place unexpanded.
  EXPECT_EQ(childNames(level), (std::vector<std::string>{"row", "off", "ball"}));
}

}  // namespace
