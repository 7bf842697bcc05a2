// The race controller on the real scene: start line, start, crown, win, loss, controls, settings.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "BalloonRaceSceneKit.h"
#include "balloonrace/RaceTouchArea.h"
#include "core/Lang.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Layers.h"
#include "core/Utils.h"
#include "platform/render/Camera.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/Text.h"
#include "shared/Balloon.h"
#include "ui/SetButtons.h"

namespace {

using BalloonRaceMainTest = BalloonRaceScene;

// The base is 40 plus 20 for each level, times the bonus: level 2 gives 80 x1.4 = 112 and level 4
// gives 120 x3 = 360. A negative level counts as level 0, and the largest int is held at a
// thousand million instead of overflowing.
TEST(BalloonRaceCoins, BaseGrowsByLevelAndTheStageBonusMultipliesIt) {
  struct Case {
    int level;
    float bonus;
    int coins;
  } cases[] = {{0, 1.0f, 40}, {0, 1.8f, 72}, {1, 1.2f, 72}, {2, 1.4f, 112}, {4, 3.0f, 360}, {3, 1.6f, 160},
               {-2, 1.2f, 48}, {2147483647, 3.0f, 1000000000}};
  for (const Case& c : cases)
    EXPECT_EQ(BalloonRaceMain::winCoins(c.level, c.bonus), c.coins) << c.level << " x" << c.bonus;
}

// One ranking for the crown and the place: distance reached, ties by
// finishing order; crashed figures last.
TEST(BalloonRaceRanking, DistanceFirstThenFinishingOrderCrashedLast) {
  using S = BalloonRaceMain::Standing;
  struct Case {
    const char* what;
    // Each standing holds whether the figure crashed, its finishing order (-1 while it is still
    // racing) and the distance it reached.
    std::vector<S> standings;
    // Indices into standings, best first. Distances of 10, 30 and 20 give 1, 2, 0.
    std::vector<size_t> order;
  } cases[] = {
      {"on the road: by distance", {S{false, -1, 10}, S{false, -1, 30}, S{false, -1, 20}}, {1, 2, 0}},
      {"the one that flew further wins, though it finished last", {S{false, 0, 101}, S{false, 2, 118}, S{false, 1, 107}},
       {1, 2, 0}},
      {"one still in the air beyond a finisher is ahead of it", {S{false, 0, 106}, S{false, -1, 109}}, {1, 0}},
      {"level: the first to finish", {S{false, 1, 106.02f}, S{false, 0, 106}}, {1, 0}},
      {"level: a finisher before one still racing", {S{false, -1, 106.02f}, S{false, 0, 106}}, {1, 0}},
      {"any figure still racing before a crashed one further on", {S{true, -1, 90}, S{false, -1, 20}, S{true, -1, 95}},
       {1, 2, 0}},
  };
  // Distances 0.02 apart count as level, so finishing order decides between 106.02 and 106, while
  // 109 against 106 is a real lead. Crashed figures are still ordered by distance among
  // themselves, 95 before 90.
  for (const Case& c : cases) EXPECT_EQ(BalloonRaceMain::rank(c.standings), c.order) << c.what;
}

TEST(BalloonRacePlaces, AnyPlacePaysAndABetterOnePaysMoreWithMoreStars) {
  // Start values above anything the first place can give, so the first pass of the loop has
  // nothing to fail against.
  int lastCoins = 1 << 30, lastStars = 4;
  for (int place = 1; place <= 4; ++place) {
    const int coins = BalloonRaceMain::winCoins(2, 1.4f, BalloonRaceMain::placeFactor(place));
    const int stars = BalloonRaceMain::placeStars(place);
    // The price without a place factor, 80 x1.4 = 112, is the floor: no place may pay less.
    EXPECT_GE(coins, BalloonRaceMain::winCoins(2, 1.4f)) << place;
    EXPECT_LE(coins, lastCoins) << place;
    EXPECT_GE(stars, 1);
    EXPECT_LE(stars, lastStars);
    lastCoins = coins;
    lastStars = stars;
  }
  // The loop would also accept equal pay for every place; this makes the first strictly better
  // than the last.
  EXPECT_GT(BalloonRaceMain::winCoins(2, 1.4f, BalloonRaceMain::placeFactor(1)),
            BalloonRaceMain::winCoins(2, 1.4f, BalloonRaceMain::placeFactor(4)));
  EXPECT_EQ(BalloonRaceMain::placeStars(1), 3);
}

// From the second loop of courses on, more to cross and faster competitors,
// both bounded.
TEST(BalloonRaceDifficulty, RisesWithTheLoopAndStopsRising) {
  struct Case {
    int level, sections;
  } cases[] = {{0, 0}, {4, 0}, {5, 1}, {9, 1}, {10, 2}, {15, 3}, {29, 3}, {1000, 3}, {2147483647, 3}, {-7, 0}};
  // One more stretch for each full loop of five courses, held between 0 and 3: level 9 gives 1,
  // level 15 gives 3, and level 29, in the sixth loop, still gives 3.
  for (const Case& c : cases) EXPECT_EQ(BalloonRaceMain::extraSections(c.level), c.sections) << c.level;
  // The three competitors, each checked on its own.
  for (int k = 0; k < 3; ++k) {
    float lastSpeed = 0;
    for (int loop = 0; loop <= 6; ++loop) {
      // The same course, the third, in every loop, so only the loop can change the speed.
      const auto c = BalloonRaceMain::character(k, loop * BalloonRaceMain::LEVEL_TEMPLATE_COUNT + 2);
      EXPECT_GE(c.speed, lastSpeed);
      EXPECT_LE(c.speed, 9.5f) << "a competitor stays a runner, not a car";
      EXPECT_GE(c.reactionDelay, 0.0f);
      lastSpeed = c.speed;
    }
    EXPECT_GT(BalloonRaceMain::character(k, 12).speed, BalloonRaceMain::character(k, 2).speed);
    // Exact equality is meant: by level 22, in the fifth loop, the speed must have reached its
    // ceiling, and a huge level may not add to it.
    EXPECT_EQ(BalloonRaceMain::character(k, 1000002).speed, BalloonRaceMain::character(k, 22).speed);
  }
}

TEST(BalloonRacePlaces, ReadAsOrdinals) {
  const std::pair<int, const char*> cases[] = {{1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"},
                                               {11, "11th"}, {12, "12th"}, {21, "21st"}, {22, "22nd"}};
  // The ending follows the last digit, except that 11 and 12 take "th": 21 is "21st" but 11 is
  // "11th".
  for (const auto& [n, s] : cases) EXPECT_EQ(BalloonRaceMain::ordinal(n), s);
}

TEST_F(BalloonRaceMainTest, ShowsTheStoredLevelsCourseWithFourDressedFiguresWaitingOnTheLine) {
  GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, 3);
  load();
  EXPECT_EQ(main->_mode, BalloonRaceMain::MODE_START);
  EXPECT_EQ(main->_level, 3);
  EXPECT_NE(SceneObject::find("world/level_parent/level_3"), nullptr);
  ASSERT_EQ(main->_runners.size(), 4u);
  // Only the player's figure waits for orders; the loop below checks that the other three run by
  // themselves.
  EXPECT_FALSE(main->_player->autoRun);
  std::set<std::string> names, skins;
  for (auto& r : main->_runners) {
    names.insert(r->_ui->findChild("title")->getComponent<Text>()->text);
    // Each figure carries several skins under Geometry and shows one by which child is active.
    // Four different active names mean that no two figures look alike.
    for (SceneObject* s : r->gameObject()->findChild("character/Geometry")->children())
      if (s->activeSelf()) skins.insert(s->name);
    EXPECT_EQ(r->autoRun, r.get() != main->_player.get());
  }
  EXPECT_EQ(names.size(), 4u);
  EXPECT_TRUE(names.count("You"));
  EXPECT_EQ(skins.size(), 4u);
  // Nobody presses play, so after sixty frames the figures must still stand at z 0.
  frames(60);
  for (auto& r : main->_runners) EXPECT_NEAR(r->gameObject()->transform().position().z, 0, 0.01f);
}

// The third loop's course: its authored road, two extra stretches, then the
// stage moved on past them, with the grass under it all and every balloon
// hovering over road.
TEST_F(BalloonRaceMainTest, ALaterLoopsCourseHasItsExtraStretchesBeforeTheStage) {
  // Level 0 is loaded first only to measure where its stage begins. Level 10 uses the same course,
  // since 10 % 5 = 0, and adds 10 / 5 = 2 stretches.
  GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, 0);
  load();
  const float stageBefore = SceneObject::find("world/level_parent/level_0/0")->transform().position().z;
  GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, 10);
  load();
  frames(2);
  SceneObject* course = SceneObject::find("world/level_parent/level_0");
  ASSERT_NE(course, nullptr);
  std::vector<SceneObject*> sections;
  for (SceneObject* o : course->children())
    if (o->name.rfind("section_", 0) == 0) sections.push_back(o);
  ASSERT_EQ(sections.size(), 2u);
  SceneObject* a = sections[0];
  SceneObject* b = sections[1];
  EXPECT_NE(a->name, b->name) << "two different stretches";
  // The local z of section_end is the length of its stretch, so the stage must have moved by the
  // sum of both.
  const float lengths = a->findChild("section_end")->transform().localPosition().z +
                        b->findChild("section_end")->transform().localPosition().z;
  EXPECT_NEAR(course->findChild("0")->transform().position().z, stageBefore + lengths, 1e-3f);
  // The second stretch begins exactly where the first ends, with no gap or overlap.
  EXPECT_NEAR(b->transform().position().z, a->transform().position().z + a->findChild("section_end")->transform().localPosition().z, 1e-3f);
  const Transform& grass = course->findChild("grass")->transform();
  // The grass is centred on its position, so its far edge is the position plus half its length
  // scale. It must reach beyond the stage part named 9.
  EXPECT_GT(grass.position().z + grass.localScale().z / 2, course->findChild("9")->transform().position().z);
  for (SceneObject* sec : {a, b}) {
    for (SceneObject* o : sec->children()) {
      if (o->name.rfind("balloon", 0) != 0) continue;
      EXPECT_NEAR(o->transform().position().y, 2.0f, 0.05f) << o->name;
    }
  }
  EXPECT_EQ(main->_level, 10);
  // The course node is named after the template, level_0, but the label goes on counting and is
  // one higher than the stored level.
  EXPECT_EQ(main->levelLabel->text, "Level 11");
}

TEST_F(BalloonRaceMainTest, ThePlayersRunnerCarriesTheNameSetOnTheMenu) {
  GlobalData::setString(GlobalData::KEY_PLAYER_NAME, "Ada");
  load();
  EXPECT_EQ(main->_player->_ui->findChild("title")->getComponent<Text>()->text, "Ada");
}

// A name of the name dialog's greatest length fits its label, and no two
// figures' labels meet on the start line.
TEST_F(BalloonRaceMainTest, LongNamesFitTheirLabelsAndLabelsDoNotOverlap) {
  // Three of the names have 16 characters: an ordinary one, one of the widest letters, and one
  // with accents, whose bytes outnumber its characters.
  for (const char* name : {"Ada", "Maximilian Alexa", "WWWWWWWWWWWWWWWW", "Zoë-Åsa Ünal-Ørn"}) {
    SCOPED_TRACE(name);
    GlobalData::setString(GlobalData::KEY_PLAYER_NAME, name);
    load();
    frames(1);
    // The rectangles read below are only right for the current texts after a layout pass.
    UISystem::layoutAll();
    std::vector<Rect> boxes;
    for (auto& r : main->_runners) {
      SceneObject* title = r->_ui->findChild("title");
      Text* t = title->getComponent<Text>();
      const glm::ivec2 m = Font::measure(t->text, t->spec(t->effectiveFontSize()));
      // One unit of slack, as the measured size is in whole pixels.
      EXPECT_LE(static_cast<float>(m.x), RectLayout::localRect(title).width + 1) << t->text;
      const Rect box = RectLayout::screenRect(title);
      // The drawn text's own width, centred in its box.
      const float drawn = box.width * static_cast<float>(m.x) / RectLayout::localRect(title).width;
      // Boxes may be wider than their text, so the drawn part is compared. A box 200 pixels wide
      // with a local width of 400 and a text measuring 100 gives 50 drawn pixels, starting 75 in
      // from the left.
      boxes.push_back(Rect(box.x + (box.width - drawn) / 2, box.y, drawn, box.height));
    }
    const std::string shown = main->_player->_ui->findChild("title")->getComponent<Text>()->text;
    // Only the start is compared, because a long name may be shortened to fit. substr counts bytes
    // and may cut an accented letter in two, but it cuts both sides alike.
    EXPECT_EQ(shown.substr(0, 3), std::string(name).substr(0, 3)) << shown;
    // Each pair is checked once, and only sideways: two labels that share a range of x fail even
    // if they stand at different heights.
    for (size_t i = 0; i < boxes.size(); ++i)
      for (size_t k = 0; k < i; ++k)
        EXPECT_TRUE(boxes[i].x >= boxes[k].x + boxes[k].width || boxes[k].x >= boxes[i].x + boxes[i].width)
            << "labels " << i << " and " << k << " meet";
  }
}

// On every screen shape, the four figures and their labels on the start
// line and every label of the first screen keep the safe margin (48 of the
// 1920 reference units) from the edges.
TEST_F(BalloonRaceMainTest, TheStartLineTheRaceAndTheLabelsKeepASafeMarginOnEveryScreenShape) {
  for (glm::ivec2 screen : {glm::ivec2(540, 960), glm::ivec2(540, 1170), glm::ivec2(540, 1260), glm::ivec2(768, 1024),
                            glm::ivec2(960, 540)}) {
    SCOPED_TRACE(testing::Message() << screen.x << "x" << screen.y);
    // The size is set before loading, so that the scene is built for this shape from its first
    // frame.
    Screen::setSize(screen.x, screen.y);
    load();
    frames(2);
    UISystem::layoutAll();
    // The margin scales with the shorter side: on 540x960 it is 48 x 540 / 1080 = 24 pixels, and
    // 960x540 gets the same.
    const float m = 48.0f * static_cast<float>(std::min(screen.x, screen.y)) / 1080.0f;
    const Rect safe(m, m, static_cast<float>(screen.x) - 2 * m, static_cast<float>(screen.y) - 2 * m);
    auto inside = [&](glm::vec2 p) { return p.x >= safe.xMin() && p.x <= safe.xMax() && p.y >= safe.yMin() && p.y <= safe.yMax(); };
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    for (auto& r : main->_runners) {
      const glm::vec3 at = r->gameObject()->transform().position();
      // Three points stand for the figure: both sides at its feet, 1 below its centre, and the top
      // of its head, 1 above.
      for (glm::vec3 p : {at + glm::vec3(0.4f, -1, 0), at + glm::vec3(-0.4f, -1, 0), at + glm::vec3(0, 1, 0)})
        EXPECT_TRUE(inside(RectLayout::worldToScreen(p, cam))) << r->gameObject()->name;
      const Rect title = RectLayout::screenRect(r->_ui->findChild("title"));
      // The rectangle is upright, so its two opposite corners being inside puts all of it inside.
      EXPECT_TRUE(inside(title.min()) && inside(title.max())) << r->gameObject()->name << "'s label";
    }
    SceneObject* canvas = SceneObject::find("Canvas");
    // The three panels one at a time, then the HUD that is always there.
    for (const std::string panel : {"normal", "success", "failed", "top", "coins"}) {
    // The top bar and the coins are not switched, so they are measured with the last panel of the
    // loop, the failed one, still showing.
    if (panel != "top" && panel != "coins")
      for (const char* p : {"normal", "success", "failed"}) canvas->findChild(p)->setActive(p == panel);
    frames(30);  // the cards pop in
    UISystem::layoutAll();
    for (Text* t : canvas->findChild(panel)->getComponentsInChildren<Text>()) {
      const Font::Spec spec = t->spec(t->effectiveFontSize());
      const glm::ivec2 size = Font::measure(t->text, spec);
      const Rect box = RectLayout::screenRect(t->gameObject());
      // Screen pixels per local unit, which turns the measured text width into pixels. The lower
      // bound of 1 avoids dividing by an empty width.
      const float k = box.width / std::max(1.0f, RectLayout::localRect(t->gameObject()).width);
      const float w = static_cast<float>(size.x) * k;
      EXPECT_LE(static_cast<float>(size.x), RectLayout::localRect(t->gameObject()).width + 1) << t->text;
      const glm::vec2 c(box.x + box.width / 2, box.y + box.height / 2);
      // The ends of the text are tested at half height, centred in the box, so a box that reaches
      // into the margin is fine as long as its words do not.
      EXPECT_TRUE(inside({c.x - w / 2, c.y}) && inside({c.x + w / 2, c.y})) << panel << ": \"" << t->text << "\"";
    }
    }
    // And once they are off, the race camera still shows all four.
    load();
    // The fresh load brings back the start screen, which the panel loop had switched off by hand.
    tap("Canvas/normal/btn_play");
    frames(60);
    for (auto& r : main->_runners) {
      const glm::vec3 at = r->gameObject()->transform().position();
      for (glm::vec3 p : {at + glm::vec3(0.4f, -1, 0), at + glm::vec3(-0.4f, -1, 0), at + glm::vec3(0, 1, 0)})
        EXPECT_TRUE(inside(RectLayout::worldToScreen(p, Camera::main()))) << r->gameObject()->name << " in the race";
    }
  }
}

TEST_F(BalloonRaceMainTest, PlayStartsAllFourInTheSameFrameEachAtItsOwnPace) {
  load();
  tap("Canvas/normal/btn_play");
  EXPECT_EQ(main->_mode, BalloonRaceMain::MODE_PLAYING);
  frames(60);
  std::vector<float> zs;
  for (auto& r : main->_runners) zs.push_back(r->gameObject()->transform().position().z);
  // All started together at z 0, so gaps between them come from their own pace. Each pair must
  // differ by more than 0.05.
  for (size_t i = 0; i < zs.size(); ++i) {
    EXPECT_GT(zs[i], 2.0f);
    for (size_t k = 0; k < i; ++k) EXPECT_GT(std::abs(zs[i] - zs[k]), 0.05f) << "figures " << i << " and " << k;
  }
}

TEST_F(BalloonRaceMainTest, TheCrownGoesToWhoeverIsFurthestAlong) {
  load();
  tap("Canvas/normal/btn_play");
  // Collects every figure with a crown, so the size checks catch two crowns at once as well as
  // none.
  auto crowned = [&] {
    std::vector<Runner*> out;
    for (auto& r : main->_runners)
      if (r->crown->activeSelf()) out.push_back(r.get());
    return out;
  };
  Runner* rival = main->_runners[2].get();
  // The race has only just begun, so 3 units put the rival clearly ahead; the player is then moved
  // 6 to overtake it.
  rival->gameObject()->transform().setPosition(rival->gameObject()->transform().position() + glm::vec3(0, 0, 3));
  frames(1);
  ASSERT_EQ(crowned().size(), 1u);
  EXPECT_EQ(crowned()[0], rival);
  Runner* me = main->_player.get();
  me->gameObject()->transform().setPosition(me->gameObject()->transform().position() + glm::vec3(0, 0, 6));
  frames(1);
  ASSERT_EQ(crowned().size(), 1u);
  EXPECT_EQ(crowned()[0], me);
  // A crashed figure wears no crown, however far it got.
  me->die();
  frames(2);
  ASSERT_EQ(crowned().size(), 1u);
  EXPECT_NE(crowned()[0], me);
}

TEST_F(BalloonRaceMainTest, AFinishPaysTheBonusAndAdvancesTheLevelOnce) {
  // Starting with 5 coins tells adding the prize apart from overwriting the purse.
  GlobalData::setInt(GlobalData::KEY_COINS, 5);
  load();
  tap("Canvas/normal/btn_play");
  Runner* me = main->_player.get();
  // The finish is staged by writing the runner's fields. The bonus has to be in place before the
  // next frame, in which the controller sees the finished state and pays.
  me->bonusRate = 1.8f;
  me->state = Runner::STATE_FINISHED;
  frames(1);
  EXPECT_EQ(main->_mode, BalloonRaceMain::MODE_WON);
  EXPECT_EQ(main->_place, 1);
  EXPECT_EQ(main->_coinsEarned, 108) << "40 x1.8 for the stage, x1.5 for the first place";
  EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_COINS, 0), 5 + 108);  // credited at once
  EXPECT_TRUE(SceneObject::find("Canvas/seal_text")) << "the stamp first";
  until([&] { return main->_mode == BalloonRaceMain::MODE_SUCCESS_SCREEN; }, 5);
  ASSERT_EQ(main->_mode, BalloonRaceMain::MODE_SUCCESS_SCREEN);
  EXPECT_TRUE(SceneObject::find("Canvas/success"));
  frames(1);
  EXPECT_FALSE(SceneObject::find("Canvas/seal_text")) << "then the card alone";
  EXPECT_EQ(SceneObject::find("Canvas/success/card/place")->getComponent<Text>()->text, "1st place!");
  // Two more seconds or so with the card open must neither pay again nor raise the level again.
  frames(120);
  EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, 0), 1);
  EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_COINS, 0), 5 + 108);
  // Next goes straight into the following race without stopping at the start screen.
  tap("Canvas/success/card/btn_next");
  EXPECT_EQ(main->_mode, BalloonRaceMain::MODE_PLAYING);
  EXPECT_EQ(main->_level, 1);
  EXPECT_NE(SceneObject::find("world/level_parent/level_1"), nullptr);
}

// Whatever ends the run right after a paid finish, the next race is the next
// level and the coins were paid once.
TEST_F(BalloonRaceMainTest, AWinStoresItsCoinsAndItsLevelTogetherAtTheFinish) {
  // Kill has no branch of its own below: the scene is simply loaded again from what the store
  // holds.
  enum Leave { Kill, Restart, Menu };
  const std::pair<Leave, const char*> cases[] = {
      {Kill, "kill (the store read as it is)"}, {Restart, "restart from the settings panel"}, {Menu, "back to the menu"}};
  for (const auto& [leave, what] : cases) {
    SCOPED_TRACE(what);
    // The store outlives a scene load, so each way of leaving starts from a cleared one.
    GlobalData::deleteAll();
    GlobalData::setInt(GlobalData::KEY_COINS, 5);
    load();
    tap("Canvas/normal/btn_play");
    main->_player->bonusRate = 1.8f;
    main->_player->state = Runner::STATE_FINISHED;
    frames(1);
    ASSERT_EQ(main->_mode, BalloonRaceMain::MODE_WON);
    const int paid = main->_coinsEarned;
    EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, 0), 1) << "stored with the coins";
    EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_COINS, 0), 5 + paid);
    if (leave == Restart) {
      tap("Canvas/set_buttons/btn_set");
      frames(30);  // the buttons pop out in real time
      tap("Canvas/set_buttons/btn_restart");
    } else if (leave == Menu) {
      ASSERT_TRUE(Engine::instance().loadScene("menu"));
    }
    load();
    EXPECT_EQ(main->_level, 1);
    // The condition is never true, so this runs the full three seconds.
    until([&] { return false; }, 3);  // past the old wait: nothing more is paid or raised
    EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, 0), 1);
    EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_COINS, 0), 5 + paid);
  }
}

TEST_F(BalloonRaceMainTest, ThePlaceAndTheCrownFollowTheSameRankingAndThePlaceShowsInTheReward) {
  load();
  tap("Canvas/normal/btn_play");
  // Puts a runner at a distance along the course and marks it finished. It is disabled first so
  // that it does not run on from there.
  auto finishAt = [](Runner* r, float z, float bonus) {
    Transform& t = r->gameObject()->transform();
    t.setPosition({t.position().x, t.position().y, z});
    r->setRunnerEnabled(false);
    r->bonusRate = bonus;
    r->state = Runner::STATE_FINISHED;
  };
  finishAt(main->_runners[1].get(), 101, 1.2f);  // stopped early on the first part
  // One frame after each finish, so that the controller gives each its own finishing order.
  frames(1);
  finishAt(main->_runners[3].get(), 146, 2.0f);  // flew furthest
  frames(1);
  EXPECT_TRUE(main->_runners[3]->crown->activeSelf());
  // A figure still racing behind all the finishers must not affect the places.
  main->_runners[2]->gameObject()->transform().setPosition({0, 1, 60});  // still on the road
  finishAt(main->_player.get(), 132, 1.6f);
  frames(1);
  // The player finished third but reached 132, behind 146 and ahead of 101, so distance makes it
  // second.
  EXPECT_EQ(main->_place, 2);
  EXPECT_TRUE(main->_runners[3]->crown->activeSelf()) << "the crown and the place agree";
  EXPECT_FALSE(main->_player->crown->activeSelf());
  // The base of 40 x1.6 for the stage x1.25 for second place comes to 80.
  EXPECT_EQ(main->_coinsEarned, BalloonRaceMain::winCoins(0, 1.6f, 1.25f));
  until([&] { return main->_mode == BalloonRaceMain::MODE_SUCCESS_SCREEN; }, 5);
  EXPECT_EQ(SceneObject::find("Canvas/success/card/place")->getComponent<Text>()->text, "2nd place!");
  EXPECT_EQ(SceneObject::find("Canvas/success/card/factors")->getComponent<Text>()->text, "stage x1.6   place x1.25");
  // Stars not earned are drawn partly transparent, so only full opacity counts as lit.
  int lit = 0;
  for (SceneObject* star : SceneObject::find("Canvas/success/card/stars")->children())
    lit += star->getComponent<Image>()->color.a == 1.0f;
  EXPECT_EQ(lit, 2);
}

TEST_F(BalloonRaceMainTest, ACrashFailsTheLevelAndRetryRunsItAgain) {
  load();
  tap("Canvas/normal/btn_play");
  frames(20);
  main->_player->die();
  until([&] { return main->_mode == BalloonRaceMain::MODE_FAILED_SCREEN; }, 5);
  ASSERT_EQ(main->_mode, BalloonRaceMain::MODE_FAILED_SCREEN);
  // A failed course leaves the stored level and the coins as they were.
  EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, 0), 0);
  EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_COINS, 0), 0);
  tap("Canvas/failed/card/btn_restart");
  EXPECT_EQ(main->_mode, BalloonRaceMain::MODE_PLAYING);
  EXPECT_EQ(main->_level, 0);
  // Retry must give a runner that is racing again near the line, not the crashed one.
  EXPECT_EQ(main->_player->state, Runner::STATE_RACING);
  EXPECT_LT(main->_player->gameObject()->transform().position().z, 2.0f);
}

TEST_F(BalloonRaceMainTest, AFigureStuckAgainstTheSideOfACarIsOutOfTheRace) {
  load();
  tap("Canvas/normal/btn_play");
  // A van parked across the player's lane, just ahead.
  SceneObject* van = SceneObject::create("van");
  van->layer = Layers::nameToLayer("vehicle");
  // The van is 3 long and centred 4 ahead, so its near face stands 2.5 in front of the figure's
  // centre.
  van->transform().setPosition(main->_player->gameObject()->transform().position() + glm::vec3(0, 0.5f, 4));
  van->addComponent<BoxCollider>()->size = {1.5f, 3, 3};
  // Waits for something that should not happen yet: it stops early if the figure dies, and the
  // check below then fails.
  until([&] { return main->_player->_isDead; }, 2.5);
  EXPECT_FALSE(main->_player->_isDead) << "not before it has been stuck for a while";
  until([&] { return main->_mode == BalloonRaceMain::MODE_FAILED_SCREEN; }, 5);
  EXPECT_EQ(main->_mode, BalloonRaceMain::MODE_FAILED_SCREEN);
  // The reason shown must be the one for being stuck, not the one for a crash.
  EXPECT_EQ(SceneObject::find("Canvas/failed/card/text")->getComponent<Text>()->text, Lang::text(BalloonRaceMain::FAIL_STUCK));
}

// The failure card says what ended the race.
TEST_F(BalloonRaceMainTest, TheFailureSaysWhatHappened) {
  struct Case {
    const char* what;
    float z;       // where the player is put on course 1 (the first pit spans 24 … 31, a barrier stands at 61)
    int balloons;  // held when put there
    const char* text;
  } cases[] = {
      {"into the first pit still holding balloons", 27.5f, 2, BalloonRaceMain::FAIL_GAP},
      {"into the first pit with none", 27.5f, 0, BalloonRaceMain::FAIL_GAP},
      {"into the barrier with none", 57, 0, BalloonRaceMain::FAIL_CRASH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load();
    tap("Canvas/normal/btn_play");
    Runner* me = main->_player.get();
    const glm::vec3 at = me->gameObject()->transform().position();
    // Placed at height 1, where the figures run, keeping its own lane.
    me->gameObject()->transform().setPosition({at.x, 1, c.z});
    // No press is queued, so the balloons are held but no flight is ordered. Even with two of them
    // the figure drops into the pit, and the reason must still be the gap.
    for (int i = 0; i < c.balloons; ++i) me->createBalloon({at.x, 2.5f, c.z}, nullptr, 1);
    until([&] { return main->_mode == BalloonRaceMain::MODE_FAILED_SCREEN; }, 10);
    ASSERT_EQ(main->_mode, BalloonRaceMain::MODE_FAILED_SCREEN);
    EXPECT_EQ(SceneObject::find("Canvas/failed/card/text")->getComponent<Text>()->text, Lang::text(c.text));
  }
}

TEST_F(BalloonRaceMainTest, HoldingThePlayFieldOrdersTheFlightButTheSettingsButtonsDoNot) {
  load();
  tap("Canvas/normal/btn_play");
  Runner* me = main->_player.get();
  const glm::vec2 field(270, 400);
  // Input is queued and only reaches the game when frames run, so each press and release is
  // followed by two.
  Input::queueDown(field);
  frames(2);
  EXPECT_TRUE(me->_isTouchDown);
  Input::queueUp(field);
  frames(2);
  EXPECT_FALSE(me->_isTouchDown);
  // The gear: a UI press, and it pauses the race while the panel is open.
  tap("Canvas/set_buttons/btn_set");
  EXPECT_FALSE(me->_isTouchDown);
  // An open panel pauses by setting the time scale to 0; the second tap on the same button closes
  // it and sets the scale back to 1.
  EXPECT_EQ(Time::timeScale(), 0.0f);
  EXPECT_TRUE(SceneObject::find("Canvas/paused"));
  tap("Canvas/set_buttons/btn_set");
  EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(BalloonRaceMainTest, RestartFromTheSettingsPanelRunsTheLevelAgainUnpaused) {
  load();
  tap("Canvas/normal/btn_play");
  frames(90);
  // Makes sure the runner has really got away, or the check for z below 2 after the restart would
  // prove nothing.
  ASSERT_GT(main->_player->gameObject()->transform().position().z, 8.0f);
  tap("Canvas/set_buttons/btn_set");
  frames(30);  // the buttons pop out in real time
  tap("Canvas/set_buttons/btn_restart");
  // The restart is pressed while the panel holds the time scale at 0, so it has to undo the pause
  // itself or the new race would stand still.
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_EQ(main->_mode, BalloonRaceMain::MODE_PLAYING);
  EXPECT_LT(main->_player->gameObject()->transform().position().z, 2.0f);
}

TEST_F(BalloonRaceMainTest, ARestartLeavesNoBalloonOfTheOldCourseBehind) {
  load();
  tap("Canvas/normal/btn_play");
  until([&] { return main->_player->balloonCount() > 0; }, 5);
  ASSERT_GT(main->_player->balloonCount(), 0);
  // Taken while the balloon is still held. A Ref turns false once its object is destroyed, which a
  // plain pointer could not show.
  Ref<SceneObject> held(main->_player->_balloons[0]->gameObject());
  main->_player->die();
  until([&] { return main->_mode == BalloonRaceMain::MODE_FAILED_SCREEN; }, 5);
  tap("Canvas/failed/card/btn_restart");
  EXPECT_FALSE(held);
}

// The time scale is global and survives a scene change, so leaving with the panel open has to
// reset it or the next scene would be frozen.
TEST_F(BalloonRaceMainTest, LeavingTheSceneMidPauseGivesTheNextSceneNormalTime) {
  load();
  tap("Canvas/normal/btn_play");
  tap("Canvas/set_buttons/btn_set");
  ASSERT_EQ(Time::timeScale(), 0.0f);
  ASSERT_TRUE(Engine::instance().loadScene("template"));
  EXPECT_EQ(Time::timeScale(), 1.0f);
}

}  // namespace
