/*
 * Keeps a coin label in step with the stored balance: start() shows it once, then update()
 * compares the store with the last shown value and rewrites the text on a difference.
 */
#include "ui/CoinsButton.h"

#include <algorithm>
#include <string>

#include "core/GlobalData.h"
#include "platform/base/Time.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"
#include "platform/ui/Button.h"

REGISTER_COMPONENT(CoinsButton) {}

void CoinsButton::awake() {
  // Buttons send "onBtnClicked" with themselves (Button::clickTarget).
  Button::routeClicks(*this, [this](SceneObject* b) { onBtnClicked(b); });
}

void CoinsButton::start() {
  if (SceneObject* t = gameObject()->findChild("title")) _label = t->getComponent<Text>();
  _prevCoin = GlobalData::intByKey(GlobalData::KEY_COINS, 0);
  updateUI();
}

void CoinsButton::updateUI() {
  if (Text* t = _label.get()) t->text = std::to_string(_prevCoin);
}

void CoinsButton::update() {
  // The frame that brings the wait to 0 still returns; the store is read on the next. With 0.2 s
  // frames, 0.5 goes to 0.3, 0.1, 0, then a read.
  if (_waitTime > 0) {
    _waitTime = std::max(_waitTime - Time::deltaTime(), 0.0f);
    return;
  }
  _waitTime = 0.5f;
  int32_t coins = GlobalData::intByKey(GlobalData::KEY_COINS, 0);
  if (coins != _prevCoin) {
    _prevCoin = coins;
    updateUI();
  }
}
