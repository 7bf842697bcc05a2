#pragma once
#include <cstdint>

#include "platform/scene/Component.h"

// Sits on a scene's "Canvas" and credits the coins reported to it by name
// ("onGetCoins" with an amount; the collectible FlyCoin sends 1 when its
// flight ends). Coins a controller pays at once with the flight of
// Utils::coinsFlyToPosition never come here, so nothing is paid twice.
class CoinsReceiver : public Component {
 public:
  int32_t _received = 0;  // coins credited through this receiver

  void onGetCoins(int32_t amount);

  void awake() override;
};
