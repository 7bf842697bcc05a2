// The Balloon Gun controller on its real scene: start screen, upgrades,
// aiming and shooting, settings, failure and success.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "BalloonGunTestKit.h"
#include "balloongun/BallBullet.h"
#include "shared/Balloon.h"
#include "balloongun/Bow.h"
#include "balloongun/CageSensor.h"
#include "balloongun/Killer.h"
#include "balloongun/Me.h"
#include "camera/FollowCamera.h"
#include "core/Actions.h"
#include "core/LangTestKit.h"
#include "core/Utils.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Layers.h"
#include "platform/base/Log.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Rect.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/UI.h"
#include "platform/prefs/Prefs.h"
#include "platform/prefs/StoreFault.h"
#include "platform/prefs/TempDir.h"

namespace {

// Takes the controller through whole tries on its real scene: start screen, upgrades, aiming,
// loss, win and the move to the next level. Tests drive it either with clicks and queued pointer
// input, or by writing _mode, _currStageIndex and the enemies' flags to jump straight to a state.
// Both ways, the controller generally acts on the change in the next frame, so frames must run
// before the outcome is read. startPlaying is the common way into play, and it also serves for a
// retry. The gun and canvas pointers belong to the loaded scene, so a test that loads it again has
// to fetch them anew.
class BalloonGunTest : public BalloonGunFixture {
 protected:
  void SetUp() override {
    BalloonGunFixture::SetUp();
    gun = loadScene();
    ASSERT_TRUE(gun);
    canvas = gun->gameObject();
  }

  SceneObject* button(const std::string& path) { return canvas->findChild(path); }
  // Calls the button handler directly, without pointer input or a UI raycast, so it works whatever
  // lies over the button. The assertion leaves only this helper: a wrong path fails the test, but
  // the caller carries on.
  void click(const std::string& path) {
    SceneObject* b = button(path);
    ASSERT_TRUE(b) << path;
    gun->onBtnClicked(b);
  }
  // "Play", then until the figure stands on the first stage and enemies walk.
  void startPlaying() {
    click("main/bottom/btn_play");
    // Both conditions are needed, because the mode can turn to playing while the figure is still
    // on its way, and the enemies start walking only once it has arrived. The limit of 300 frames
    // is five seconds.
    for (int i = 0; i < 300 && !(gun->_mode == BalloonGun::MODE_PLAYING && !figureMoving()); ++i) frames(1);
    ASSERT_EQ(gun->_mode, BalloonGun::MODE_PLAYING);
  }
  // Every enemy of the last stage caught: the level is won.
  void winTheLastStage() {
    // The jump skips the set-up of the last stage, so the enemies marked below are those collected
    // for the stage that was in play. The win itself is handled by the next frame, which has to be
    // run by the caller.
    gun->_currStageIndex = static_cast<int32_t>(gun->_stages.size()) - 1;
    for (Killer* k : gun->killers()) k->isCatched = true;
    gun->_mode = BalloonGun::MODE_WON;
  }
  bool figureMoving() const {
    // The figure counts as moving while an Actions component on its own object is running; those
    // on its children are not looked at.
    for (Actions* a : gun->me->gameObject()->getComponents<Actions>())
      if (a->isRunning()) return true;
    return false;
  }
  Bow* bow() const { return gun->me->bow.get(); }
  std::vector<BallBullet*> bullets() const {
    std::vector<BallBullet*> out;
    // Searches from the scene roots rather than from the bow, so that bullets already shot are
    // found too.
    for (SceneObject* r : Engine::instance().roots())
      for (BallBullet* b : r->getComponentsInChildren<BallBullet>()) out.push_back(b);
    return out;
  }
  // A point on the first stage's grass ahead of the figure, and where it is on screen.
  glm::vec3 groundAhead(float x = 1.5f) const {
    return gun->me->transform().position() + glm::vec3(x, 0.0f, 2.0f);
  }
  std::vector<std::string> stageObjectNames() const {
    std::vector<std::string> out;
    for (auto& s : gun->_stages) out.push_back(s ? s->name : "<gone>");
    return out;
  }

  BalloonGun* gun = nullptr;
  SceneObject* canvas = nullptr;
};

TEST_F(BalloonGunTest, CreationShowsTheStartScreenOfLevelOneWithItsStagesBuilt) {
  EXPECT_FALSE(GlobalData::hasKey("current_level")) << "a scene start writes no level";
  EXPECT_EQ(gun->_mode, BalloonGun::MODE_START);
  EXPECT_TRUE(button("main")->activeSelf());
  EXPECT_EQ(textOf(canvas, "main/bottom/btn_play/title"), "Play");
  // The label counts from one while the stored index counts from zero.
  EXPECT_EQ(textOf(canvas, "main/top/label_level"), "Level 1");
  EXPECT_EQ(textOf(canvas, "main/bottom/btn_upgrade_speed/level"), "Lv.1");
  EXPECT_EQ(textOf(canvas, "main/bottom/btn_upgrade_size/coins"), "100");
  EXPECT_FALSE(button("hold_tip")->activeSelf());
  const std::vector<std::string> names = {"stage_0", "stage_3",
                                          "stage_boss_" + std::to_string(GlobalData::getIslandIdByLevel(5, 0)),
                                          "stage_bonus"};
  EXPECT_EQ(gun->stage_names, names);
  ASSERT_EQ(gun->_stages.size(), 4u);
  const glm::vec3 at[] = {{0, 3, 0}, {0, 6, 10}, {0, 9, 20}, {0, 9, 30}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(gun->_stages[i]->transform().position(), at[i]) << i;
  EXPECT_EQ(gun->_skipCreateStageCount, 1) << "the first Play reuses these stages";
  EXPECT_TRUE(gun->cage && gun->label && gun->_progress && gun->_endPoint && gun->_endMePoint);
  // Settings: the pop-out buttons hidden, the gear showing "set".
  EXPECT_FALSE(button("set_buttons/btn_sound")->activeSelf());
  EXPECT_FALSE(button("set_buttons/btn_restart")->activeSelf());
  EXPECT_TRUE(button("set_buttons/btn_set/set")->activeSelf());
  EXPECT_FALSE(button("set_buttons/btn_set/pause")->activeSelf());
  EXPECT_TRUE(button("set_buttons/btn_sound/yes")->activeSelf());
}

TEST_F(BalloonGunTest, ASceneStartResumesTheStoredLevel) {
  GlobalData::setInt("current_level", 5);
  // SetUp loaded the scene before the level was stored, so it has to be loaded again for the value
  // to be read.
  gun = loadScene();
  ASSERT_TRUE(gun);
  canvas = gun->gameObject();
  EXPECT_EQ(GlobalData::intByKey("current_level", -1), 5) << "kept, not reset";
  EXPECT_EQ(gun->_levelIndex, 5);
  EXPECT_EQ(textOf(canvas, "main/top/label_level"), "Level 6");
  EXPECT_EQ(gun->stage_names[0], "stage_1") << "level 5's stage pair";
  EXPECT_EQ(gun->stage_names[1], "stage_4");
  startPlaying();
  EXPECT_EQ(gun->_levelIndex, 5);
}

// What shows only in play fits too (every scene's canvas as loaded is
// LabelsFitTest's): the hint and the settings buttons, and the world-space
// score board of a stage.
TEST_F(BalloonGunTest, EveryLabelOfPlayFits) {
  for (const LabelRun& run : labelRuns({glm::ivec2(450, 975), glm::ivec2(1280, 720)})) {
    SCOPED_TRACE(describe(run));
    // Language and screen size are set before the load, so the scene is built and laid out under
    // them.
    Lang::setLanguage(run.lang);
    Screen::setSize(run.screen.x, run.screen.y);
    ASSERT_TRUE(Engine::instance().loadScene("balloongun"));
    frames(2);
    gun = controller();
    // The hint is forced on because this test stays on the start screen, where it is hidden.
    gun->_showHoldTip = true;
    gun->updateUI();
    gun->showSetButtons(true, false);
    int texts = expectLabelsFit(gun->gameObject(), run.screen);
    texts += expectLabelsFit(gun->_stages.back()->findChild("ui"), run.screen, "stage board", false, true);
    // Guards against a check that passes because it found hardly any labels to measure.
    EXPECT_GT(texts, 8);
  }
}

TEST_F(BalloonGunTest, FirstPlayReusesTheStagesBuiltAtCreation) {
  SceneObject* first = gun->_stages.front().get();
  startPlaying();
  // The same object, not just the same name, shows that nothing was rebuilt.
  EXPECT_EQ(gun->_stages.front().get(), first);
  EXPECT_EQ(gun->_currStageIndex, 0);
  EXPECT_TRUE(button("hold_tip")->activeSelf()) << "the hint shows until the first press";
  EXPECT_TRUE(button("set_buttons/btn_set/pause")->activeSelf());
  EXPECT_FALSE(button("main")->activeSelf());
  ASSERT_TRUE(gun->_killers);
  EXPECT_EQ(gun->_killers->size(), 2u);
  for (Killer* k : gun->killers()) EXPECT_EQ(k->_mode, Killer::MODE_WALK);
}

// Steep enough that the coins of a first time round the stages (about 80 a
// level) buy a few levels, not all of them.
TEST_F(BalloonGunTest, UpgradePricesGrowAHundredALevelUpTo1500) {
  const struct {
    int level, price;
  } cases[] = {{0, 100}, {1, 200}, {5, 600}, {13, 1400}, {14, 1500}, {15, 1500}, {1000, 1500}, {-3, 100}};
  // The price is 100 times the level plus one, kept between 100 and 1500: level 13 costs 1400,
  // level 14 reaches 1500, level 15 would come to 1600 and is held at 1500, and -3 is priced like
  // level 0.
  for (auto& c : cases) {
    GlobalData::setInt("speed_level", c.level);
    GlobalData::setInt("size_level", c.level);
    EXPECT_EQ(gun->getUpgradeCoins(BalloonGun::UPGRADE_SPEED), c.price) << c.level;
    EXPECT_EQ(gun->getUpgradeCoins(BalloonGun::UPGRADE_SIZE), c.price) << c.level;
  }
  // An unknown upgrade kind costs 0 on either side of the valid range.
  EXPECT_EQ(gun->getUpgradeCoins(2), 0);
  EXPECT_EQ(gun->getUpgradeCoins(-1), 0);
}

TEST_F(BalloonGunTest, AnUpgradeTheBalanceCannotPayIsRefusedAndShowsSo) {
  // One coin short of the first price of 100, to test the boundary from below; 100 exactly follows
  // further down.
  GlobalData::setInt("coins", 99);
  gun->updateUI();
  auto priceColor = [&](const char* btn) {
    return button(std::string("main/bottom/") + btn + "/coins")->getComponent<Text>()->color;
  };
  const Color white(1.0f);
  EXPECT_NE(priceColor("btn_upgrade_speed"), white) << "a price out of reach is greyed";
  SceneObject* speed = button("main/bottom/btn_upgrade_speed");
  click("main/bottom/btn_upgrade_speed");
  EXPECT_EQ(GlobalData::intByKey("coins", -1), 99);
  EXPECT_FALSE(GlobalData::hasKey("speed_level"));
  EXPECT_EQ(textOf(canvas, "main/bottom/btn_upgrade_speed/level"), "Lv.1");
  EXPECT_EQ(sounds(BalloonGun::REFUSED_SOUND), 1);
  EXPECT_EQ(sounds("audio/click"), 0) << "refused, not clicked";
  // It shakes and comes back upright.
  frames(4);
  // Four frames in, the shake is still under way, so the tilt about z can be seen.
  EXPECT_GT(std::abs(speed->transform().localEulerAngles().z), 1.0f);
  seconds(0.5f);
  // The dot product with the identity rotation is 1 when the button is upright. The absolute value
  // is needed because a quaternion and its negative describe the same rotation.
  EXPECT_NEAR(std::abs(glm::dot(speed->transform().localRotation(), glm::quat(1, 0, 0, 0))), 1.0f, 1e-5f);
  // Drops the refusal recorded above, so that the counts below cover only the paid clicks.
  Audio::clearLog();

  GlobalData::setInt("coins", 100);
  gun->updateUI();
  EXPECT_EQ(priceColor("btn_upgrade_speed"), white) << "just enough";
  click("main/bottom/btn_upgrade_speed");
  EXPECT_EQ(GlobalData::intByKey("coins", -1), 0);
  EXPECT_EQ(GlobalData::intByKey("speed_level", -1), 1);
  EXPECT_EQ(sounds(BalloonGun::REFUSED_SOUND), 0);
  EXPECT_EQ(textOf(canvas, "main/bottom/btn_upgrade_speed/level"), "Lv.2");
  EXPECT_EQ(textOf(canvas, "main/bottom/btn_upgrade_speed/coins"), "200");
  EXPECT_EQ(textOf(canvas, "coins/title"), "0");

  // The two size upgrades cost 100 and then 200, which leaves 40. Size has its own level, so the
  // speed upgrade bought above does not raise its price.
  GlobalData::setInt("coins", 340);
  click("main/bottom/btn_upgrade_size");
  click("main/bottom/btn_upgrade_size");
  EXPECT_EQ(GlobalData::intByKey("coins", -1), 40);
  EXPECT_EQ(GlobalData::intByKey("size_level", -1), 2);
  EXPECT_EQ(textOf(canvas, "main/bottom/btn_upgrade_size/level"), "Lv.3");
  EXPECT_EQ(sounds("audio/click"), 3) << "every paid upgrade clicks";
  // The next prices are 200 for speed and 300 for size.
  EXPECT_NE(priceColor("btn_upgrade_size"), white) << "40 coins pay for neither";
}

// A kill or a full disk between taking the coins and raising the upgrade
// must not take the coins for nothing.
TEST_F(BalloonGunTest, AnUpgradeWhoseRaiseCannotBeStoredCostsNothing) {
  TempDir dir;
  // The preferences are put in a real file, because the write failure below is set up on that
  // file.
  ASSERT_TRUE(Prefs::open(dir.file("prefs.db")));
  GlobalData::setInt("coins", 100);
  // Only the write of the upgrade level is made to fail. Taking the coins could still succeed, so
  // a balance of 100 afterwards shows that the two changes stand or fall together. The stored key
  // carries the game's prefix, which GlobalData calls leave out.
  ASSERT_TRUE(failWritesOf(dir.file("prefs.db"), "balloongun.speed_level"));
  {
    // Keeps the log messages of the expected failure out of the test output, for this click only.
    LogCapture quiet;
    click("main/bottom/btn_upgrade_speed");
  }
  EXPECT_EQ(GlobalData::intByKey("coins", -1), 100);
  EXPECT_FALSE(GlobalData::hasKey("speed_level"));
  EXPECT_EQ(textOf(canvas, "main/bottom/btn_upgrade_speed/level"), "Lv.1");
  // Closed while the temporary directory still exists, since dir goes out of scope right after
  // this.
  Prefs::close();
}

TEST_F(BalloonGunTest, HoldingAimsAndInflatesAndReleasingShootsAtTheReleasePoint) {
  startPlaying();
  glm::vec3 target = groundAhead();
  glm::vec2 p = screenOf(target);
  // Queued input takes effect in the next frame, so each press or release here is followed by at
  // least one.
  Input::queueDown(p);
  frames(1);
  EXPECT_TRUE(gun->_touchdown);
  EXPECT_FALSE(button("hold_tip")->activeSelf());
  ASSERT_TRUE(bow()->_bullet);
  // A plain pointer is kept because the bow lets go of its _bullet on release, while the checks
  // below still need the bullet in flight.
  BallBullet* held = bow()->_bullet.get();
  ASSERT_TRUE(held->getBalloon());
  glm::quat figure = gun->me->transform().rotation();
  frames(30);  // half a second: the balloon grows, the figure holds still
  EXPECT_NEAR(held->_currSize, 1.5f, 0.03f);
  EXPECT_EQ(gun->me->transform().rotation(), figure) << "no turning to the nearest enemy while aiming";
  glm::vec3 toTarget = glm::normalize(target - bow()->transform().position());
  // A dot product of 0.995 allows the bow to be about 5.7 degrees off the target.
  EXPECT_GT(glm::dot(bow()->transform().forward(), toTarget), 0.995f) << "the bow looks at the ray hit point";

  Input::queueUp(p);
  frames(1);
  EXPECT_FALSE(gun->_touchdown);
  EXPECT_FALSE(bow()->_bullet) << "the bullet has left";
  EXPECT_FLOAT_EQ(gun->_waitTime, 0.1f);
  // While held, the bullet is carried by the bow; once it is no longer kinematic, physics moves
  // it.
  EXPECT_FALSE(held->_rigidbody->isKinematic);
  glm::vec3 v = held->_rigidbody->velocity();
  EXPECT_NEAR(glm::length(v), 6.5f, 0.01f);
  EXPECT_EQ(sounds("audio/bow_shoot"), 1);
  // The controller sits out 0.1 s: a press now is not seen.
  Input::queueDown(p);
  // Two frames are about 0.03 s, well inside the 0.1 s wait.
  frames(2);
  EXPECT_FALSE(gun->_touchdown);
}

TEST_F(BalloonGunTest, ReleasingOverAButtonStillShoots) {
  startPlaying();
  glm::vec2 p = screenOf(groundAhead());
  Input::queueDown(p);
  frames(10);
  // A button appears under the pointer; the release lands on it.
  SceneObject* b = SceneObject::create("overlay", canvas);
  // Large enough to lie under the pointer wherever the ground point falls on the screen.
  b->transform().rect().sizeDelta = {2400, 4000};
  b->addComponent<Image>()->color = {1, 1, 1, 0.1f};
  frames(1);
  // Without this the test could pass with nothing under the pointer and prove nothing about
  // releases over the UI.
  ASSERT_TRUE(UI::raycast(p));
  Input::queueUp(p);
  frames(1);
  EXPECT_FALSE(bow()->_bullet);
  EXPECT_EQ(bullets().size(), 1u);
  EXPECT_FALSE(bullets()[0]->_rigidbody->isKinematic);
}

TEST_F(BalloonGunTest, APressOverTheUiDoesNotAim) {
  startPlaying();
  auto p = UI::screenPointOf(button("set_buttons/btn_set"));
  ASSERT_TRUE(p);
  Input::queueDown(*p);
  frames(2);
  // The UI blocks only the start of a hold. A release over a button still has to shoot, or the
  // bullet would stay on the bow.
  EXPECT_FALSE(gun->_touchdown);
  EXPECT_FALSE(bow()->_bullet);
}

TEST_F(BalloonGunTest, TheFrameAStageIsFoundClearShootsAtThePointer) {
  startPlaying();
  glm::vec2 p = screenOf(groundAhead());
  Input::queueDown(p);
  frames(20);
  ASSERT_TRUE(bow()->_bullet);
  // Marks every enemy of the stage as flown away, which the next frame takes as a cleared stage.
  // The pointer stays down, so the shot can only come from the clearing itself.
  for (Killer* k : gun->killers()) k->_flyAway = true;
  frames(1);
  EXPECT_EQ(gun->_mode, BalloonGun::MODE_STAGE_CLEAR);
  EXPECT_FALSE(bow()->_bullet) << "shot without a release";
  EXPECT_FALSE(gun->_touchdown);
  frames(8);
  EXPECT_EQ(gun->_currStageIndex, 1) << "on to the next stage";
}

TEST_F(BalloonGunTest, WithoutAimingTheFigureFacesTheNearestEnemyAndTheBowEasesBack) {
  startPlaying();
  frames(5);
  glm::vec3 me = gun->me->transform().position();
  Killer* nearest = nullptr;
  float best = 1e9f;
  for (Killer* k : gun->killers()) {
    float d = glm::distance(k->head->transform().position(), me);
    // Nearness is measured to the enemy's head, in full 3D.
    if (d < best) best = d, nearest = k;
  }
  ASSERT_TRUE(nearest);
  glm::vec3 h = nearest->head->transform().position();
  // The head's height is replaced by the figure's own, which leaves a level direction. Otherwise
  // an enemy higher or lower would give a tilted one that the figure does not take.
  glm::vec3 want = glm::normalize(glm::vec3(h.x, me.y, h.z) - me);
  EXPECT_GT(glm::dot(gun->me->transform().forward(), want), 0.999f);
  EXPECT_NEAR(gun->me->transform().forward().y, 0.0f, 1e-4f) << "it turns about the vertical only";
  // A bow turned away eases back by a tenth a frame.
  bow()->transform().setLocalRotation(Transform::eulerToQuat({0, 90, 0}));
  frames(60);
  EXPECT_GT(std::abs(glm::dot(bow()->transform().localRotation(), gun->_originalBowRotaion)), 0.999f);
}

TEST_F(BalloonGunTest, RestartIsIgnoredOnTheStartScreenAndRebuildsTheSameStagesInPlay) {
  SceneObject* first = gun->_stages.front().get();
  click("set_buttons/btn_restart");
  frames(2);
  EXPECT_EQ(gun->_mode, BalloonGun::MODE_START);
  EXPECT_EQ(gun->_stages.front().get(), first);

  startPlaying();
  auto names = gun->stage_names;
  // Held as a Ref, which becomes empty when the object is destroyed; a plain pointer could not be
  // checked afterwards.
  Ref<SceneObject> before(gun->_stages.front().get());
  click("set_buttons/btn_restart");
  EXPECT_EQ(gun->_mode, BalloonGun::MODE_LEVEL_START);
  frames(2);
  EXPECT_EQ(gun->stage_names, names);
  EXPECT_FALSE(before) << "the old stages are gone";
  EXPECT_EQ(gun->_mode, BalloonGun::MODE_PLAYING);
  // The restart keeps the names for one build only, so the counter must be back at zero or a later
  // level would get these stages too.
  EXPECT_EQ(gun->_skipRandomStageCount, 0);
}

TEST_F(BalloonGunTest, TheGearPausesOnlyDuringPlay) {
  click("set_buttons/btn_set");
  EXPECT_TRUE(gun->_isSetButtonShown);
  EXPECT_EQ(Time::timeScale(), 1.0f) << "the start screen is not paused";
  // Twelve frames, 0.2 s, give the buttons time to pop out or slide back before their state is
  // read.
  frames(12);
  EXPECT_TRUE(button("set_buttons/btn_sound")->activeSelf());
  EXPECT_TRUE(button("set_buttons/btn_restart")->activeSelf());
  click("set_buttons/btn_set");
  frames(12);
  EXPECT_FALSE(button("set_buttons/btn_sound")->activeSelf());

  ASSERT_TRUE(button("paused") && button("set_buttons/btn_set/resume"));
  EXPECT_FALSE(button("paused")->activeSelf());

  startPlaying();
  EXPECT_TRUE(button("set_buttons/btn_set/pause")->activeSelf());
  // A scale other than 1 is needed here: if resuming simply set 1, a test run at the normal scale
  // would not notice.
  Time::setTimeScale(0.5f);  // whatever scale play runs at
  click("set_buttons/btn_set");
  EXPECT_EQ(Time::timeScale(), 0.0f);
  EXPECT_TRUE(button("paused")->activeSelf()) << "the pause says so";
  EXPECT_FALSE(button("set_buttons/btn_set/pause")->activeSelf());
  EXPECT_TRUE(button("set_buttons/btn_set/resume")->activeSelf());
  const double before = Time::time();
  // The buttons pop out in real time although the game stands still.
  frames(12);
  // Exact equality is meant, because at a scale of zero nothing is added to the game time.
  EXPECT_EQ(Time::time(), before) << "game time stands still";
  EXPECT_TRUE(button("set_buttons/btn_restart")->activeSelf());
  click("set_buttons/btn_set");
  EXPECT_EQ(Time::timeScale(), 0.5f) << "resuming restores the scale the pause found";
  EXPECT_FALSE(button("paused")->activeSelf());
  EXPECT_TRUE(button("set_buttons/btn_set/pause")->activeSelf());
  EXPECT_FALSE(button("set_buttons/btn_set/resume")->activeSelf());
  frames(12);
  EXPECT_FALSE(button("set_buttons/btn_sound")->activeSelf());
  EXPECT_FALSE(button("set_buttons/btn_restart")->activeSelf());
}

TEST_F(BalloonGunTest, TheSwitchesToggleAndShowTheirState) {
  click("set_buttons/btn_sound");
  // With no value stored, the first click writes 1, and 1 is the state that shows the "no" mark.
  // The sense is the reverse of what the key suggests.
  EXPECT_EQ(GlobalData::intByKey("play_sound", -1), 1);
  EXPECT_FALSE(button("set_buttons/btn_sound/yes")->activeSelf());
  EXPECT_TRUE(button("set_buttons/btn_sound/no")->activeSelf());
  click("set_buttons/btn_sound");
  EXPECT_EQ(GlobalData::intByKey("play_sound", -1), 0);
  EXPECT_TRUE(button("set_buttons/btn_sound/yes")->activeSelf());
  // Any value other than 0 and 1 will do; it shows that the switch compares with 1 instead of
  // flipping whatever is stored.
  GlobalData::setInt("phone_vibrate", 7);
  click("set_buttons/btn_shake");
  EXPECT_EQ(GlobalData::intByKey("phone_vibrate", -1), 1) << "anything but 1 becomes 1";
  EXPECT_TRUE(button("set_buttons/btn_shake/no")->activeSelf());
}

TEST_F(BalloonGunTest, AnEnemyReachingTheFigureLosesEveryTry) {
  // Hands the enemy's torso to the figure's trigger callback directly, so a loss does not depend
  // on an enemy walking all the way.
  auto touch = [&] {
    Killer* k = gun->killers().front();
    gun->me->onTriggerEnter(k->gameObject()->findChild("puppet/torso")->getComponent<Collider>());
  };
  startPlaying();
  touch();
  // The touch only sets the failed mode. The next frame turns it into the start screen with the
  // failed result, the stamp and the sound.
  EXPECT_EQ(gun->_mode, BalloonGun::MODE_FAILED);
  frames(1);
  EXPECT_EQ(gun->_mode, BalloonGun::MODE_START);
  EXPECT_EQ(gun->_gameResult, BalloonGun::RESULT_FAILED);
  EXPECT_EQ(textOf(canvas, "main/bottom/btn_play/title"), "Retry");
  EXPECT_EQ(textOf(canvas, "seal_text"), "THEY GOT YOU!") << "the stamp says why";
  EXPECT_EQ(sounds("audio/fail"), 1);
  for (Killer* e : gun->killers()) EXPECT_EQ(e->_mode, Killer::MODE_IDLE);
  // On the result screen a touch ends nothing more.
  touch();
  frames(1);
  EXPECT_EQ(gun->_mode, BalloonGun::MODE_START);
  EXPECT_EQ(sounds("audio/fail"), 1);

  // Retry: the callback is armed again, so the replayed level can be lost too.
  for (int attempt = 0; attempt < 2; ++attempt) {
    startPlaying();
    touch();
    frames(1);
    // The first try was lost above the loop, so attempt 0 is the second one.
    EXPECT_EQ(gun->_mode, BalloonGun::MODE_START) << "try " << attempt + 2;
    EXPECT_EQ(gun->_gameResult, BalloonGun::RESULT_FAILED);
  }
}

TEST_F(BalloonGunTest, NoTouchLosesALevelAlreadyWon) {
  startPlaying();
  winTheLastStage();
  // The first frame takes the won mode into the success sequence; the touch below then arrives
  // while that is running.
  frames(2);
  ASSERT_EQ(gun->_mode, BalloonGun::MODE_SUCCESS);
  Killer* k = gun->killers().front();
  gun->me->onTriggerEnter(k->gameObject()->findChild("puppet/torso")->getComponent<Collider>());
  frames(1);
  EXPECT_EQ(gun->_mode, BalloonGun::MODE_SUCCESS);
  EXPECT_EQ(gun->_gameResult, BalloonGun::RESULT_WON);
}

// However a press ends without a shot, the next try starts with no hold:
// the bow neither inflates nor aims by itself.
struct HoldEnd {
  const char* name;
  // Called in the middle of a hold, with the pointer still down at the given screen point.
  void (*end)(BalloonGun* gun, const glm::vec2& pointer);
  // GoogleTest finds this by its name and prints the case's name with it instead of the struct's
  // raw bytes.
  friend void PrintTo(const HoldEnd& c, std::ostream* os) { *os << c.name; }
};

class BalloonGunHoldTest : public BalloonGunTest, public ::testing::WithParamInterface<HoldEnd> {};

TEST_P(BalloonGunHoldTest, AHoldDoesNotSurviveIntoTheNextTry) {
  startPlaying();
  glm::vec2 p = screenOf(groundAhead());
  Input::queueDown(p);
  frames(20);
  ASSERT_TRUE(gun->_touchdown);
  ASSERT_TRUE(bow()->_bullet);
  // Tells whether the bullet was destroyed, not merely dropped by the bow.
  Ref<BallBullet> held(bow()->_bullet.get());
  GetParam().end(gun, p);
  frames(2);
  EXPECT_FALSE(gun->_touchdown);
  EXPECT_FALSE(held) << "the bullet on the bow is put away";
  // Both failures end on the start screen and need Play pressed, whereas a restart goes back into
  // play by itself.
  if (gun->_mode == BalloonGun::MODE_START) startPlaying();
  for (int i = 0; i < 200 && gun->_mode != BalloonGun::MODE_PLAYING; ++i) frames(1);
  ASSERT_EQ(gun->_mode, BalloonGun::MODE_PLAYING);
  // Half a second of play gives a leftover hold time to inflate a balloon.
  frames(30);
  EXPECT_FALSE(gun->_touchdown);
  EXPECT_FALSE(bow()->_bullet) << "nothing inflates without a press";
}

INSTANTIATE_TEST_SUITE_P(
    Ends, BalloonGunHoldTest,
    ::testing::Values(
        HoldEnd{"failure, released over the result panel",
                [](BalloonGun* g, const glm::vec2& p) {
                  Killer* k = g->killers().front();
                  g->me->onTriggerEnter(k->gameObject()->findChild("puppet/torso")->getComponent<Collider>());
                  // This frame brings up the result panel before the release is queued, so the
                  // release comes when play is already over.
                  Engine::instance().frame(1.0f / 60);
                  Input::queueUp(p);
                }},
        HoldEnd{"failure, still held", [](BalloonGun* g, const glm::vec2&) {
                  Killer* k = g->killers().front();
                  // No release is queued, so the pointer is still down when the next try starts.
                  // Only a new press may start a hold, not the pointer's state.
                  g->me->onTriggerEnter(k->gameObject()->findChild("puppet/torso")->getComponent<Collider>());
                }},
        HoldEnd{"restart from the settings",
                [](BalloonGun* g, const glm::vec2&) {
                  g->onBtnClicked(g->gameObject()->findChild("set_buttons/btn_restart"));
                }}));

TEST_F(BalloonGunTest, RestartDuringTheWinSequenceDropsItsPendingSteps) {
  startPlaying();
  winTheLastStage();
  frames(2);
  ASSERT_EQ(gun->_mode, BalloonGun::MODE_SUCCESS);
  click("set_buttons/btn_restart");
  // Waits like startPlaying but without clicking Play, since the restart has already started the
  // level.
  for (int i = 0; i < 300 && !(gun->_mode == BalloonGun::MODE_PLAYING && !figureMoving()); ++i) frames(1);
  ASSERT_EQ(gun->_mode, BalloonGun::MODE_PLAYING);
  seconds(6);  // past the sequence's own 2 s + 3 s
  EXPECT_EQ(gun->_mode, BalloonGun::MODE_PLAYING) << "the old sequence did not end the new try";
  // The cheer belongs to the step two seconds into the win sequence, so silence shows that the
  // step was dropped.
  EXPECT_EQ(sounds("audio/cheer"), 0);
  EXPECT_FALSE(button("main")->activeSelf());
  EXPECT_FALSE(canvas->findChild("seal_text"));
  // The win was stored: the restart plays level 2 with level 2's stages.
  EXPECT_EQ(gun->_levelIndex, 1);
  const std::vector<std::string> level1 = {"stage_0", "stage_1",
                                           "stage_boss_" + std::to_string(GlobalData::getIslandIdByLevel(5, 1)),
                                           "stage_bonus"};
  EXPECT_EQ(gun->stage_names, level1);
}

TEST_F(BalloonGunTest, AimingLooksThroughTheHeldBalloon) {
  startPlaying();
  glm::vec2 start = screenOf(groundAhead());
  Input::queueDown(start);
  frames(40);  // a big balloon on the bow
  BallBullet* held = bow()->_bullet.get();
  ASSERT_TRUE(held && held->getBalloon());
  SceneObject* ball = held->getBalloon()->gameObject()->findChild("balloon");
  // A pointer on the held balloon with something behind it.
  Camera* cam = Camera::main();
  const uint32_t mask = Layers::getMask({"ground", "enemy", "debris", "dots"});
  glm::vec2 onBalloon(0.0f);
  glm::vec3 beyond(0.0f);
  bool found = false;
  // Walks down from the balloon's centre in steps of a twentieth of its height until the ray
  // through that point also meets something behind the balloon. Near the centre there may be
  // nothing but sky beyond.
  for (float down = 0.0f; down < 0.45f && !found; down += 0.05f) {
    glm::vec3 w = ball->transform().position() - glm::vec3(0, down * ball->transform().lossyScale().y, 0);
    onBalloon = screenOf(w);
    Ray r = cam->screenPointToRay(onBalloon);
    auto hits = Physics::raycastAll(r.origin, r.direction, 1000.0f, mask);
    // The balloon must be the first hit, and the second must not belong to the same balloon, or
    // the point beyond would still lie on it.
    if (hits.size() >= 2 && hits[0].gameObject() == ball && !hits[1].gameObject()->isChildOf(ball->parent())) {
      beyond = hits[1].point;
      found = true;
    }
  }
  ASSERT_TRUE(found) << "no point of the balloon has the stage behind it";
  // The pointer moves while still held down, so the same bullet stays on the bow and only the aim
  // changes.
  Input::queueMove(onBalloon);
  frames(2);
  glm::vec3 from = bow()->transform().position();
  glm::vec3 toBalloon = glm::normalize(ball->transform().position() - from);
  // Both checks are needed: the bow must be at least about 8 degrees away from the balloon's
  // centre and within about 2.6 degrees of the point beyond. The first alone would also pass for a
  // bow aimed anywhere else.
  EXPECT_LT(glm::dot(bow()->transform().forward(), toBalloon), 0.99f) << "the bow does not turn to its own balloon";
  EXPECT_GT(glm::dot(bow()->transform().forward(), glm::normalize(beyond - from)), 0.999f) << "it aims past it";
  Input::queueUp(onBalloon);
  frames(1);
  ASSERT_FALSE(bow()->_bullet);
  glm::vec3 v = glm::normalize(held->_rigidbody->velocity());
  EXPECT_GT(glm::dot(v, glm::normalize(beyond - from)), 0.99f) << "the shot flies at what lies beyond";
}

TEST_F(BalloonGunTest, ALostLevelReplaysTheSameStageNamesWithFreshEnemies) {
  startPlaying();
  auto names = gun->stage_names;
  Ref<Killer> old(gun->killers().front());
  // Nobody shoots: the enemies walk into the figure.
  for (int i = 0; i < 60 * 40 && gun->_mode != BalloonGun::MODE_START; ++i) frames(1);
  ASSERT_EQ(gun->_gameResult, BalloonGun::RESULT_FAILED);
  startPlaying();
  EXPECT_EQ(gun->stage_names, names);
  EXPECT_FALSE(old) << "fresh enemies";
  // The default of 0 covers a key that was not written at all, as a loss need not store a level.
  EXPECT_EQ(GlobalData::intByKey("current_level", 0), 0);
}

// Drives the success sequence with a made-up catch: `caught` of `total`
// enemies in the cage and `coins` earned in the level.
struct SuccessCase {
  int caught, total, coins;
  std::string text;
  // The coins paid on top of those already earned, and the number of coin objects that fly. A full
  // cage pays three times the level's coins, but no more than 30 fly: 12 earned coins give 36 paid
  // and 30 flying.
  int added, flying;
  // Expected to be true only where the bonus is paid; the plain stamp is gone by then.
  bool stampAfter4s;
  friend void PrintTo(const SuccessCase& c, std::ostream* os) {
    *os << c.caught << " of " << c.total << " caught, " << c.coins << " coins";
  }
};

class BalloonGunSuccessTest : public BalloonGunTest, public ::testing::WithParamInterface<SuccessCase> {};

TEST_P(BalloonGunSuccessTest, ShowsItsTextPaysAndFliesCoins) {
  const SuccessCase& c = GetParam();
  startPlaying();
  std::vector<Ref<Killer>> list;
  for (int i = 0; i < c.total; ++i) {
    // Bare enemies without a body are enough, because the count reads only isCatched. They replace
    // the collected list, so the real enemies of the stage do not enter into it.
    Killer* k = SceneObject::create("fake_enemy", gun->_world.get())->addComponent<Killer>();
    k->isCatched = i < c.caught;
    list.emplace_back(k);
  }
  gun->_killers = list;
  gun->_currStageIndex = static_cast<int32_t>(gun->_stages.size()) - 1;
  gun->_coinsCount = c.coins;
  // Starting from 50 rather than nothing shows that the bonus is added to the balance and does not
  // overwrite it.
  GlobalData::setInt("coins", 50);
  gun->_mode = BalloonGun::MODE_WON;
  frames(1);
  EXPECT_EQ(gun->_mode, BalloonGun::MODE_SUCCESS);
  EXPECT_EQ(gun->_gameResult, BalloonGun::RESULT_WON);
  EXPECT_EQ(GlobalData::intByKey("current_level", -1), 1);
  // _coinsCount was written directly, without crediting the balance, so the whole difference from
  // 50 is the bonus. It is paid at once, two seconds before the coins fly.
  EXPECT_EQ(GlobalData::intByKey("coins", -1), 50 + c.added);
  SceneObject* stamp = canvas->findChild("seal_text");
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->getComponent<Text>()->text, c.text);
  EXPECT_EQ(sounds("audio/win"), 1) << "the win sounds as its stamp comes";
  EXPECT_TRUE(gun->_stages.back()->findChild("confetti")->activeSelf());
  auto flyingCoins = [&] {
    int n = 0;
    // Counts only direct children of the canvas; the comparison adds 1 for each name that matches.
    for (SceneObject* o : canvas->children()) n += o->name == "coin";
    return n;
  };
  seconds(1.9f);
  EXPECT_EQ(flyingCoins(), 0) << "the coins wait two seconds";
  EXPECT_EQ(sounds("audio/cheer"), 0);
  // Together with the first frame this is about 2.1 s in, just after the two-second wait.
  seconds(0.2f);
  EXPECT_EQ(flyingCoins(), c.flying);
  EXPECT_EQ(sounds("audio/cheer"), 1);
  seconds(1.9f);  // 4 s in
  EXPECT_EQ(canvas->findChild("seal_text") != nullptr, c.stampAfter4s);
  EXPECT_EQ(gun->_mode, BalloonGun::MODE_SUCCESS);
  // Brings the total to about 5.2 s, past the sequence's 2 s and 3 s steps, so the result screen
  // must be up.
  seconds(1.2f);
  EXPECT_EQ(gun->_mode, BalloonGun::MODE_START);
  EXPECT_EQ(textOf(canvas, "main/bottom/btn_play/title"), "Next Level");
  frames(1);  // destruction lands at the end of the frame
  EXPECT_FALSE(canvas->findChild("seal_text")) << "the stamp does not linger over the result screen";
  EXPECT_EQ(textOf(canvas, "main/top/label_level"), "Level 2") << "the screen names the level Next Level plays";
}

INSTANTIATE_TEST_SUITE_P(
    Catches, BalloonGunSuccessTest,
    ::testing::Values(SuccessCase{5, 6, 6, "WELL DONE!", 0, 0, false},
                      SuccessCase{6, 6, 6, "WELL DONE!\nCOINS:6x3", 18, 18, true},
                      SuccessCase{6, 6, 12, "WELL DONE!\nCOINS:12x3", 36, 30, true},
                      SuccessCase{0, 6, 9, "WELL DONE!", 0, 0, false}));

TEST_F(BalloonGunTest, NextLevelDarkensMovesTheFigureAndBuildsTheNextLevelsStages) {
  startPlaying();
  winTheLastStage();
  // Lets the whole win sequence run out, because Play means Next Level only once the result screen
  // is there.
  seconds(5.2f);
  ASSERT_EQ(gun->_mode, BalloonGun::MODE_START);
  glm::vec3 end = gun->_stages.back()->findChild("me_point_end")->transform().position();
  click("main/bottom/btn_play");
  EXPECT_FALSE(button("main")->activeSelf());
  seconds(1.5f);
  EXPECT_EQ(gun->stage_names[0], "stage_0") << "still the old level while the screen darkens";
  // The new stages come between 1.5 s and 2.1 s after the click, when the screen has gone dark.
  // Building them earlier would show the old level vanish.
  seconds(0.6f);
  EXPECT_EQ(gun->me->transform().position(), gun->_stages.front()->findChild("me_point")->transform().position())
      << "placed on the new level's first stage";
  const std::vector<std::string> level1 = {"stage_0", "stage_1",
                                           "stage_boss_" + std::to_string(GlobalData::getIslandIdByLevel(5, 1)),
                                           "stage_bonus"};
  EXPECT_EQ(gun->stage_names, level1);
  EXPECT_EQ(gun->_levelIndex, 1);
  EXPECT_EQ(textOf(canvas, "main/top/label_level"), "Level 2");
  (void)end;
}

TEST_F(BalloonGunTest, InTheNextLevelFadeTheCameraStaysOutsideTheCage) {
  startPlaying();
  gun->_currStageIndex = static_cast<int32_t>(gun->_stages.size()) - 1;
  SceneObject* bonus = gun->_stages.back().get();
  // Writing the stage index does not move the figure, so it is placed on the bonus stage by hand.
  // The camera is then set to it at once, or the checks below would measure its long trip from the
  // first stage.
  gun->me->transform().setPosition(bonus->findChild("me_point")->transform().position());
  gun->followCamera->resetCameraPositionByTarget();
  for (Killer* k : gun->killers()) k->isCatched = true;
  gun->_mode = BalloonGun::MODE_WON;
  seconds(5.2f);
  ASSERT_EQ(gun->_mode, BalloonGun::MODE_START);
  const glm::vec3 frontBase = bonus->findChild("cage/base_front")->transform().position();
  click("main/bottom/btn_play");
  // While the screen darkens the figure walks into the cage: the bars' foot
  // stays in view, so the camera never sweeps over or through them.
  for (int i = 0; i < 115; ++i) {
    // 115 frames are about 1.9 s, which keeps the loop within the darkening, before the new
    // level's stages replace the cage being measured.
    frames(1);
    glm::vec3 cam = Camera::main()->transform().position();
    // Stages run towards greater z, so a smaller z is in front of the cage. The camera must keep
    // at least 3 units from the front bars in every frame.
    ASSERT_LT(cam.z, frontBase.z - 3.0f) << "frame " << i;
    glm::vec2 p = screenOf(frontBase);
    ASSERT_GE(p.y, 0.0f) << "frame " << i << ": the front bars left the view at the bottom";
  }
  seconds(1.0f);
  EXPECT_EQ(gun->_levelIndex, 1);
  // Once the new level is built, the camera must be back where its own follow rule puts it, with
  // only a small remainder of easing.
  EXPECT_LT(glm::distance(Camera::main()->transform().position(), gun->followCamera->getCameraPositionByTarget()), 0.05f)
      << "the new level's camera follows the figure again";
}

// ---------------------------------------------------------------------------
// Coins reported by what earns them

TEST_F(BalloonGunTest, ACoinReportShowsPlusOneAtThePointAndCreditsAtOnce) {
  startPlaying();
  glm::vec3 at = groundAhead();
  gun->onGetCoinsMessage(at, 1);
  EXPECT_EQ(GlobalData::intByKey("coins", -1), 1);
  EXPECT_EQ(gun->_coinsCount, 1);
  SceneObject* tip = canvas->findChild("tip_text");
  ASSERT_TRUE(tip);
  EXPECT_EQ(textOf(tip, "title"), "+1");
  // It stands at the canvas point of the world point.
  glm::vec3 want = Utils::worldPositionToRectPosition(at, &canvas->transform(), nullptr);
  EXPECT_NEAR(tip->transform().localPosition().x, want.x, 0.5f);
  EXPECT_NEAR(tip->transform().localPosition().y, want.y, 0.5f);

  gun->onGetCoinsMessage(at, 1);
  gun->onGetCoinsMessage(at, 1);
  Time::setTimeScale(0);  // even while paused
  gun->onGetCoinsMessage(at, 1);
  EXPECT_EQ(GlobalData::intByKey("coins", -1), 4);
  EXPECT_EQ(gun->_coinsCount, 4);
  int tips = 0;
  for (SceneObject* o : canvas->children()) tips += o->name == "tip_text";
  // Each report gets a label of its own rather than adding to one already shown. No frame has run
  // since the first, so none can have faded yet.
  EXPECT_EQ(tips, 4);
}

TEST_F(BalloonGunTest, CoinsEarnedInALostLevelStay) {
  startPlaying();
  gun->onGetCoinsMessage(groundAhead(), 1);
  gun->me->onTriggerEnter(gun->killers().front()->gameObject()->findChild("puppet/torso")->getComponent<Collider>());
  frames(1);
  ASSERT_EQ(gun->_gameResult, BalloonGun::RESULT_FAILED);
  EXPECT_EQ(GlobalData::intByKey("coins", -1), 1);
  startPlaying();
  // Two separate counts are involved: _coinsCount belongs to one try and is the base of the bonus,
  // while the stored balance keeps what was earned even when the try is lost.
  EXPECT_EQ(gun->_coinsCount, 0) << "counted afresh for the new try";
  EXPECT_EQ(GlobalData::intByKey("coins", -1), 1);
}

}  // namespace
