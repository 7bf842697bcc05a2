#pragma once
#include <cstdint>
#include <vector>

#include "core/MainController.h"
#include "core/XXXMain.h"
#include "platform/base/Ref.h"

class AstronautMan;
class FireElement;
class FollowCamera;
class SceneObject;
class Text;
class XProgress;

// The no-gravity race: builds the stored level from one of eight templates
// under world/level_parent, follows the astronaut, shows the share of fires
// still burning and a red frame while the astronaut is hurt. The level is won
// when no fire burns and lost when the astronaut's life is used up. Modes as
// every controller's: 0 start screen, 1 level start, 2 playing, 3 won, 4 lost,
// -3 success screen, -4 failure screen.
class NoGravityRaceMain : public MainController {
 public:
  static constexpr int32_t MODE_START = XXXMain::MODE_START;
  static constexpr int32_t MODE_LEVEL_START = XXXMain::MODE_LEVEL_START;
  static constexpr int32_t MODE_PLAYING = XXXMain::MODE_PLAYING;
  static constexpr int32_t MODE_WON = XXXMain::MODE_WON;
  static constexpr int32_t MODE_LOST = XXXMain::MODE_LOST;
  static constexpr int32_t MODE_SUCCESS_SCREEN = XXXMain::MODE_SUCCESS_SCREEN;
  static constexpr int32_t MODE_FAILED_SCREEN = XXXMain::MODE_FAILED_SCREEN;
  static constexpr int32_t LEVEL_TEMPLATE_COUNT = 8;
  static constexpr const char* LEVEL_TEMPLATE_PREFIX = "nogravityrace/prefabs/level_";

  // ---- Settings (content) ----
  Ref<SceneObject> world;  // holds the child "level_parent"
  Ref<Text> levelLabel;
  Ref<FollowCamera> followCamera;
  Ref<AstronautMan> astronaut;  // replaced by the one of each new level
  Ref<SceneObject> redFrame;
  Ref<XProgress> progress;

  // ---- State ----
  int32_t _mode = MODE_START;
  int32_t _level = 0;
  int32_t _ignoreInitLevelCount = 0;
  std::vector<Ref<FireElement>> _fireElements;
  float _waitTime = 0;

  void onBtnClicked(SceneObject* btn);
  void initLevel();
  void updateUI();
  // 0: the far view the whole game uses; 1: a close view; others: nothing.
  void setCameraState(int32_t state);
  float getLifeFireCount() const;
  // "nogravityrace/prefabs/level_" + level mod 8.
  static std::string levelTemplatePath(int32_t level);

  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;
  void report(Json& out) const override;

 private:
  void showRedFrame(bool on);
};
