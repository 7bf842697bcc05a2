#pragma once
#include <map>
#include <string>

#include "core/MainController.h"
#include "platform/base/Ref.h"

class SceneObject;
class Text;

// The menu's controller (on "Canvas"): keeps the coin balance and each
// game's level shown, polling the store twice a second so a change made
// anywhere shows up. A game's card (a SceneButton) shows "Level N" in its
// child "level/title": the level the player plays next in that game.
class MenuMain : public MainController {
 public:
  Ref<Text> coinsLabel;
  Ref<SceneObject> footer;          // hidden while the banner below shows
  Ref<SceneObject> notSavedBanner;  // "Progress is not being saved"

  void start() override;
  void update() override;
  void report(Json& out) const override;

  int _coins = 0;
  float _waitTime = 0;
  std::map<std::string, int> _levels;  // game scene -> stored level (zero-based)
  bool _notSaving = false;

 private:
  void readStore();
  void updateUI();
  // The settings' language button: the next language, shown at once.
  void changeLanguage();
};
