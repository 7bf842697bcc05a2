/*
 * Turns back and home presses into a press on an open panel's cancel button or into a yes/no
 * dialog, and holds the time scale at 0 while the leave dialog stands. beginFrame opens that
 * dialog and saves the game's scale, lateFrame forces 0 again each frame, and the hold ends in the
 * dialog's answer, in lateFrame or in sceneCleared. These paths share one State, where `pausing`
 * says whether savedTimeScale is still owed to the game.
 */
#include "app/BackKey.h"

#include "core/Lang.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "ui/CustomDialog.h"

BackKey::BackKey() : m_state(std::make_shared<State>()) {}
BackKey::BackKey(bool offersQuit) : m_state(std::make_shared<State>()), m_offersQuit(offersQuit) {}

bool BackKey::leaveDialogOpen() const {
  return m_state->pausing && m_state->dialog && !m_state->dialog->isDestroying();
}

SceneObject* BackKey::dialog() const { return m_state->dialog.get(); }

// Walks the canvas children from last to first and looks only at each panel's direct children. A
// panel without a usable btn_cancel does not end the search; the one below it is tried next.
bool BackKey::cancelTopmostPanel() {
  SceneObject* canvas = SceneObject::find("Canvas");
  if (!canvas) return false;
  const auto& kids = canvas->children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    SceneObject* panel = *it;
    if (!panel->activeSelf() || panel->isDestroying()) continue;
    for (SceneObject* c : panel->children()) {
      if (c->name != "btn_cancel" || !c->activeSelf()) continue;
      if (Button* b = c->getComponent<Button>(); b && b->isInteractable()) {
        b->press();
        return true;
      }
    }
  }
  return false;
}

void BackKey::beginFrame() {
  const bool inMenu = Engine::instance().sceneName() == MENU_SCENE;
  if (Input::homePressed() && !inMenu && !leaveDialogOpen()) {
    openLeave();
    return;
  }
  if (!Input::backPressed()) return;
  if (cancelTopmostPanel()) return;
  if (!inMenu)
    openLeave();
  else if (m_offersQuit)
    openQuit();
}

void BackKey::openLeave() {
  // The callback holds the state weakly, so an answer that comes after this BackKey is gone does
  // nothing.
  std::weak_ptr<State> weak = m_state;
  SceneObject* d = CustomDialog::showCommDialog(
      Lang::text("dialog.leave.title"), Lang::text("dialog.leave.message"), Lang::text("common.yes"), Lang::text("common.no"),
      [weak](SceneObject* dlg, const std::string& button) {
        auto st = weak.lock();
        if (!st || (button != "btn_ok" && button != "btn_cancel")) return;
        CustomDialog::closeDialog(dlg);
        // Cleared before the scale is set, or the next lateFrame would still take the game as
        // held.
        st->pausing = false;
        if (button == "btn_ok") {
          Time::setTimeScale(1);
          Engine::instance().requestScene(MENU_SCENE);
        } else {
          Time::setTimeScale(st->savedTimeScale);
        }
      });
  // Without a dialog nothing could end the pause, so the state and the time scale stay untouched.
  if (!d) return;
  m_state->dialog = Ref<SceneObject>(d);
  // Has to be read before the scale is set to 0 below, or "No" would bring back a stopped game.
  m_state->savedTimeScale = Time::timeScale();
  m_state->pausing = true;
  Time::setTimeScale(0);
}

// Leaves `pausing` false, so this dialog does not stop time and leaveDialogOpen() does not count
// it.
void BackKey::openQuit() {
  SceneObject* d = CustomDialog::showCommDialog(Lang::text("dialog.quit.title"), Lang::text("dialog.quit.message"), Lang::text("common.yes"), Lang::text("common.no"),
                                                [](SceneObject* dlg, const std::string& button) {
                                                  if (button == "btn_ok") Engine::instance().requestQuit();
                                                  if (button == "btn_ok" || button == "btn_cancel")
                                                    CustomDialog::closeDialog(dlg);
                                                });
  m_state->dialog = Ref<SceneObject>(d);
}

void BackKey::lateFrame() {
  State& st = *m_state;
  if (!st.pausing) return;
  if (st.dialog && !st.dialog->isDestroying()) {
    // A scale the game set in answer to the player's press or release behind
    // the dialog (the astronaut let go: 0.75) is the one play goes on with; a
    // game that sets its scale every frame regardless is only held off.
    const float asked = Time::timeScale();
    // A scale of 0 is what the last hold left behind, not a wish of the game, so it is not saved.
    if (asked != 0 && (Input::getMouseButtonDown(0) || Input::getMouseButtonUp(0))) st.savedTimeScale = asked;
    Time::setTimeScale(0);
  } else {
    // Gone without an answer: the game goes on as it was.
    Time::setTimeScale(st.savedTimeScale);
    st.pausing = false;
  }
}

// A hold must not carry over into the next scene. After "Yes" `pausing` is already false, so the
// scale of 1 set there stands.
void BackKey::sceneCleared() {
  if (m_state->pausing) Time::setTimeScale(m_state->savedTimeScale);
  m_state->pausing = false;
  m_state->dialog = nullptr;
}
