// Building a Balloon Gun level: stage names from the pair table and the
// island rotation, stage placement, enemy placeholders, stage set-up and
// clearing the balloons.
#include <gtest/gtest.h>

#include <set>

#include "BalloonGunTestKit.h"
#include "balloongun/BallBullet.h"
#include "shared/Balloon.h"
#include "balloongun/Bow.h"
#include "balloongun/CageSensor.h"
#include "balloongun/Killer.h"
#include "balloongun/Me.h"
#include "core/Actions.h"
#include "platform/kits/ActiveRagdoll.h"

namespace {

// Checks how a level is assembled from stage templates, set up and cleared, mostly by calling the
// controller's own build steps rather than by playing. Loading the scene already builds stages, so
// each test starts with a set in place; buildLevel swaps it for the set of a chosen level, after
// which stage_names and _stages are read as parallel lists. Expected names are worked out afresh
// from a table held in the test. Frames run only where something needs time: objects marked for
// destruction, the figure's move to its stage, or balloons that pop later.
class BalloonGunLevelTest : public BalloonGunFixture {
 protected:
  void SetUp() override {
    BalloonGunFixture::SetUp();
    gun = loadScene();
    ASSERT_TRUE(gun);
  }
  // Writes the level index straight into the controller, so the stored level plays no part.
  // _skipRandomStageCount is zeroed first because a count left above zero makes createStages keep
  // the previous names.
  void buildLevel(int level) {
    gun->_levelIndex = level;
    gun->_skipRandomStageCount = 0;
    gun->createStages();
  }
  SceneObject* stageParent() const { return gun->_world->findChild("stages"); }
  BalloonGun* gun = nullptr;
};

TEST_F(BalloonGunLevelTest, StageNamesFollowThePairTableAndTheIslandRotation) {
  const int pairs[11][2] = {{0, 3}, {0, 1}, {0, 2}, {0, 4}, {0, 7}, {1, 4}, {5, 3}, {1, 8}, {1, 9}, {3, 6}, {6, 8}};
  // 35 levels cover the 11-row table three times (0 to 10, 11 to 21, 22 to 32) and start a fourth,
  // so each number of extra stages is met, as well as the wrap from the last row to the first.
  for (int level = 0; level < 35; ++level) {
    buildLevel(level);
    const int* p = pairs[level % 11];
    std::vector<std::string> want = {"stage_" + std::to_string(p[0]), "stage_" + std::to_string(p[1])};
    // From the table's second time round, one more ordinary stage a time
    // round (at most two): the second stages of the levels that follow.
    const int extra = level < 11 ? 0 : level < 22 ? 1 : 2;
    // Level 23 is row 1 with two extras: stage_0 and stage_1, then the second entries of rows 2
    // and 3, stage_2 and stage_4. The modulo is taken after adding k, so level 32 on row 10
    // continues with rows 0 and 1.
    for (int k = 1; k <= extra; ++k) want.push_back("stage_" + std::to_string(pairs[(level + k) % 11][1]));
    want.push_back("stage_boss_" + std::to_string(GlobalData::getIslandIdByLevel(5, level)));
    want.push_back("stage_bonus");
    EXPECT_EQ(gun->stage_names, want) << "level " << level;
    // This one must stop the test, because the loop below indexes _stages by the size of the
    // expected list.
    ASSERT_EQ(gun->_stages.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(gun->_stages[i]->name, want[i]) << "level " << level;
  }
  buildLevel(1000);
  // Six is the table's pair, two extras, the boss and the bonus stage.
  EXPECT_EQ(gun->stage_names.size(), 6u) << "never more than two extra stages";
  // Levels 0 … 4 visit every island once.
  std::set<std::string> bosses;
  for (int level = 0; level < 5; ++level) {
    buildLevel(level);
    // The boss name sits at index 2 only because levels below 11 have no extra stages between the
    // pair and the boss.
    bosses.insert(gun->stage_names[2]);
  }
  EXPECT_EQ(bosses.size(), 5u);
}

TEST_F(BalloonGunLevelTest, StagesStepUpAndForwardAndTheBonusStaysLevelWithTheBoss) {
  buildLevel(6);
  EXPECT_EQ(gun->stage_names[0], "stage_5");
  EXPECT_EQ(gun->stage_names[1], "stage_3");
  // Each stage lies 3 higher and 10 further than the one before, starting at height 3. The last
  // one moves forward only and keeps the boss stage's height of 9.
  const glm::vec3 at[] = {{0, 3, 0}, {0, 6, 10}, {0, 9, 20}, {0, 9, 30}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(gun->_stages[i]->transform().localPosition(), at[i]) << i;
    EXPECT_EQ(gun->_stages[i]->parent(), stageParent());
  }
  EXPECT_EQ(gun->_currStageIndex, 0);
  EXPECT_EQ(gun->cage->gameObject()->parent(), gun->_stages.back().get());
  EXPECT_EQ(gun->_endPoint->name, "end_point");
}

TEST_F(BalloonGunLevelTest, RebuildingDropsTheOldStagesAtOnceFromTheStageParent) {
  // The references are copied because the rebuild replaces the contents of _stages. A Ref reads as
  // empty once its object is destroyed, which the last loop relies on.
  std::vector<Ref<SceneObject>> old(gun->_stages.begin(), gun->_stages.end());
  buildLevel(1);
  EXPECT_EQ(stageParent()->childCount(), 4) << "only the new stages are under the parent";
  for (auto& o : old)
    if (o) {
      EXPECT_EQ(o->parent(), nullptr) << "detached, going at the end of the frame";
    }
  frames(1);
  for (auto& o : old) EXPECT_FALSE(o);
}

TEST_F(BalloonGunLevelTest, KeepingTheNamesRebuildsTheSameStagesOnce) {
  buildLevel(3);
  auto names = gun->stage_names;
  // Level 7 by itself would give stage_1 and stage_8, while level 3 gave stage_0 and stage_4, so
  // equal names can only come from the kept list.
  gun->_levelIndex = 7;  // the names are kept whatever the level
  gun->_skipRandomStageCount = 1;
  // createStages is called directly here, since buildLevel would zero the counter under test.
  gun->createStages();
  EXPECT_EQ(gun->stage_names, names);
  EXPECT_EQ(gun->_skipRandomStageCount, 0);
  gun->createStages();
  EXPECT_NE(gun->stage_names, names) << "the counter is used up";
}

TEST_F(BalloonGunLevelTest, BuildingStagesSeedsTheSharedGeneratorWithTheLevel) {
  buildLevel(4);
  Random::State after = Random::state();
  // Seeding again with 4 gives the state expected right after the seed. The two states match only
  // if the build seeds with the level index and takes no number afterwards.
  Random::initState(4);
  EXPECT_EQ(after, Random::state()) << "nothing drawn while building";
}

TEST_F(BalloonGunLevelTest, PlaceholdersNamedEnemy1AreReplacedAndOthersKept) {
  SceneObject* stage = SceneObject::create("test_stage", stageParent());
  // The stage is moved away from the origin so that a mix-up of local and world positions would
  // show.
  stage->transform().setPosition({5, 2, 40});
  auto child = [&](const std::string& name, glm::vec3 pos, float yaw, bool active) {
    SceneObject* o = SceneObject::create(name, stage);
    o->transform().setLocalPosition(pos);
    o->transform().setLocalEulerAngles({0, yaw, 0});
    o->addComponent<Killer>();
    o->setActive(active);
    return o;
  };
  child("enemy_1", {1, 0, 1}, 180, true);
  child("enemy_1_left_flank", {-2, 0, 2}, 150, true);
  child("enemy_1_asleep", {0, 0, 3}, 170, false);
  Ref<SceneObject> kept(child("enemy_2_boss", {0, 0, 4}, 180, true));
  // This name and the next pin down the match: it is case-sensitive and applies to the start of
  // the name, not to any part of it.
  Ref<SceneObject> other(child("Enemy_1", {3, 0, 0}, 0, true));
  Ref<SceneObject> other2(child("my_enemy_1", {3, 0, 1}, 0, true));
  gun->replaceEnemy(stage);

  int fresh = 0, freshInactive = 0;
  for (SceneObject* c : stage->children()) {
    if (c->name != "enemy_1") continue;
    EXPECT_TRUE(c->getComponentInChildren<ActiveRagdoll>(true)) << "a fresh enemy from prefabs/balloongun/enemy_1";
    ++fresh;
    if (!c->activeSelf()) ++freshInactive;
  }
  EXPECT_EQ(fresh, 3);
  EXPECT_EQ(freshInactive, 1) << "an inactive placeholder gives an inactive enemy";
  EXPECT_TRUE(kept && other && other2) << "enemy_2 and other names stay";
  // Three fresh enemies and three kept objects. No frame has run yet, so the replaced placeholders
  // must have left the stage at once.
  EXPECT_EQ(stage->childCount(), 6);
  // Each fresh enemy stands where its placeholder stood, facing the same way.
  bool found = false;
  // The left flank placeholder is looked up by world position: the stage at (5, 2, 40) plus its
  // local (-2, 0, 2) gives (3, 2, 42).
  for (SceneObject* c : stage->children())
    if (c->name == "enemy_1" && glm::distance(c->transform().position(), glm::vec3(3, 2, 42)) < 1e-4f) {
      found = true;
      EXPECT_NEAR(c->transform().eulerAngles().y, 150.0f, 0.01f);
    }
  EXPECT_TRUE(found);
}

TEST_F(BalloonGunLevelTest, AStageCollectsItsActiveEnemiesAndAimsThemAtTheFigure) {
  SceneObject* first = gun->_stages.front().get();
  // An inactive enemy is not collected.
  SceneObject* sleeper = SceneObject::instantiate(BalloonGun::ENEMY_TEMPLATE, first);
  sleeper->setActive(false);
  gun->_currStageIndex = 0;
  gun->initStage();
  ASSERT_TRUE(gun->_killers);
  EXPECT_EQ(gun->_killers->size(), 2u);
  SceneObject* point = first->findChild("me_point");
  for (Killer* k : gun->killers()) {
    EXPECT_TRUE(k->gameObject()->isChildOf(first));
    EXPECT_EQ(k->moveTarget.get(), point);
    EXPECT_EQ(k->_mode, Killer::MODE_IDLE) << "they wait for the figure";
  }
  seconds(1.3f);
  EXPECT_EQ(gun->me->transform().position(), point->transform().position());
  for (Killer* k : gun->killers()) EXPECT_EQ(k->_mode, Killer::MODE_WALK);
  EXPECT_EQ(gun->me->bow->_arrowMode, 0);
}

TEST_F(BalloonGunLevelTest, TheBonusStageTakesEveryActiveEnemyAndSwitchesToArrows) {
  // Index 3 is the bonus stage, as the level loaded here has two ordinary stages, a boss and no
  // extras.
  gun->_currStageIndex = 3;
  gun->initStage();
  int all = 0;
  for (Killer* k : gun->_world->getComponentsInChildren<Killer>()) all += k->enabled();
  EXPECT_EQ(static_cast<int>(gun->_killers->size()), all);
  EXPECT_EQ(all, 6) << "two on each ordinary stage, the boss and its minion";
  Actions* lid = gun->_stages.back()->findChild("global_collider")->getComponent<Actions>();
  EXPECT_FALSE(lid->isRunning());
  seconds(1.3f);
  EXPECT_EQ(gun->me->bow->_arrowMode, 1);
  EXPECT_FALSE(gun->me->bow->arrow->findChild("ball")->activeSelf());
  EXPECT_TRUE(lid->isRunning()) << "the gate starts sliding when the figure arrives";
}

TEST_F(BalloonGunLevelTest, AWonLevelPopsBalloonsBehindAtOnceAndAheadOneByOne) {
  glm::vec3 me = gun->me->transform().position();
  auto bulletAt = [&](const glm::vec3& p) {
    SceneObject* o = SceneObject::instantiate(Bow::BULLET_TEMPLATE, p, glm::quat(1, 0, 0, 0));
    BallBullet* b = o->getComponent<BallBullet>();
    b->inflectBalloon();
    return b;
  };
  Ref<BallBullet> behind(bulletAt(me + glm::vec3(0, 1, -0.5f)));
  Ref<BallBullet> level(bulletAt(me + glm::vec3(2, 1, 0)));
  Ref<BallBullet> ahead(bulletAt(me + glm::vec3(0, 1, 6)));
  // The balloon is watched separately from its bullet, because the bullet's going does not by
  // itself show that the balloon went too.
  Ref<Balloon> aheadBalloon(ahead->getBalloon());
  frames(1);
  Audio::clearLog();
  gun->explodeAllBalloons(false);
  frames(1);
  EXPECT_FALSE(behind);
  EXPECT_FALSE(level) << "not farther than the figure: at once";
  EXPECT_TRUE(ahead);
  EXPECT_EQ(sounds("audio/balloon_explode"), 0) << "the ones behind pop silently";
  seconds(1.05f);
  EXPECT_FALSE(ahead);
  EXPECT_FALSE(aheadBalloon);
  EXPECT_EQ(sounds("audio/balloon_explode"), 1);
}

TEST_F(BalloonGunLevelTest, ALevelSetUpClearsEveryBalloonSilently) {
  SceneObject* o = SceneObject::instantiate(Bow::BULLET_TEMPLATE, glm::vec3(0, 5, 10), glm::quat(1, 0, 0, 0));
  Ref<BallBullet> b(o->getComponent<BallBullet>());
  b->inflectBalloon();
  Ref<Balloon> balloon(b->getBalloon());
  frames(1);
  Audio::clearLog();
  gun->initLevel();
  // A single frame has to be enough here, unlike after a win, where a balloon ahead of the figure
  // waits its turn.
  frames(1);
  EXPECT_FALSE(b);
  EXPECT_FALSE(balloon);
  EXPECT_EQ(sounds("audio/balloon_explode"), 0);
  EXPECT_EQ(gun->_coinsCount, 0);
  EXPECT_EQ(gun->_gameResult, BalloonGun::RESULT_NONE);
}

TEST_F(BalloonGunLevelTest, EveryStageTemplateHoldsWhatTheLevelNeeds) {
  std::vector<std::string> names = {"stage_bonus"};
  for (int i = 0; i < 10; ++i) names.push_back("stage_" + std::to_string(i));
  for (int i = 0; i < 5; ++i) names.push_back("stage_boss_" + std::to_string(i));
  for (const std::string& n : names) {
    SceneObject* s = SceneObject::instantiate(BalloonGun::STAGE_PATH + n, stageParent());
    ASSERT_TRUE(s) << n;
    EXPECT_TRUE(s->findChild("me_point")) << n;
    int enemies = 0;
    for (SceneObject* c : s->children())
      if (c->name.rfind("enemy_1", 0) == 0 || c->name.rfind("enemy_2", 0) == 0) {
        ++enemies;
        EXPECT_TRUE(c->getComponent<Killer>()) << n << "/" << c->name;
      }
    if (n == "stage_bonus") {
      for (const char* p : {"cage", "ui/title", "ui/progress", "end_point", "me_point_end", "confetti", "global_collider"})
        EXPECT_TRUE(s->findChild(p)) << n << "/" << p;
      EXPECT_FALSE(s->findChild("confetti")->activeSelf());
      EXPECT_TRUE(s->findChild("global_collider")->getComponent<Actions>());
    } else {
      EXPECT_GE(enemies, 2) << n;
    }
    if (n.rfind("stage_boss_", 0) == 0) {
      EXPECT_TRUE(s->findChild("enemy_2")) << n << " has its boss";
    }
    // Removed at once, so that the sixteen templates do not pile up under the stage parent while
    // the loop runs.
    SceneObject::destroyImmediate(s);
  }
}

}  // namespace
