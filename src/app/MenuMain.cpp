#include "app/MenuMain.h"

#include <string>

#include "core/GlobalData.h"
#include "platform/base/Time.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Text.h"

REGISTER_COMPONENT(MenuMain) {
  t.base<MainController>();
  t.field("coinsLabel", &MenuMain::coinsLabel);
}

void MenuMain::start() {
  _coins = GlobalData::intByKey(GlobalData::KEY_COINS, 0);
  updateUI();
}

void MenuMain::update() {
  _waitTime -= Time::unscaledDeltaTime();
  if (_waitTime > 0) return;
  _waitTime = 0.5f;
  int c = GlobalData::intByKey(GlobalData::KEY_COINS, 0);
  if (c != _coins) {
    _coins = c;
    updateUI();
  }
}

void MenuMain::updateUI() {
  if (Text* t = coinsLabel.get()) t->text = std::to_string(_coins);
}

void MenuMain::report(Json& out) const { out["coins"] = _coins; }
