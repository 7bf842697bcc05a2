/*
 * Recovers from a failed scene load over several frames. beginFrame() first remembers the failed
 * scene in m_failed and requests the menu; a later call, once the menu is current and no request
 * is pending, shows the dialog.
 */
#include "app/SceneFallback.h"

#include "core/Lang.h"

#include "platform/base/Log.h"
#include "platform/scene/Engine.h"
#include "ui/CustomDialog.h"

void SceneFallback::beginFrame() {
  Engine& e = Engine::instance();
  if (e.sceneLoadFailed() && e.sceneName() != MENU_SCENE && m_failed.empty() && e.pendingScene().empty()) {
    m_failed = e.sceneName();
    Log::error("scene \"" + m_failed + "\" did not load; back to the menu");
    e.requestScene(MENU_SCENE);
    return;
  }
  if (m_failed.empty() || e.sceneName() != MENU_SCENE || !e.pendingScene().empty()) return;
  // Cleared before the dialog opens, so one failure is announced once and the next can be caught.
  m_failed.clear();
  CustomDialog::showCommDialog(Lang::text("app.game_not_opened.title"), Lang::text("app.game_not_opened"),
                               Lang::text("common.ok"), Lang::text("app.game_not_opened.close"),
                               [](SceneObject* dlg, const std::string& button) {
                                 if (button == "btn_ok" || button == "btn_cancel") CustomDialog::closeDialog(dlg);
                               });
}
