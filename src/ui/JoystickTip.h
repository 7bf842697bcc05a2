#pragma once
#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class XLinePath;

// A hint: the child "hand" walks along `path` (its points taken as positions
// relative to the hand's parent) once every `duration` seconds of game time,
// over and over, until the player touches the game area (a touch on a UI
// element leaves it running); then the tip hides itself.
class JoystickTip : public Component {
 public:
  Ref<XLinePath> path;
  float duration = 3;
  float _currentTime = 0;
  Ref<SceneObject> _hand;

  void awake() override;
  void update() override;
};
