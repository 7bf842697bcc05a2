#pragma once
#include "platform/scene/Component.h"

// The settings panel's home button: a press asks to leave the level (the
// same "Leave the level?" dialog as the back key), so a player with no back
// key (a phone's browser, a touch screen) always has a way to the menu.
class HomeButton : public Component {
 public:
  void awake() override;
};
