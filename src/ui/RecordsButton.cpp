/*
 * Ties a Button's click to a dialog: awake() subscribes open(), and onDestroy() takes the listener
 * off again. open() hands the dialog one callback that picks a tab and one that handles its
 * buttons.
 */
#include "ui/RecordsButton.h"

#include "core/Utils.h"
#include "platform/base/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Engine.h"
#include "platform/scene/ObjectTemplate.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "ui/CustomDialog.h"
#include "ui/TabController.h"

REGISTER_COMPONENT(RecordsButton) {
  t.field("panel", &RecordsButton::panel);
}

void RecordsButton::awake() {
  Button* b = getComponent<Button>();
  if (!b) return;
  Ref<RecordsButton> self(this);
  m_listener = b->onClick.add([self] {
    if (RecordsButton* r = self.get()) r->open();
  });
}

void RecordsButton::onDestroy() {
  // m_listener is still 0 when awake() found no Button.
  if (Button* b = getComponent<Button>(); b && m_listener) b->onClick.remove(m_listener);
}

SceneObject* RecordsButton::open() {
  if (!panel) {
    Log::error("content error: RecordsButton \"" + name() + "\" has no panel template");
    return nullptr;
  }
  return CustomDialog::showDialog(
      panel.get(),
      [](SceneObject* d) {
        TabController* tabs = d->getComponentInChildren<TabController>();
        // The TabController selects nothing by itself, so the first tab is clicked here; without
        // one the panel still opens.
        if (Button* first = tabs ? tabs->getButton(0) : nullptr) first->click();
      },
      [](SceneObject* d, const std::string& button) {
        if (button == "btn_cancel") CustomDialog::closeDialog(d);
      });
}
