#pragma once
#include <memory>
#include <string>

#include "platform/scene/Component.h"

class ObjectTemplate;

// Opens the records screen (`panel`, shown as a dialog over the canvas) when
// the Button on its object is clicked, with its first tab selected. On the
// screen, "btn_cancel" closes it. (The developer's toolkit scene is opened
// with `--scene toolkit`, not from a player's screen.)
class RecordsButton : public Component {
 public:
  std::shared_ptr<ObjectTemplate> panel;

  // What a click does; returns the screen (null when it could not be built).
  SceneObject* open();

  void awake() override;
  void onDestroy() override;

 private:
  int m_listener = 0;
};
