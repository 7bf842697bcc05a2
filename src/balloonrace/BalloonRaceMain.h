#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/LevelController.h"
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
class BalloonRaceMain : public LevelController, public LevelFlowModes {
 public:
  static constexpr int32_t LEVEL_TEMPLATE_COUNT = 5;
  static constexpr const char* LEVEL_TEMPLATE_PREFIX = "balloon_race/prefabs/level_";
  static constexpr const char* PLAYER_NAME = "balloonrace.you";  // a text key
  // Difficulty that rises: the five authored courses are played in loops;
  // from the second loop on (loop 1) each course gets min(loop, 3) extra
  // stretches before the finish (a pit, a barrier, parked cars, each with its
  // own balloons before and after it, so every course stays winnable), and
  // the competitors run 0.15 units/s faster and react 10 % sooner per loop,
  // up to loop 4.
  static constexpr int32_t SECTION_COUNT = 3;
  static constexpr int32_t MAX_EXTRA_SECTIONS = 3;
  static constexpr int32_t MAX_SKILL_LOOP = 4;
  static constexpr const char* SECTION_PREFIX = "balloon_race/prefabs/section_";
  static int32_t loopOf(int32_t level) { return level < 0 ? 0 : level / LEVEL_TEMPLATE_COUNT; }
  static int32_t extraSections(int32_t level) { return std::min(loopOf(level), MAX_EXTRA_SECTIONS); }
  // A figure that has not got 0.5 units further in this time is stuck (run
  // into a vehicle, sitting in a pit) and out of the race.
  static constexpr float STUCK_TIME = 3.0f;
  static constexpr float FALL_LIMIT = -8.0f;  // below the road
  // A figure whose centre ended this far below the road's top ended in a gap.
  static constexpr float IN_GAP_BELOW = -1.0f;
  // The failure card's text keys.
  static constexpr const char* FAIL_GAP = "balloonrace.fell_into_gap";
  static constexpr const char* FAIL_STUCK = "balloonrace.stuck";
  static constexpr const char* FAIL_CRASH = "balloonrace.out_of_balloons";
  static constexpr float END_WAIT = 1.5f;
  static constexpr float STAMP_POP = 0.4f;  // the stamp's pop-in, before its stay counts
  // Two figures this far apart along the road count as one ahead of the other
  // (so two side by side do not "pass" each other every frame).
  static constexpr float PASS_MARGIN = 0.5f;
  static constexpr const char* SOUND_PASS = "audio/race_pass";

  // ---- Settings (content) ----
  Ref<SceneObject> world;  // holds the child "level_parent"
  Ref<Text> levelLabel;
  Ref<FollowCamera> followCamera;
  Ref<SetButtons> setButtons;
  Ref<RaceTouchArea> touchArea;
  Ref<SceneObject> coinTarget;    // where won coins fly to
  Ref<Text> placeLabel;           // success panel: the player's place
  Ref<Text> rewardLabel;          // success panel: the coins won
  Ref<Text> factorLabel;          // success panel: the stage's and the place's coin factors
  Ref<SceneObject> stars;         // success panel: one child per star, earned ones lit
  Ref<SceneObject> pausedLabel;   // shown while the settings panel pauses the race
  Ref<Text> failLabel;            // failure panel: what ended the race
  std::vector<std::string> competitorNames{"Mia", "Leo", "Zoe"};

  // A competitor's character for a level: where in its lane it runs, how it
  // reacts and leaps, and how fast it runs (its skill grows with the level).
  struct Character {
    float laneOffset;     // x shift within its lane (small: the name labels stay apart)
    float reactionDelay;  // seconds from seeing an obstacle to leaping
    float sightDistance;  // how far ahead it looks
    float flyHold;        // seconds it keeps flying once the way looks clear
    float speed;          // running speed, units per second
  };
  static Character character(int32_t competitor, int32_t level);

  // One ranking for the crown and the place: by distance reached along the
  // road (where a finished figure came to rest, so further on the stage is a
  // better part), figures closer than TIE_DISTANCE tied and ordered by who
  // finished first. Crashed figures come last, by how far they got. The place
  // is the player's rank when it finishes; the crown stays as it was then.
  static constexpr float TIE_DISTANCE = 0.05f;
  struct Standing {
    bool crashed = false;
    int32_t finishOrder = -1;  // 0 = first to finish; -1 = still racing
    float z = 0;
  };
  static std::vector<size_t> rank(const std::vector<Standing>& standings);
  // The reward of a place: stars out of 3 and the coin factor (any finish passes).
  static int32_t placeStars(int32_t place);
  static float placeFactor(int32_t place);

  // ---- State ----
  Ref<Runner> _player;
  std::vector<Ref<Runner>> _runners;  // the player first
  Ref<Runner> _leader;
  int32_t _place = 0;        // the player's place once finished (1 = first)
  int32_t _coinsEarned = 0;  // paid for the last win
  int32_t _racesLost = 0;    // in this run (the report shows it)
  float _stuckTime = 0;
  bool _stuck = false;
  Ref<SceneObject> _stamp;  // the win's "Level Completed!", gone before the card shows  // the player was taken out for getting nowhere
  float _bestZ = 0;
  std::vector<int32_t> _finishOrder;  // indices into _runners, first finisher first
  std::vector<int32_t> _aheadOfPlayer;  // per runner: 1 ahead, -1 behind, 0 level with the player

  void onBtnClicked(SceneObject* btn) override;
  void onSettingsButton(const std::string& name);
  void initLevel();
  void updateUI() override;
  void startRace();
  // 0: the start line, all four figures in view; 1: the race, looking down
  // the road past the player; 2: close on the player at the end of its race;
  // other values change nothing.
  void setCameraState(int32_t state);
  // Base coins of a won level before the stage bonus: 40 + 20 per level.
  static int32_t baseCoins(int32_t level);
  static int32_t winCoins(int32_t level, float bonusRate, float placeFactor = 1.0f);
  static std::string levelTemplatePath(int32_t level) {
    return LevelController::levelTemplatePath(LEVEL_TEMPLATE_PREFIX, LEVEL_TEMPLATE_COUNT, level);
  }
  // "1st", "2nd", "3rd", "4th", …
  static std::string ordinal(int32_t n);
  // The first of the ranking, unless it has crashed; crowned.
  Runner* findLeader() const;
  // The player's place in the ranking now (1 = first).
  int32_t playerPlace() const;
  std::vector<Standing> standings() const;

  void start() override;
  void update() override;
  void report(Json& out) const override;

 protected:
  // The level start builds the course, then the four figures start together.
  void startLevel() override;
  void onPauseChanged(bool paused) override;

 private:
  void updateRace();
  void updateCrown();
  void win();
  void lose();
  // The player's race is over: the controls and the pause go.
  void end();
  // Puts `count` extra stretches between the course's last road and its finish stage.
  void addSections(SceneObject* course, int32_t count);
  void showStars(int32_t earned);
};
