#include <gtest/gtest.h>

#include <string>

#include <cmath>
#include <vector>

#include "SceneFixture.h"

#include "core/GlobalData.h"
#include "core/LangTestKit.h"
#include "nogravityrace/AstronautMan.h"
#include "nogravityrace/FireArrows.h"
#include "nogravityrace/FireElement.h"
#include "nogravityrace/NoGravityRaceMain.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Rect.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/UISystem.h"
#include "core/Actions.h"
#include "ui/XProgress.h"

namespace {

// The shipped scene and level templates.
class NoGravitySceneTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    useGameContent();
    Screen::setSize(540, 960);
    GlobalData::setScope("nogravityrace");  // levels are stored before the scene runs
  }
  // Looked up at every call and not kept, because loading a scene replaces the Canvas and its
  // controller. Gives null when there is no Canvas.
  static NoGravityRaceMain* main() {
    SceneObject* c = SceneObject::find("Canvas");
    return c ? c->getComponent<NoGravityRaceMain>() : nullptr;
  }
  // Runs the button's own action without any pointer input. Where the path of the press itself
  // matters, as with the settings gear, the test queues pointer events instead.
  static void click(const char* path) {
    SceneObject* b = SceneObject::find(path);
    ASSERT_NE(b, nullptr) << path;
    b->getComponent<Button>()->click();
  }
  void open(int level) {
    // The number has to be stored before the load, since the scene picks its level from the store
    // when it is built.
    GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, level);
    ASSERT_TRUE(Engine::instance().loadScene("nogravityrace"));
    frames(1);
    ASSERT_NE(main(), nullptr);
  }
};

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
  // A fatal check, because child(0) is read right after it.
  ASSERT_EQ(parent->childCount(), 1);
  EXPECT_EQ(parent->child(0)->name, "level_" + std::to_string(level));
  ASSERT_NE(m->astronaut.get(), nullptr);
  EXPECT_TRUE(m->astronaut->_enabled);
  EXPECT_EQ(parent->getComponentsInChildren<AstronautMan>().size(), 1u);

  int fixed = 0, free = 0;
  // The conditional picks one of the two counters itself, not a copy, and the increment then
  // raises that counter.
  for (auto& f : m->_fireElements) (f->isKinematic ? fixed : free)++;
  EXPECT_GE(fixed, 2);
  EXPECT_GE(free, 1);
  // The division is between integers, so courses 0 and 1 need at least 3 fires and course 7 needs
  // 3 + 3 = 6.
  EXPECT_GE(fixed + free, 3 + level / 2) << "later courses have more fires";

  for (Rigidbody* rb : parent->getComponentsInChildren<Rigidbody>()) EXPECT_FALSE(rb->useGravity) << rb->gameObject()->name;
  ParticleSystem* spray = m->astronaut->extinguisher->findChild("smoke")->getComponent<ParticleSystem>();
  ASSERT_NE(spray, nullptr);
  EXPECT_TRUE(spray->collision);
}

// Range leaves out its end, so this runs courses 0 to 7.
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
    // A hit takes one life, so the sum is the number of hits the whole course needs.
    for (auto& f : main()->_fireElements) total += f->life;
    // Strictly more than the course before: an equal sum fails, and so does a first course with no
    // fire life at all.
    EXPECT_GT(total, last) << "level " << level;
    last = total;
  }
}

// What the player sees of a course: its whole width, and every burning fire
// either in the play area between the HUD bands or pointed at by an arrow at
// its edge, on the start screen and in play, on two shapes of phone.
class NoGravityFramingTest : public NoGravitySceneTest, public ::testing::WithParamInterface<int> {
 protected:
  static void expectEveryFireSeenOrPointedAt(const std::string& when) {
    NoGravityRaceMain* m = main();
    const Camera* cam = Camera::main();
    FireArrows* arrows = SceneObject::find("Canvas/fire_arrows")->getComponent<FireArrows>();
    ASSERT_TRUE(cam && arrows);
    UISystem::layoutAll();

    ASSERT_TRUE(m->_hasCourse);
    const float y = m->astronaut->rootBody->transform().position().y;
    // Only the horizontal position is checked. A course may run on above and below the screen, and
    // the arrows make up for that.
    for (float x : {m->_course.min().x, m->_course.max().x}) {
      glm::vec3 p = cam->worldToScreenPoint({x, y, m->_course.min().z});
      EXPECT_TRUE(p.x >= 0 && p.x <= static_cast<float>(Screen::width())) << when << ": a side wall is off screen";
    }

    // An arrow's centre on the screen and the unit vector it points along.
    struct Pointer {
      glm::vec2 at, dir;
    };
    std::vector<Pointer> shown;
    for (auto& a : arrows->_arrows) {
      if (!a || !a->activeSelf()) continue;
      // The value held here is in radians, as sin and cos need. An arrow that is not turned gives
      // the direction (0, 1), and a quarter turn gives (-1, 0).
      const float deg = glm::radians(a->transform().localEulerAngles().z);
      shown.push_back({RectLayout::screenRect(a.get()).center(), {-std::sin(deg), std::cos(deg)}});
    }
    int hidden = 0;
    for (auto& f : m->_fireElements) {
      // A fire that is out needs no arrow, so it adds nothing to the expected count either.
      if (!f->isBurning()) continue;
      const glm::vec3 w = f->transform().position();
      if (arrows->inPlayArea(w)) continue;
      ++hidden;
      const glm::vec2 s = glm::vec2(cam->worldToScreenPoint(w));
      bool pointed = false;
      // The dot product of two unit vectors is the cosine of the angle between them, so a value
      // above cos(3 degrees), about 0.9986, means the arrow points within three degrees of the
      // fire.
      for (const Pointer& p : shown)
        if (glm::dot(glm::normalize(s - p.at), p.dir) > std::cos(glm::radians(3.0f))) pointed = true;
      EXPECT_TRUE(pointed) << when << ": " << f->gameObject()->name << " is out of sight and no arrow points at it";
    }
    // One arrow could pass the check above for two fires that lie in line with it, so the numbers
    // must agree as well. This also catches an arrow shown for a fire that is already in sight.
    EXPECT_EQ(static_cast<int>(shown.size()), hidden) << when << ": one arrow for each fire out of sight";
  }
};

TEST_P(NoGravityFramingTest, EveryFireIsInSightOrPointedAtFromTheFirstFrame) {
  for (glm::ivec2 screen : {glm::ivec2(540, 960), glm::ivec2(450, 975)}) {
    Engine::instance().clear();
    // The size is set before the scene opens, so the very first frame is already laid out for this
    // screen.
    Screen::setSize(screen.x, screen.y);
    open(GetParam());
    const std::string at = std::to_string(screen.x) + "x" + std::to_string(screen.y);
    // open() has run a single frame by now, so the framing has no time to settle into place later.
    expectEveryFireSeenOrPointedAt("start screen at " + at);
    click("Canvas/normal/btn_play");
    frames(2);
    ASSERT_EQ(main()->_mode, NoGravityRaceMain::MODE_PLAYING);
    expectEveryFireSeenOrPointedAt("play at " + at);
  }
}

INSTANTIATE_TEST_SUITE_P(Courses, NoGravityFramingTest, ::testing::Range(0, 8));

// The arrows follow the play: a fire put out loses its arrow, and the
// result screens show none.
TEST_F(NoGravitySceneTest, ArrowsGoWithTheFiresTheyPointAtAndWithThePlay) {
  open(7);
  NoGravityRaceMain* m = main();
  FireArrows* arrows = SceneObject::find("Canvas/fire_arrows")->getComponent<FireArrows>();
  click("Canvas/normal/btn_play");
  frames(2);
  const int before = arrows->shownCount();
  ASSERT_GT(before, 0) << "the tallest course has fires out of sight at the start";
  // Puts out just one fire, and one that is out of sight: a fire inside the play area has no
  // arrow, so losing it would not change the count.
  for (auto& f : m->_fireElements)
    if (f->isBurning() && !arrows->inPlayArea(f->transform().position())) {
      while (f->life > 0) f->onCollisionWithSmoke();
      break;
    }
  // The arrows are counted after a frame, which gives them the chance to notice the fire is out.
  frames(1);
  EXPECT_EQ(arrows->shownCount(), before - 1);
  // Fires already out fall straight through the inner loop, so this finishes off whatever still
  // burns.
  for (auto& f : m->_fireElements)
    while (f->life > 0) f->onCollisionWithSmoke();
  // 80 frames are about 1.33 s, past the one-second wait between the win and its screen.
  frames(80);
  ASSERT_EQ(m->_mode, NoGravityRaceMain::MODE_SUCCESS_SCREEN);
  EXPECT_EQ(arrows->shownCount(), 0);
}

// A win pays at once, more for later levels, and the coins that fly to the
// counter afterwards are only the picture: nothing more arrives with them.
TEST_F(NoGravitySceneTest, AWinPaysItsCoinsOnceAndAtOnce) {
  struct {
    int level;
    int coins;
  } cases[] = {{0, 10}, {3, 25}, {7, 45}};
  for (auto& c : cases) {
    Engine::instance().clear();
    Prefs::close();
    GlobalData::setInt(GlobalData::KEY_COINS, 7);
    open(c.level);
    const int wins = sounds("audio/win");
    click("Canvas/normal/btn_play");
    frames(2);
    for (auto& f : main()->_fireElements)
      while (f->life > 0) f->onCollisionWithSmoke();
    frames(1);
    ASSERT_EQ(main()->_mode, NoGravityRaceMain::MODE_WON);
    EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_COINS, 0), 7 + c.coins) << "level " << c.level << ": at once";
    EXPECT_GT(SceneObject::find("Canvas")->getComponentsInChildren<Actions>().size(), 0u);
    frames(240);  // the flight lands and the success screen is up
    EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_COINS, 0), 7 + c.coins) << "level " << c.level << ": once";
    EXPECT_EQ(SceneObject::find("Canvas/success/card/reward")->getComponent<Text>()->text, "+" + std::to_string(c.coins));
    EXPECT_EQ(SceneObject::find("Canvas/coins/title")->getComponent<Text>()->text, std::to_string(7 + c.coins));
    EXPECT_EQ(sounds("audio/win"), wins + 1) << "level " << c.level << ": the win sounds once";
  }
}

// The courses come round every eight levels; each time round their fires
// burn longer (half their life again, up to three times), so later levels
// take longer while every fire stays the same to fight.
TEST_F(NoGravitySceneTest, FiresBurnLongerEachTimeRoundTheCourses) {
  const struct {
    int level;
    float scale;  // of the course's own fires
  } cases[] = {{0, 1}, {7, 1}, {8, 1.5f}, {15, 1.5f}, {16, 2}, {24, 2.5f}, {31, 2.5f}, {400, 2.5f}};
  for (auto& c : cases) {
    Engine::instance().clear();
    open(c.level % 8);
    std::vector<float> authored;
    for (auto& f : main()->_fireElements) authored.push_back(f->life);
    Engine::instance().clear();
    open(c.level);
    ASSERT_EQ(main()->_fireElements.size(), authored.size()) << "level " << c.level << ": the course's own fires";
    for (size_t i = 0; i < authored.size(); ++i)
      EXPECT_FLOAT_EQ(main()->_fireElements[i]->life, authored[i] * c.scale) << "level " << c.level;
    EXPECT_EQ(textOf(SceneObject::find("Canvas"), "top/level_label"), "Level " + std::to_string(c.level + 1))
        << "the level shown keeps counting";
  }
}

// The fire loop sounds in play while a burning fire is near the astronaut
// or under its spray, and stops when none is, when the fire goes out and
// while paused.
TEST_F(NoGravitySceneTest, TheFireLoopSoundsWhileAFireBurnsNearOrUnderTheSpray) {
  open(0);
  NoGravityRaceMain* m = main();
  AudioSource* loop = SceneObject::find("Canvas/fire_sound")->getComponent<AudioSource>();
  ASSERT_TRUE(loop && loop->clip);
  const int starts = sounds("audio/fire_loop");
  frames(2);
  EXPECT_FALSE(loop->isPlaying()) << "not on the start screen";
  click("Canvas/normal/btn_play");
  frames(2);
  ASSERT_FALSE(m->fireNearOrSprayed()) << "every fire starts out of reach";
  EXPECT_FALSE(loop->isPlaying());

  FireElement* fire = m->_fireElements.front().get();
  const glm::vec3 home = fire->transform().position();
  fire->transform().setPosition(m->astronaut->rootBody->transform().position() + glm::vec3(1.5f, 0, 0));
  frames(1);
  EXPECT_TRUE(loop->isPlaying()) << "a fire burns next to the astronaut";
  EXPECT_EQ(sounds("audio/fire_loop"), starts + 1);
  frames(30);
  EXPECT_EQ(sounds("audio/fire_loop"), starts + 1) << "one loop, not restarted every frame";

  fire->transform().setPosition(home);
  frames(1);
  EXPECT_FALSE(loop->isPlaying()) << "out of reach again";
  fire->onSprayed();
  frames(1);
  EXPECT_TRUE(loop->isPlaying()) << "a fire under the spray, however far";
  frames(static_cast<int>(NoGravityRaceMain::SPRAYED_JUST_NOW * 60) + 2);
  EXPECT_FALSE(loop->isPlaying()) << "the spray moved off it";

  fire->transform().setPosition(m->astronaut->rootBody->transform().position() + glm::vec3(1.5f, 0, 0));
  frames(1);
  ASSERT_TRUE(loop->isPlaying());
  click("Canvas/set_buttons/btn_set");
  frames(1);
  ASSERT_TRUE(m->paused());
  EXPECT_FALSE(loop->isPlaying()) << "silent while paused";
  click("Canvas/set_buttons/btn_set");
  frames(1);
  EXPECT_TRUE(loop->isPlaying());
  while (fire->life > 0) fire->onCollisionWithSmoke();
  frames(1);
  EXPECT_FALSE(loop->isPlaying()) << "a fire that is out is silent";
}

// The settings panel on the HUD: the gear pauses play and a press on it
// does not spray; the sound switch is kept; restart builds the level again.
TEST_F(NoGravitySceneTest, TheSettingsGearPausesPlayAndItsPressDoesNotSpray) {
  open(0);
  click("Canvas/normal/btn_play");
  frames(2);
  NoGravityRaceMain* m = main();
  AstronautMan* man = m->astronaut.get();
  ParticleSystem* spray = man->extinguisher->findChild("smoke")->getComponent<ParticleSystem>();
  const glm::vec3 startAt = man->rootBody->transform().position();
  UISystem::layoutAll();
  const glm::vec2 gear = RectLayout::screenRect(SceneObject::find("Canvas/set_buttons/btn_set")).center();
  Input::queueDown(gear);
  frames(1);
  EXPECT_FALSE(spray->isPlaying()) << "a press on the gear is not a spray";
  Input::queueUp(gear);
  frames(3);
  EXPECT_TRUE(m->paused());
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
  EXPECT_TRUE(SceneObject::find("Canvas/set_buttons/btn_set/pause")->activeSelf());

  // Paused, a press on the course does nothing.
  Input::queueDown({270, 480});
  frames(5);
  EXPECT_FALSE(spray->isPlaying());
  Input::queueUp({270, 480});
  frames(1);
  EXPECT_LT(glm::distance(man->rootBody->transform().position(), startAt), 0.05f);

  click("Canvas/set_buttons/btn_sound");
  frames(1);
  EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_PLAY_SOUND, 0), 1) << "sound off, stored";
  click("Canvas/set_buttons/btn_set");
  frames(1);
  EXPECT_FALSE(m->paused());
  EXPECT_GT(Time::timeScale(), 0.0f);
  EXPECT_TRUE(man->_enabled);

  const int32_t levelId = SceneObject::find("world/level_parent")->child(0)->instanceId();
  click("Canvas/set_buttons/btn_set");
  frames(1);
  click("Canvas/set_buttons/btn_restart");
  frames(2);
  EXPECT_EQ(m->_mode, NoGravityRaceMain::MODE_PLAYING);
  EXPECT_NE(SceneObject::find("world/level_parent")->child(0)->instanceId(), levelId);
  EXPECT_FALSE(m->paused());
  EXPECT_GT(Time::timeScale(), 0.0f);
}

// The life meter follows the astronaut's life from full.
TEST_F(NoGravitySceneTest, TheLifeMeterShowsTheShareOfLifeLeft) {
  open(0);
  click("Canvas/normal/btn_play");
  frames(2);
  XProgress* bar = SceneObject::find("Canvas/bottom/life")->getComponent<XProgress>();
  EXPECT_FLOAT_EQ(bar->getProgress(), 1.0f);
  // Full life is 100, so 60 should fill the meter to 0.6.
  main()->astronaut->life = 60;
  frames(1);
  EXPECT_FLOAT_EQ(bar->getProgress(), 0.6f);
  // No life left also loses the level on the next frame, and the meter must still come down to
  // empty.
  main()->astronaut->life = 0;
  frames(1);
  EXPECT_FLOAT_EQ(bar->getProgress(), 0.0f);
}

// A player keeps their place: the stored level is built at every opening,
// and a win is there the next time the game is opened.
TEST_F(NoGravitySceneTest, ReopeningResumesAtTheLevelReached) {
  open(5);
  EXPECT_EQ(SceneObject::find("world/level_parent")->child(0)->name, "level_5");
  EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, 0), 5) << "opening does not reset it";
  click("Canvas/normal/btn_play");
  frames(2);
  for (auto& f : main()->_fireElements)
    while (f->life > 0) f->onCollisionWithSmoke();
  // The new level number is stored when the success screen comes up, so the scene must not be left
  // before that.
  frames(80);
  ASSERT_EQ(main()->_mode, NoGravityRaceMain::MODE_SUCCESS_SCREEN);
  // Going by way of the menu means the course has to be built again from the stored number: the
  // win on 5 stored 6, which the label shows as 7.
  ASSERT_TRUE(Engine::instance().loadScene("menu"));
  frames(1);
  ASSERT_TRUE(Engine::instance().loadScene("nogravityrace"));
  frames(1);
  EXPECT_EQ(SceneObject::find("world/level_parent")->child(0)->name, "level_6");
  EXPECT_EQ(SceneObject::find("Canvas/top/level_label")->getComponent<Text>()->text, "Level 7");
}

}  // namespace

namespace {
// The astronaut's box on the screen: every renderer of it projected.
Rect astronautOnScreen(AstronautMan* man) {
  Camera* cam = Camera::main();
  glm::vec2 lo(1e9f), hi(-1e9f);
  for (MeshRenderer* r : man->gameObject()->getComponentsInChildren<MeshRenderer>()) {
    Bounds b = r->bounds();
    for (int i = 0; i < 8; ++i) {
      glm::vec3 c(i & 1 ? b.max().x : b.min().x, i & 2 ? b.max().y : b.min().y, i & 4 ? b.max().z : b.min().z);
      glm::vec2 p(cam->worldToScreenPoint(c));
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
  }
  return Rect::fromMinMax(lo, hi);
}

// The boxes a start-screen object draws on the screen, its pulses at their largest.
std::vector<Rect> drawnBoxes(SceneObject* root) {
  std::vector<Rect> out;
  auto add = [&](SceneObject* o) {
    Rect r = RectLayout::screenRect(o);
    for (SceneObject* a = o; a && a != root->parent(); a = a->parent()) {
      Actions* pulse = a->getComponent<Actions>();
      const float now = a->transform().localScale().x;
      if (!pulse || pulse->type != Actions::ScaleTo || now <= 0) continue;
      const float k = std::max({pulse->scaleFrom.x, pulse->scaleTo.x, now}) / now;
      const glm::vec2 c = RectLayout::screenRect(a).center();
      r = Rect::fromMinMax(c + (r.min() - c) * k, c + (r.max() - c) * k);
    }
    out.push_back(r);
  };
  for (Image* i : root->getComponentsInChildren<Image>()) add(i->gameObject());
  for (Text* t : root->getComponentsInChildren<Text>()) add(t->gameObject());
  return out;
}

class NoGravityStartLayoutTest : public NoGravitySceneTest, public ::testing::WithParamInterface<int> {};

// A new player's first screen (level 0, the hold hint) and the start screen
// of every other course (the hint card) keep the astronaut in view.
TEST_P(NoGravityStartLayoutTest, PlayAndTheHintLeaveTheAstronautClear) {
  for (glm::ivec2 screen : {glm::ivec2(540, 960), glm::ivec2(540, 1170)}) {
    Engine::instance().clear();
    Screen::setSize(screen.x, screen.y);
    open(GetParam());
    frames(2);
    SceneObject* canvas = SceneObject::find("Canvas");
    RectLayout::syncTree(canvas);
    const Rect man = astronautOnScreen(main()->astronaut.get());
    const std::string at = std::to_string(screen.x) + "x" + std::to_string(screen.y);
    int checked = 0;
    for (const char* path : {"normal/btn_play", "normal/first_hint", "normal/hint", "normal/title"}) {
      SceneObject* o = canvas->findChild(path);
      if (!o || !o->activeInHierarchy()) continue;
      ++checked;
      for (const Rect& r : drawnBoxes(o))
        EXPECT_FALSE(r.overlaps(man)) << at << ": " << path << " covers the astronaut " << r.min().y << ".." << r.max().y << " vs " << man.min().y << ".." << man.max().y;
    }
    EXPECT_EQ(checked, 3) << at << ": Play, one hint and the title";
  }
}
INSTANTIATE_TEST_SUITE_P(Courses, NoGravityStartLayoutTest, ::testing::Range(0, 8));
}  // namespace
