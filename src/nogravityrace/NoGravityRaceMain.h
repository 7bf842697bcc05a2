#pragma once
#include <cstdint>
#include <vector>

#include <string>

#include "core/LevelController.h"
#include "platform/base/Ref.h"
#include "platform/render/Bounds.h"

class AstronautMan;
class AudioSource;
class FireElement;
class FollowCamera;
class SceneObject;
class SetButtons;
class Text;
class XProgress;

// The no-gravity race: builds the stored level from one of eight templates
// under world/level_parent, follows the astronaut, shows the share of fires
// still burning and a red frame while the astronaut is hurt. The level is won
// when no fire burns and lost when the astronaut's life is used up. Modes as
// every controller's: 0 start screen, 1 level start, 2 playing, 3 won, 4 lost,
// -3 success screen, -4 failure screen.
// The far view frames the course's whole width inside the play area between
// the HUD bands and slides up and down the shaft with the astronaut; a win
// pays coins at once; the settings panel pauses play while it is open.
class NoGravityRaceMain : public LevelController, public LevelFlowModes {
 public:
  static constexpr int32_t LEVEL_TEMPLATE_COUNT = 8;
  static constexpr const char* LEVEL_TEMPLATE_PREFIX = "nogravityrace/prefabs/level_";
  // Each time round the eight courses the fires burn half their life longer
  // again, at most three times (30, 45, 60, then 75 for a fire of 30).
  static constexpr float FIRE_LIFE_PER_LOOP = 0.5f;
  static constexpr int32_t MAX_FIRE_LOOPS = 3;
  static float fireLifeScale(int32_t level);

  // ---- Settings (content) ----
  Ref<SceneObject> world;  // holds the child "level_parent"
  Ref<Text> levelLabel;
  Ref<FollowCamera> followCamera;
  Ref<AstronautMan> astronaut;  // replaced by the one of each new level
  Ref<SceneObject> redFrame;
  Ref<XProgress> progress;
  Ref<XProgress> lifeBar;       // the astronaut's life against its life at the start
  Ref<SetButtons> setButtons;   // gear, sound, vibration and restart
  Ref<SceneObject> coinTarget;  // where won coins fly to
  Ref<Text> rewardLabel;        // "+N" on the success card
  int32_t winCoinsBase = 10;    // coins for a win of the first level
  int32_t winCoinsPerLevel = 5; // and this many more for each level after it
  // The HUD bands at the top and the bottom, in canvas units, which the
  // framing keeps the course out of, and the room left round the walls.
  float hudTop = 380;
  float hudBottom = 190;
  float courseMargin = 0.8f;
  // The fire loop, heard in play while a burning fire is within
  // fireSoundRange of the astronaut or under its spray.
  Ref<AudioSource> fireSound;
  float fireSoundRange = 3.0f;
  static constexpr float SPRAYED_JUST_NOW = 0.25f;  // seconds of game time since a spray report

  // ---- State ----
  std::vector<Ref<FireElement>> _fireElements;
  Bounds _course;             // the walls of the level, when it has any
  bool _hasCourse = false;
  bool _framing = false;      // the far view follows the course (camera state 0)
  float _startLife = 100;

  void onBtnClicked(SceneObject* btn) override;
  void initLevel();
  void updateUI() override;
  // 0: the far view the whole game uses; 1: a close view; others: nothing.
  void setCameraState(int32_t state);
  float getLifeFireCount() const;
  // Coins paid for winning the zero-based `level`.
  int32_t winCoins(int32_t level) const;
  // The camera's look-at point and distance that fit the course's width in
  // the play area, at the height of `focusY` as far as the course allows.
  void courseView(float focusY, glm::vec3& lookAt, float& distance) const;
  void onSettingsButton(const std::string& name);
  // A burning fire is near the astronaut or has been sprayed just now.
  bool fireNearOrSprayed() const;
  // "nogravityrace/prefabs/level_" + level mod 8.
  static std::string levelTemplatePath(int32_t level) {
    return LevelController::levelTemplatePath(LEVEL_TEMPLATE_PREFIX, LEVEL_TEMPLATE_COUNT, level);
  }

  void start() override;
  void update() override;
  void report(Json& out) const override;

 protected:
  void startLevel() override { initLevel(); }
  void onPauseChanged(bool paused) override;

 private:
  void showRedFrame(bool on);
  void findCourse(SceneObject* level);
  void followCourse(bool immediate);
  void win();
  void updateFireSound();
  int32_t m_lastMode = -1000;
};
