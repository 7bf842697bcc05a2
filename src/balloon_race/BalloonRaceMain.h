#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/MainController.h"
#include "core/LevelFlow.h"
#include "platform/base/Ref.h"

class FollowCamera;
class RaceTouchArea;
class Runner;
class SceneObject;
class SetButtons;
class Text;

// The balloon race: builds the stored level from one of five course
// templates under world/level_parent with the player's figure and three
// computer competitors on the start line, starts them together on "Play",
// keeps the crown on whoever is furthest along, and ends the race when the
// player's figure finishes (a win paid by the stage part it rests on) or
// crashes (a loss). Modes as every controller's: 0 start screen, 1 level
// start, 2 racing, 3 won, 4 lost, -3 success screen, -4 failure screen.
class BalloonRaceMain : public MainController, public LevelFlowModes {
 public:
  static constexpr int32_t LEVEL_TEMPLATE_COUNT = 5;
  static constexpr const char* LEVEL_TEMPLATE_PREFIX = "balloon_race/prefabs/level_";
  static constexpr const char* PLAYER_NAME = "balloonrace.you";  // a text key
  // A figure that has not got 0.5 units further in this time is stuck (run
  // into a vehicle, sitting in a pit) and out of the race.
  static constexpr float STUCK_TIME = 3.0f;
  static constexpr float FALL_LIMIT = -8.0f;  // below the road
  static constexpr float END_WAIT = 1.5f;

  // ---- Settings (content) ----
  Ref<SceneObject> world;  // holds the child "level_parent"
  Ref<Text> levelLabel;
  Ref<FollowCamera> followCamera;
  Ref<SetButtons> setButtons;
  Ref<RaceTouchArea> touchArea;
  Ref<SceneObject> coinTarget;    // where won coins fly to
  Ref<Text> placeLabel;           // success panel: the player's place
  Ref<Text> rewardLabel;          // success panel: coins and bonus factor
  Ref<SceneObject> pausedLabel;   // shown while the settings panel pauses the race
  std::vector<std::string> competitorNames{"Mia", "Leo", "Zoe"};

  // ---- State ----
  int32_t _mode = MODE_START;
  int32_t _level = 0;
  int32_t _ignoreInitLevelCount = 0;
  float _waitTime = 0;
  Ref<Runner> _player;
  std::vector<Ref<Runner>> _runners;  // the player first
  Ref<Runner> _leader;
  int32_t _place = 0;        // the player's place once finished (1 = first)
  int32_t _coinsEarned = 0;  // paid for the last win
  float _stuckTime = 0;
  float _bestZ = 0;
  std::vector<int32_t> _finishOrder;  // indices into _runners, first finisher first

  void onBtnClicked(SceneObject* btn);
  void onSettingsButton(const std::string& name);
  void initLevel();
  void updateUI();
  void startRace();
  // 0: the start line, all four figures in view; 1: the race, looking down
  // the road past the player; 2: close on the player at the end of its race;
  // other values change nothing.
  void setCameraState(int32_t state);
  // Base coins of a won level before the stage bonus: 40 + 20 per level.
  static int32_t baseCoins(int32_t level);
  static int32_t winCoins(int32_t level, float bonusRate);
  static std::string levelTemplatePath(int32_t level);
  // "1st", "2nd", "3rd", "4th", …
  static std::string ordinal(int32_t n);
  // The figure furthest along the road (+z) that has not crashed; crowned.
  Runner* findLeader() const;
  int32_t playerPlace() const;

  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;
  void report(Json& out) const override;

 private:
  void updateRace();
  void updateCrown();
  void win();
  void lose();
  // The player's race is over: the controls and the pause go.
  void end();
  void setPaused(bool paused);
};
