#pragma once
#include <memory>
#include <string>

#include "platform/base/Ref.h"
#include "platform/scene/EngineSystem.h"

class SceneObject;

// The back key (Escape, the phone's back button). It first cancels the
// topmost panel on the canvas that has a "btn_cancel" (a dialog or the
// records screen), as a tap on that button would. Otherwise it asks "Quit?"
// in the menu and "Leave the level?" anywhere else. The game is paused while
// the leave dialog is open (held against games that set the time scale
// themselves); "No" puts back the time scale the game had, "Yes" opens the
// menu. The home button (Input::homePressed) opens the leave dialog straight
// away in any scene but the menu. Where the program cannot quit (a web page),
// the menu's back asks nothing: the page's own back leaves it.
class BackKey : public EngineSystem {
 public:
  static constexpr const char* MENU_SCENE = "menu";

  BackKey();
  explicit BackKey(bool offersQuit);

  int order() const override { return 10; }  // after the UI's clicks
  void beginFrame() override;
  void lateFrame() override;
  void sceneCleared() override;

  // The dialog it opened, while it is open.
  SceneObject* dialog() const;

 private:
  struct State {
    Ref<SceneObject> dialog;
    bool pausing = false;
    float savedTimeScale = 1;
  };
  static bool cancelTopmostPanel();
  bool leaveDialogOpen() const;
  void openLeave();
  void openQuit();
  std::shared_ptr<State> m_state;
  bool m_offersQuit = true;
};
