#pragma once
#include <cstdint>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class Text;

// The coin counter: shows the stored balance and polls the store twice a
// second of game time, so any change of "coins" shows without being told.
class CoinsButton : public Component {
 public:
  int32_t _prevCoin = 0;
  float _waitTime = 0;
  Ref<Text> _label;  // the text of the child "title"

  void updateUI();
  void onBtnClicked(SceneObject* btn) {}

  void awake() override;
  void start() override;
  void update() override;
};
