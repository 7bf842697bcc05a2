/*
 * Shows the stored player name on a label and lets a button press edit it in an input dialog.
 * Confirming cleans the text, stores it and refreshes the label from the store, so the label and
 * the saved name agree.
 */
#include "ui/PlayerNameButton.h"

#include "core/GlobalData.h"
#include "core/Lang.h"
#include "core/Utils.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "ui/CustomDialog.h"

REGISTER_COMPONENT(PlayerNameButton) {
  t.field("label", &PlayerNameButton::label);
  t.field("emptyText", &PlayerNameButton::emptyText);
}

void PlayerNameButton::awake() {
  Button* b = getComponent<Button>();
  if (!b) return;
  Ref<PlayerNameButton> self(this);
  m_listener = b->onClick.add([self] {
    if (PlayerNameButton* p = self.get()) p->openDialog();
  });
}

void PlayerNameButton::onDestroy() {
  // A zero m_listener means awake() found no button and there is nothing to take back.
  if (Button* b = getComponent<Button>(); b && m_listener) b->onClick.remove(m_listener);
}

void PlayerNameButton::start() { refresh(); }

void PlayerNameButton::refresh() {
  std::string name = GlobalData::stringByKey(GlobalData::KEY_PLAYER_NAME, "");
  if (Text* t = label.get()) t->text = name.empty() ? Lang::text(emptyText) : name;
}

// Trims blanks at both ends and keeps at most maxChars characters; text of blanks alone gives "".
// With a limit of 5, "José María" is cut before the M and trimmed again to "José".
std::string PlayerNameButton::cleanName(const std::string& text, int maxChars) {
  size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = text.find_last_not_of(" \t");
  std::string s = text.substr(b, e - b + 1);
  // Count code points by their lead bytes; cut before the one over the limit.
  int chars = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // In UTF-8, bytes of the form 10xxxxxx continue a character. Skipping them means a cut falls
    // on a lead byte and does not split a letter.
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    if (chars == maxChars) {
      s.resize(i);
      size_t end = s.find_last_not_of(" \t");
      s.resize(end == std::string::npos ? 0 : end + 1);
      break;
    }
    ++chars;
  }
  return s;
}

void PlayerNameButton::openDialog() {
  Ref<PlayerNameButton> self(this);
  SceneObject* d = CustomDialog::showInputDialog(
      GlobalData::stringByKey(GlobalData::KEY_PLAYER_NAME, ""), Lang::text("menu.your_name"), Lang::text("menu.name_hint"),
      Lang::text("common.ok"), Lang::text("common.cancel"),
      [self](SceneObject* dlg, const std::string& button) {
        if (button == "btn_ok") {
          // The name is read before the dialog closes and stored even if this button is gone by
          // then. A blank entry keeps the old name, yet the dialog still closes.
          std::string name = cleanName(CustomDialog::inputText(dlg), MAX_LENGTH);
          if (!name.empty()) GlobalData::setString(GlobalData::KEY_PLAYER_NAME, name);
          if (PlayerNameButton* p = self.get()) p->refresh();
        }
        if (button == "btn_ok" || button == "btn_cancel") CustomDialog::closeDialog(dlg);
      });
  SceneObject* e = d ? d->findChild("edit") : nullptr;
  if (InputField* f = e ? e->getComponent<InputField>() : nullptr) {
    // The limit is set on the field after its text is filled in; cleanName applies the same limit
    // again on OK.
    f->characterLimit = MAX_LENGTH;
    f->activate();  // ready to type, as a phone brings up its keyboard
  }
}
