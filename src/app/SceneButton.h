#pragma once
#include <string>

#include "platform/scene/Component.h"

// Opens a scene by name when the Button on the same object is clicked, with
// the click sound (unless "play_sound" is 1). A scene that does not exist is
// reported and the current one stays.
class SceneButton : public Component {
 public:
  std::string sceneName;

  // What the click does (also for tests and demo players).
  void open();

  void awake() override;
  void onDestroy() override;

 private:
  int m_listener = 0;
};
