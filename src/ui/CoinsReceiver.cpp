/*
 * Turns an "onGetCoins" message into a larger stored balance, a running total and a sound; amounts
 * of zero or less do nothing.
 */
#include "ui/CoinsReceiver.h"

#include "core/GlobalData.h"
#include "core/Utils.h"
#include "platform/base/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(CoinsReceiver) {}

void CoinsReceiver::awake() {
  registerMessage("onGetCoins", [this](const std::any& a) {
    // any_cast needs the exact type, so a float or a long ends in the error branch.
    if (const int* n = std::any_cast<int>(&a))
      onGetCoins(*n);
    else
      Log::error("CoinsReceiver on \"" + gameObject()->name + "\": \"onGetCoins\" needs a whole number of coins");
  });
}

void CoinsReceiver::onGetCoins(int32_t amount) {
  if (amount <= 0) return;
  GlobalData::addValue(GlobalData::KEY_COINS, amount);
  _received += amount;
  Utils::playAudio("audio/coin");
}
