#include <gtest/gtest.h>

#include <string>

#include "SceneFixture.h"

#include "core/GlobalData.h"
#include "nogravityrace/AstronautMan.h"
#include "nogravityrace/FireElement.h"
#include "nogravityrace/NoGravityRaceMain.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Font.h"
#include "platform/ui/Rect.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/Text.h"
#include "platform/ui/UISystem.h"

namespace {

// The shipped scene and level templates.
class NoGravitySceneTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    useGameContent();
  }
  static NoGravityRaceMain* main() {
    SceneObject* c = SceneObject::find("Canvas");
    return c ? c->getComponent<NoGravityRaceMain>() : nullptr;
  }
};

// Every panel's labels fit their boxes and stay on screen, on phones of two
// shapes and on a wide window.
TEST_F(NoGravitySceneTest, LoadsWithoutComplaintAndEveryLabelOfEveryPanelFits) {
  for (glm::ivec2 screen : {glm::ivec2(540, 960), glm::ivec2(450, 975), glm::ivec2(1280, 720)}) {
    Screen::setSize(screen.x, screen.y);
    LogCapture log;
    ASSERT_TRUE(Engine::instance().loadScene("nogravityrace"));
    frames(2);
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    SceneObject* canvas = SceneObject::find("Canvas");
    ASSERT_NE(canvas, nullptr);
    const Rect screenBox(0, 0, static_cast<float>(screen.x), static_cast<float>(screen.y));
    for (const char* panel : {"normal", "success", "failed"}) {
      for (const char* p : {"normal", "success", "failed"}) canvas->findChild(p)->setActive(std::string(p) == panel);
      canvas->findChild("red_frame")->setActive(true);
      UISystem::layoutAll();
      for (Text* t : canvas->getComponentsInChildren<Text>()) {
        Font::Spec spec = t->spec(t->effectiveFontSize());
        glm::ivec2 m = Font::measure(t->text, spec);
        Rect box = RectLayout::localRect(t->gameObject());
        EXPECT_LE(m.x, box.width + 1) << panel << ": \"" << t->text << "\" at " << screen.x << "x" << screen.y;
        if (screen.x < screen.y) {
          Rect r = RectLayout::screenRect(t->gameObject());
          EXPECT_TRUE(screenBox.contains(r.min()) && screenBox.contains(r.max()))
              << panel << ": \"" << t->text << "\" is off screen at " << screen.x << "x" << screen.y;
        }
      }
    }
  }
}

class NoGravityLevelTest : public NoGravitySceneTest, public ::testing::WithParamInterface<int> {};

// Each course: one astronaut switched on, several fires both fixed and free,
// nothing that falls, and a spray that reports hits on fires.
TEST_P(NoGravityLevelTest, IsASpaceCourseWithFixedAndFreeFires) {
  const int level = GetParam();
  GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, level);
  LogCapture log;
  ASSERT_TRUE(Engine::instance().loadScene("nogravityrace"));
  frames(1);
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
  NoGravityRaceMain* m = main();
  ASSERT_NE(m, nullptr);
  SceneObject* parent = SceneObject::find("world/level_parent");
  ASSERT_EQ(parent->childCount(), 1);
  EXPECT_EQ(parent->child(0)->name, "level_" + std::to_string(level));
  ASSERT_NE(m->astronaut.get(), nullptr);
  EXPECT_TRUE(m->astronaut->_enabled);
  EXPECT_EQ(parent->getComponentsInChildren<AstronautMan>().size(), 1u);

  int fixed = 0, free = 0;
  for (auto& f : m->_fireElements) (f->isKinematic ? fixed : free)++;
  EXPECT_GE(fixed, 2);
  EXPECT_GE(free, 1);
  EXPECT_GE(fixed + free, 3 + level / 2) << "later courses have more fires";

  for (Rigidbody* rb : parent->getComponentsInChildren<Rigidbody>()) EXPECT_FALSE(rb->useGravity) << rb->gameObject()->name;
  ParticleSystem* spray = m->astronaut->extinguisher->findChild("smoke")->getComponent<ParticleSystem>();
  ASSERT_NE(spray, nullptr);
  EXPECT_TRUE(spray->collision);
}

INSTANTIATE_TEST_SUITE_P(Courses, NoGravityLevelTest, ::testing::Range(0, 8));

// Harder level by level: more fire life to put out in all.
TEST_F(NoGravitySceneTest, CoursesGetHarderLevelByLevel) {
  float last = 0;
  for (int level = 0; level < 8; ++level) {
    Engine::instance().clear();
    GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, level);
    ASSERT_TRUE(Engine::instance().loadScene("nogravityrace"));
    frames(1);
    float total = 0;
    for (auto& f : main()->_fireElements) total += f->life;
    EXPECT_GT(total, last) << "level " << level;
    last = total;
  }
}

}  // namespace
