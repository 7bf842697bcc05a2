#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/LevelController.h"
#include "platform/base/Ref.h"

class Actions;
class CageSensor;
class FollowCamera;
class Image;
class Killer;
class Me;
class Text;

// The Balloon Gun scene's controller, on "Canvas". A level is four stages in
// a row (two ordinary ones from the pair table, a boss island, the bonus
// stage with the cage); the figure stands on each stage in turn while the
// enemies walk at it, and the player holds to aim and inflate, and releases
// to shoot. Runs the level's mode machine, builds and clears the stages,
// moves the figure and the camera, plays the success and failure sequences,
// sells the "speed" and "size" upgrades and shows the settings buttons.
// The level building itself is BalloonGunLevelBuilder's.
class BalloonGun : public LevelController {
 public:
  // ---- Modes ----
  static constexpr int32_t MODE_START = 0;
  static constexpr int32_t MODE_LEVEL_START = 1;
  static constexpr int32_t MODE_STAGE_START = 2;
  static constexpr int32_t MODE_PLAYING = 3;
  static constexpr int32_t MODE_STAGE_CLEAR = 4;
  static constexpr int32_t MODE_FAILED = 5;
  static constexpr int32_t MODE_WON = 6;
  static constexpr int32_t MODE_SUCCESS = -6;
  // Its own numbers for the shared orders; a lost level goes back to the
  // start screen, which offers the retry.
  static constexpr LevelModes MODES{MODE_START, MODE_LEVEL_START, MODE_PLAYING, MODE_WON,
                                    MODE_FAILED, MODE_SUCCESS, MODE_START};
  BalloonGun() : LevelController(MODES) {}
  // ---- Results ----
  static constexpr int32_t RESULT_NONE = 0;
  static constexpr int32_t RESULT_FAILED = 1;
  static constexpr int32_t RESULT_WON = 2;
  // ---- Upgrades ----
  static constexpr int32_t UPGRADE_SPEED = 0;
  static constexpr int32_t UPGRADE_SIZE = 1;

  static constexpr const char* STAGE_PATH = "prefabs/balloongun/levels_element/";
  static constexpr const char* ENEMY_TEMPLATE = "prefabs/balloongun/enemy_1";
  static constexpr int32_t ISLAND_COUNT = 5;
  // The two ordinary stages that open a level, by level number modulo 11.
  static constexpr int32_t STAGE_PAIRS[11][2] = {{0, 3}, {0, 1}, {0, 2}, {0, 4}, {0, 7}, {1, 4},
                                                 {5, 3}, {1, 8}, {1, 9}, {3, 6}, {6, 8}};
  // The table comes round every 11 levels; from its second time round a
  // level gets one more ordinary stage per time round, at most two.
  static constexpr int32_t STAGE_LOOP = 11;
  static constexpr int32_t MAX_EXTRA_STAGES = 2;
  static int32_t extraStages(int32_t level);
  // Upgrade prices: 100 for the first, 100 more for each level after it, at most this.
  static constexpr int32_t UPGRADE_BASE_PRICE = 100;
  static constexpr int32_t UPGRADE_PRICE_STEP = 100;
  static constexpr int32_t UPGRADE_MAX_PRICE = 1500;
  static constexpr int32_t MAX_FLYING_COINS = 30;
  // After the bonus stage is clear, the cage is counted once the falling
  // enemies have landed: when none is still dropping, or at the latest this long after.
  static constexpr float SETTLE_MIN = 0.5f;
  static constexpr float SETTLE_MAX = 3.0f;
  static constexpr const char* REFUSED_SOUND = "audio/click_refused";
  static constexpr const char* FAILED_STAMP = "balloongun.caught";  // a text key

  // ---- Fields, in the design's order (_mode and _waitTime are the base's) ----
  Ref<Me> me;
  Ref<FollowCamera> followCamera;
  Ref<CageSensor> cage;
  Ref<Text> label_coins;
  Ref<Actions> dark_screen;
  Ref<SceneObject> setButtonsParent;
  Ref<Text> label;
  Ref<Image> _progress;
  int32_t _skipCreateStageCount = 0;
  int32_t _skipRandomStageCount = 0;
  int32_t _currStageIndex = 0;
  std::vector<Ref<SceneObject>> _stages;
  Ref<SceneObject> _world;
  std::optional<std::vector<Ref<Killer>>> _killers;  // unset until the first stage starts
  Ref<SceneObject> _endPoint;
  Ref<SceneObject> _endMePoint;
  glm::quat _originalBowRotaion{1, 0, 0, 0};
  int32_t _coinsCount = 0;
  int32_t _gameResult = RESULT_NONE;
  int32_t& _levelIndex = _level;  // the design's name for the level
  bool _isSetButtonShown = false;
  bool _showHoldTip = false;
  std::vector<std::string> stage_names;
  bool _touchdown = false;

  // ---- Scene-facing ----
  void onBtnClicked(SceneObject* btn) override;
  // Shows "+coins" at the world point and credits the coins at once.
  void onGetCoinsMessage(const glm::vec3& wpos, int32_t coins);
  // Stops game time (and shows "Paused" and the resume sign on the gear);
  // resuming restores the time scale the pause found.
  void pauseGame(bool yes);
  // The upgrade `type` costs more than the balance.
  bool cannotAfford(int32_t type) const;
  // Price of the next upgrade of `type`: min(100 + 100 × level, 1500); 0 for an unknown type.
  int32_t getUpgradeCoins(int32_t type) const;
  int32_t getCatchedEnemyCount() const;
  bool isAllEnemyDone() const;
  bool isStageClear() const;
  void restart();

  // ---- Level building ----
  void initLevel();
  void createStages();
  void replaceEnemy(SceneObject* stage);
  void initStage();
  void explodeAllBalloons(bool immediate);

  void lookNearestEnemy();
  void flyToNextLevel(std::function<void()> cb, std::function<void()> cb1);
  void updateUI() override;
  void showSetButtons(bool show, bool animated);
  void updateSetButtons();
  void updateOptionButton(const std::string& btn, bool check);

  // The killers of the current stage (empty while unset).
  std::vector<Killer*> killers() const;
  // The stage being played, or null.
  SceneObject* currentStage() const;
  bool isLastStage() const;

  void start() override;
  void update() override;
  void report(Json& out) const override;

 private:
  friend class BalloonGunLevelBuilder;
  void handleMode();
  // The failure callback on the figure, armed at every level set-up.
  void armFailure();
  // Ends a press in progress: no aiming, and the held bullet is put away.
  void clearHold();
  // Last stage clear: whether the cage can be counted yet.
  bool cageSettled();
  void shakeRefused(SceneObject* btn);
  void showFailedStamp();
  void playStage();
  void successSequence();
  void onFailed();
  // The main camera's ray through the pointer against the aiming layers.
  bool pointerRay(glm::vec3& hit) const;
  // Bumped by every showSetButtons, so an older staggered step never undoes a newer call.
  int m_setButtonsGeneration = 0;
  // Bumped at every level set-up and restart: a delayed step of an earlier
  // run (the success sequence, the camera's follow) finds it changed and does nothing.
  int m_runGeneration = 0;
  float m_settleTime = 0;
  Ref<SceneObject> m_winStamp;  // the win's stamp, gone when the result screen comes up
  std::vector<Ref<SceneObject>> m_shaking;  // upgrade buttons shaking now
};
