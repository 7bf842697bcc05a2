#pragma once
#include "core/MainController.h"
#include "platform/base/Ref.h"

class Text;

// The menu's controller (on "Canvas"): keeps the coin balance shown, polling
// the store twice a second so a change made anywhere shows up.
class MenuMain : public MainController {
 public:
  Ref<Text> coinsLabel;

  void start() override;
  void update() override;
  void report(Json& out) const override;

  int _coins = 0;
  float _waitTime = 0;

 private:
  void updateUI();
};
