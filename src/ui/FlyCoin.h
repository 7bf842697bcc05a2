#pragma once
#include "platform/scene/Component.h"

// A collectible coin in the 3D scene: the first thing to enter its trigger
// sends it flying up and away on its own MoveTo tween, after which it reports
// one coin to the canvas ("onGetCoins", 1), where CoinsReceiver credits it,
// and is destroyed.
class FlyCoin : public Component {
 public:
  bool _isflying = false;

  void flyToTop();
  void onTriggerEnter(Collider* other) override;
};
