// The bonus stage's cage: it is counted once the last enemies have landed,
// and a level whose every enemy ends in it pays its coins three times more.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BalloonGunTestKit.h"
#include "balloongun/CageSensor.h"
#include "balloongun/Killer.h"
#include "platform/physics/Rigidbody.h"

namespace {

class BalloonGunBonusTest : public BalloonGunFixture {
 protected:
  template <class F>
  static bool playUntil(F done, float maxSeconds) {
    for (int i = 0; i < static_cast<int>(maxSeconds * 60); ++i) {
      frames(1);
      if (done()) return true;
    }
    return false;
  }
};

TEST_F(BalloonGunBonusTest, ADemoWinWithEveryEnemyCaughtPaysTheBonus) {
  DemoMode::setEnabled(true);
  BalloonGun* gun = loadScene();
  ASSERT_TRUE(gun);
  ASSERT_TRUE(playUntil([&] { return gun->_mode == BalloonGun::MODE_SUCCESS; }, 120))
      << "mode " << gun->_mode << " stage " << gun->_currStageIndex;
  int total = static_cast<int>(gun->killers().size());
  EXPECT_EQ(total, 6);
  EXPECT_EQ(gun->getCatchedEnemyCount(), total) << "every enemy of the level ends in the cage";
  EXPECT_GT(gun->_coinsCount, 0);
  EXPECT_EQ(GlobalData::intByKey("coins", 0), 4 * gun->_coinsCount) << "earned once, and three times more";
  EXPECT_EQ(textOf(gun->gameObject(), "seal_text"), "WELL DONE!\nCOINS:" + std::to_string(gun->_coinsCount) + "x3");
}

// The bonus stage of a level in play, with `total` made-up enemies of which
// the first `caught` are in the cage and the rest drop freely from past the
// end point (nothing below them).
class BalloonGunSettleTest : public BalloonGunBonusTest {
 protected:
  void SetUp() override {
    BalloonGunBonusTest::SetUp();
    gun = loadScene();
    ASSERT_TRUE(gun);
    gun->onBtnClicked(gun->gameObject()->findChild("main/bottom/btn_play"));
    frames(3);
    gun->_currStageIndex = static_cast<int32_t>(gun->_stages.size()) - 1;
  }
  void enemies(int total, int caught) {
    std::vector<Ref<Killer>> list;
    glm::vec3 past = gun->_endPoint->transform().position() + glm::vec3(0, 30, 20);
    for (int i = 0; i < total; ++i) {
      SceneObject* o = SceneObject::create("fake_enemy", gun->_world.get());
      Killer* k = o->addComponent<Killer>();
      k->isCatched = i < caught;
      SceneObject* head = SceneObject::create("head", o);
      head->transform().setPosition(past + glm::vec3(2.0f * i, 0, 0));
      head->addComponent<Rigidbody>();
      k->head = Ref<SceneObject>(head);
      list.emplace_back(k);
      if (i >= caught) droppers.emplace_back(k);
    }
    gun->_killers = list;
    gun->_coinsCount = 2;
    gun->_mode = BalloonGun::MODE_STAGE_CLEAR;
  }
  BalloonGun* gun = nullptr;
  std::vector<Ref<Killer>> droppers;
};

TEST_F(BalloonGunSettleTest, TheCageIsCountedOnceTheFallingEnemiesHaveLanded) {
  enemies(4, 3);
  frames(60);
  EXPECT_EQ(gun->_mode, BalloonGun::MODE_STAGE_CLEAR) << "not counted while one is still dropping";
  droppers[0]->isCatched = true;  // it lands in the cage
  frames(2);
  EXPECT_EQ(gun->_mode, BalloonGun::MODE_SUCCESS);
  EXPECT_EQ(textOf(gun->gameObject(), "seal_text"), "WELL DONE!\nCOINS:2x3") << "the full cage pays";
}

TEST_F(BalloonGunSettleTest, AnEnemyThatNeverLandsDelaysTheCountOnlyBriefly) {
  enemies(4, 3);
  int waited = 0;
  for (; waited < 600 && gun->_mode == BalloonGun::MODE_STAGE_CLEAR; ++waited) frames(1);
  EXPECT_NEAR(waited / 60.0f, BalloonGun::SETTLE_MAX, 0.1f);
  frames(1);
  EXPECT_EQ(gun->_mode, BalloonGun::MODE_SUCCESS);
  EXPECT_EQ(textOf(gun->gameObject(), "seal_text"), "WELL DONE!");
}

TEST_F(BalloonGunSettleTest, WithNothingFallingTheCountComesAtOnce) {
  enemies(3, 3);
  frames(2);
  EXPECT_EQ(gun->_mode, BalloonGun::MODE_SUCCESS) << "every enemy is in the cage already";
}

}  // namespace
