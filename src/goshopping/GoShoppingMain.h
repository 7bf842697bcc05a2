#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/LevelController.h"
#include "platform/base/Ref.h"

class Bridge;
class FollowCamera;
class House;
class SceneObject;
class SetButtons;
class ShoppingBus;
class Text;
class XProgress;

// The garbage truck: builds the street of the stored level, drives the truck
// in, lets the player fire workers from the ready screen on, completes the
// level at 70 % of the pieces in the truck (100 % pays a bonus), sends the
// truck to unload at the bridge once every worker is back, and fails the
// level when all workers are stuck or the truck is full before completion.
class GoShoppingMain : public LevelController {
 public:
  // Its own orders between the shared ones (LevelModes): the truck drives in
  // (-1), is in place (11), waits for the first shot (-11, the start screen's
  // panel), leaves for the bridge (-2) and unloads there (21, -21).
  static constexpr int32_t MODE_LEVEL_START = 1;
  static constexpr int32_t MODE_DRIVING_IN = -1;
  static constexpr int32_t MODE_TRUCK_IN_PLACE = 11;
  static constexpr int32_t MODE_READY = -11;
  static constexpr int32_t MODE_PLAYING = 2;
  static constexpr int32_t MODE_LEAVING = -2;
  static constexpr int32_t MODE_AT_BRIDGE = 21;
  static constexpr int32_t MODE_UNLOADING = -21;
  static constexpr int32_t MODE_WON = 3;
  static constexpr int32_t MODE_SUCCESS_SCREEN = -3;
  static constexpr int32_t MODE_LOST = 4;
  static constexpr int32_t MODE_FAILED_SCREEN = -4;
  static constexpr LevelModes MODES{MODE_READY, MODE_LEVEL_START, MODE_PLAYING, MODE_WON,
                                    MODE_LOST, MODE_SUCCESS_SCREEN, MODE_FAILED_SCREEN};
  GoShoppingMain() : LevelController(MODES) { _mode = MODE_LEVEL_START; }

  static constexpr int32_t UPGRADE_SPEED = 0;
  static constexpr int32_t UPGRADE_AMOUNT = 1;
  static constexpr int32_t UPGRADE_CAPACITY = 2;

  static constexpr int32_t LEVEL_TEMPLATE_COUNT = 5;
  static constexpr const char* LEVEL_TEMPLATE_PREFIX = "goshopping/prefabs/nlevel_";
  static constexpr float COMPLETE_RATIO = 0.7f;
  static constexpr const char* TEXT_STUCK = "goshopping.stuck";  // text keys
  static constexpr const char* TEXT_OVERLOADED = "goshopping.overloaded";

  // ---- Settings (content) ----
  Ref<SceneObject> world;
  Ref<Text> levelLabel;
  Ref<FollowCamera> followCamera;
  Ref<XProgress> progress;
  Ref<SetButtons> setButtons;

  // ---- State ----
  std::vector<Ref<House>> _houses;
  Ref<ShoppingBus> _bus;
  Ref<Bridge> _mall;
  bool _isLevelCompeleted = false;
  bool _isPerfectCompleted = false;
  bool _restart = false;
  int32_t _houseDebrisCount = 0;

  void onBtnClicked(SceneObject* btn) override;
  void OnMessageAddCoins(int32_t num);
  void initLevel();
  void updateUI() override;
  void updateUpgradeButton();
  int32_t getUpgradeCoins(int32_t type) const;
  float getGarbageTakenPercent() const;
  void showConfetti(bool show);
  void showCoinsTip(int32_t count);
  void playBlackScreenAnimation(bool changeToBlack, std::function<void()> callback);
  // "goshopping/prefabs/nlevel_" + level mod 5.
  static std::string levelTemplatePath(int32_t level) {
    return LevelController::levelTemplatePath(LEVEL_TEMPLATE_PREFIX, LEVEL_TEMPLATE_COUNT, level);
  }
  // Rising difficulty: the authored streets come round again every
  // LEVEL_TEMPLATE_COUNT levels; from the second loop (loop 1) on, each loop
  // makes the houses tougher: pieces take 1 + 0.5 × loop times the hits
  // (at most 3 times), and a house caves in only once 0.2 + 0.1 × loop of it
  // is free (at most half). Bounded so every street stays winnable.
  static int32_t loopOf(int32_t level);
  static float pieceLifeFactor(int32_t level);
  static float collapseShareFor(int32_t level);
  static constexpr int32_t HARDEST_LOOP = 4;
  // The stored level is held to 0 … MAX_LEVEL (storedInRange).
  static constexpr int32_t MAX_LEVEL = 9999;
  static int32_t storedLevel();
  static const char* upgradeKey(int32_t type);

  // The share of the street the bar shows: the pieces in the truck, and once
  // the truck has left for the bridge the share it took there.
  float shownPercent() const;

  // The stamps' stay on screen; the perfect stamp waits for the first one.
  static constexpr float STAMP_STAY = 2.0f;
  static constexpr float DESIGN_ASPECT = 9.0f / 16.0f;
  static constexpr float STAMP_POP = 0.35f;  // the pop-in tween, with a little air

  void awake() override;
  void start() override;
  void update() override;
  void report(Json& out) const override;

 protected:
  // A restart plays the street again; any other set-up reads the stored one.
  int32_t levelToSetUp() override { return _restart ? _level : storedLevel(); }

 private:
  bool m_firstHintShown = false;  // the first street's ready screen has had its chance
  int32_t m_failures = 0;  // failed tries in this run (the report shows them)
  // This try of the street is the one that completed it (the stored level
  // went up now): only it pays the perfect bonus.
  bool m_firstCompletion = false;
  float m_result = -1;       // share taken to the bridge; below 0 while still in the street
  double m_stampFreeAt = 0;  // game time at which the last stamp is gone
  float m_authoredFov = 0;    // the camera's vertical field of view, made for 9:16
  float m_fittedAspect = 0;  // the screen shape the field of view was fitted to
  void requestRestart();
  // Widens the view on screens narrower than 9:16, so the street's houses
  // stay inside the screen's sides on tall phones.
  void fitFieldOfView(bool immediate);
  void showStamp(const std::string& text);
  void applyStreetCapacity();
  void handlePlaying();
  void startUnloading();
  void showFailure();
  void buyUpgrade(int32_t type);
  // After completion: nobody left to wait for (all back, or the rest stuck).
  bool crewDone() const;
};
