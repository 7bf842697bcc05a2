// Every scene keeps its HUD and its play area inside the safe margin on every
// screen shape a player may have: phones from 9:16 to 9:21, a tablet and a
// phone turned on its side.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/GameCases.h"
#include "SceneFixture.h"
#include "balloonrace/BalloonRaceMain.h"
#include "balloonrace/Runner.h"
#include "balloongun/Killer.h"
#include "balloongun/Me.h"
#include "goshopping/House.h"
#include "nogravityrace/AstronautMan.h"
#include "nogravityrace/FireElement.h"
#include "platform/audio/Audio.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Rect.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/Text.h"

namespace {

struct Shape {
  const char* name;
  int w, h;
};

const Shape kShapes[] = {
    {"9x16", 540, 960},    {"9x19_5", 540, 1170},   {"9x21", 540, 1260},
    {"tablet", 768, 1024}, {"landscape", 960, 540},
};

// The objects a player must see to play, as named boxes in the world.
struct KeyObject {
  std::string name;
  SceneObject* object;
};
using KeyObjects = std::function<std::vector<KeyObject>()>;

template <class T>
std::vector<KeyObject> allOf(const char* what) {
  std::vector<KeyObject> out;
  for (SceneObject* root : Engine::instance().roots())
    for (T* c : root->getComponentsInChildren<T>())
      out.push_back({std::string(what) + " \"" + c->gameObject()->name + "\"", c->gameObject()});
  return out;
}

struct SceneCase {
  const char* scene;
  const char* play;  // the first screen's PLAY button; null when the scene has none
  KeyObjects keys;
  const char* pending;    // why rows are not checked yet; null when they are
  const char* pendingOn;  // the shapes it holds for ("" = all)
};

// Scenes with key objects of their own; every other game of the table is
// checked as the template's skeleton is: its PLAY button and its labels.
const std::vector<SceneCase> kScenes = casesForEveryGame<SceneCase>({
    {"menu", nullptr, [] { return std::vector<KeyObject>{}; }, nullptr, ""},
    {"template", "Canvas/normal/btn_play",
     [] {
       return std::vector<KeyObject>{{"the hero", SceneObject::find("world/hero")}};
     },
     nullptr, ""},
    {"balloongun", "Canvas/main/bottom/btn_play",
     [] {
       auto out = allOf<Me>("the figure");
       for (auto& k : allOf<Killer>("enemy")) out.push_back(k);
       return out;
     },
     nullptr, ""},
    {"goshopping", nullptr, [] { return allOf<House>("house"); },
     nullptr, ""},
    {"nogravityrace", "Canvas/normal/btn_play",
     [] {
       auto out = allOf<AstronautMan>("the astronaut");
       for (auto& k : allOf<FireElement>("fire")) out.push_back(k);
       return out;
     },
     nullptr, ""},
    {"balloonrace", "Canvas/normal/btn_play",
     [] {
       std::vector<KeyObject> out;
       for (auto& k : allOf<BalloonRaceMain>("race"))
         if (Runner* p = k.object->getComponent<BalloonRaceMain>()->_player.get())
           out.push_back({"the player's runner", p->gameObject()});
       return out;
     },
     nullptr, ""},
}, {"", "Canvas/normal/btn_play", [] { return std::vector<KeyObject>{}; }, nullptr, ""}, true);

struct Case {
  SceneCase scene;
  Shape shape;
};
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.scene.scene << " at " << c.shape.w << "x" << c.shape.h;
}

std::vector<Case> allCases() {
  std::vector<Case> out;
  for (const SceneCase& s : kScenes)
    for (const Shape& sh : kShapes) out.push_back({s, sh});
  return out;
}

class ScreenShapesTest : public SceneFixture, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    useGameContent();
    Audio::useRecording();
  }

  // The ink of a text on screen: its measured size about its box's centre.
  static Rect ink(Text* t) {
    SceneObject* o = t->gameObject();
    Rect screen = RectLayout::screenRect(o);
    Rect local = RectLayout::localRect(o);
    float scale = local.width > 0 ? screen.width / local.width : 1.0f;
    glm::vec2 m = glm::vec2(Font::measure(t->text, t->spec(t->effectiveFontSize()))) * scale;
    m = glm::min(m, glm::vec2(screen.width, screen.height) + glm::vec2(1));
    glm::vec2 c = screen.center();
    return Rect::fromMinMax(c - m * 0.5f, c + m * 0.5f);
  }
  // The screen box of everything an object draws, from its renderers' world
  // bounds seen by the main camera; false when it draws nothing.
  static bool drawnBox(SceneObject* o, Rect& out) {
    Camera* cam = Camera::main();
    if (!cam || !o) return false;
    glm::vec2 mn(1e9f), mx(-1e9f);
    bool any = false;
    for (Renderer* r : o->getComponentsInChildren<Renderer>()) {
      Bounds b = r->bounds();
      for (int i = 0; i < 8; ++i) {
        glm::vec3 corner =
            b.center + b.extents * glm::vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
        glm::vec3 s = cam->worldToScreenPoint(corner);
        if (s.z <= 0) continue;  // behind the camera
        mn = glm::min(mn, glm::vec2(s));
        mx = glm::max(mx, glm::vec2(s));
        any = true;
      }
    }
    if (any) out = Rect::fromMinMax(mn, mx);
    return any;
  }
  static void expectInside(const Case& c) {
    SceneObject* canvas = SceneObject::find("Canvas");
    ASSERT_NE(canvas, nullptr);
    RectLayout::syncTree(canvas);
    const float scale = std::min(c.shape.w / 1080.0f, c.shape.h / 1920.0f);
    const float margin = 48.0f * scale;
    const Rect safe(margin, margin, c.shape.w - 2 * margin, c.shape.h - 2 * margin);

    int labels = 0;
    for (Text* t : canvas->getComponentsInChildren<Text>()) {
      if (!t->isActiveAndEnabled() || t->text.empty() || t->color.a <= 0.01f) continue;
      ++labels;
      Rect r = ink(t);
      EXPECT_TRUE(inside(safe, r))
          << "label " << t->gameObject()->pathFrom(nullptr) << " \"" << t->text << "\" at ("
          << r.min().x << ", " << r.min().y << ")-(" << r.max().x << ", " << r.max().y << ")";
    }
    EXPECT_GT(labels, 0);
    for (Button* b : canvas->getComponentsInChildren<Button>()) {
      if (!b->isActiveAndEnabled()) continue;
      Rect r = RectLayout::screenRect(b->gameObject());
      EXPECT_TRUE(inside(safe, r))
          << "button " << b->gameObject()->pathFrom(nullptr) << " at (" << r.min().x << ", "
          << r.min().y << ")-(" << r.max().x << ", " << r.max().y << ")";
    }
    for (const KeyObject& k : c.scene.keys()) {
      Rect r;
      ASSERT_TRUE(drawnBox(k.object, r)) << k.name << " draws nothing";
      EXPECT_TRUE(inside(safe, r)) << k.name << " at (" << r.min().x << ", " << r.min().y << ")-("
                                   << r.max().x << ", " << r.max().y << ")";
    }
  }

  static bool inside(const Rect& outer, const Rect& r) {
    return r.min().x >= outer.min().x - 0.5f && r.min().y >= outer.min().y - 0.5f &&
           r.max().x <= outer.max().x + 0.5f && r.max().y <= outer.max().y + 0.5f;
  }
};

// On the first screen and two seconds into play, every label's ink, every
// button and every key object of the play area lies inside the safe margin
// (48 reference units of the 1080 x 1920 canvas from each edge).
TEST_P(ScreenShapesTest, EveryLabelAndKeyObjectIsInsideTheSafeMargin) {
  const Case& c = GetParam();
  const std::string on = c.scene.pendingOn;
  if (c.scene.pending &&
      (on.empty() ||
       ("," + on + ",").find(std::string(",") + c.shape.name + ",") != std::string::npos))
    GTEST_SKIP() << c.scene.pending;
  Screen::setSize(c.shape.w, c.shape.h);
  ASSERT_TRUE(Engine::instance().loadScene(c.scene.scene));
  frames(90);
  {
    SCOPED_TRACE("the first screen");
    expectInside(c);
  }
  if (!c.scene.play) return;
  SceneObject* play = SceneObject::find(c.scene.play);
  ASSERT_NE(play, nullptr) << c.scene.play;
  play->getComponent<Button>()->press();
  seconds(2);
  SCOPED_TRACE("in play");
  expectInside(c);
}

INSTANTIATE_TEST_SUITE_P(Scenes, ScreenShapesTest, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& p) {
                           return std::string(p.param.scene.scene) + "_" + p.param.shape.name;
                         });

}  // namespace
