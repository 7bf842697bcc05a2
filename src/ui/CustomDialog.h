#pragma once
#include <functional>
#include <memory>
#include <string>

class ObjectTemplate;
class SceneObject;

// Panels over the whole UI canvas: a message dialog (title, message, two
// buttons), an input dialog (plus the editable line "edit"), or any panel
// from a template. Every button press goes to the caller's callback with the
// dialog and the pressed button's name; a dialog never closes itself, the
// caller closes it with closeDialog.
class CustomDialog {
 public:
  CustomDialog() = delete;

  using InitCallback = std::function<void(SceneObject* dialog)>;
  using ButtonCallback = std::function<void(SceneObject* dialog, const std::string& button)>;

  static constexpr const char* DIALOG_TEMPLATE = "prefabs/dialog";
  static constexpr const char* INPUT_DIALOG_TEMPLATE = "prefabs/input_dialog";

  // The new dialog under "Canvas", stretched over it; null (and a log line)
  // without a canvas or when the template does not load.
  static SceneObject* showDialog(const ObjectTemplate* tpl, InitCallback init_cb, ButtonCallback callback);
  static SceneObject* showDialog(const std::string& templatePath, InitCallback init_cb, ButtonCallback callback);
  static SceneObject* showCommDialog(const std::string& atitle, const std::string& amessage,
                                     const std::string& abtn_ok, const std::string& abtn_cancel,
                                     ButtonCallback callback);
  // The entered text is not passed on: the callback reads the child "edit".
  static SceneObject* showInputDialog(const std::string& text, const std::string& atitle,
                                      const std::string& amessage, const std::string& abtn_ok,
                                      const std::string& abtn_cancel, ButtonCallback callback);
  // Detaches the dialog from its parent and destroys it at the end of the frame.
  static void closeDialog(SceneObject* dialog);

  // The text of the input dialog's line "edit" (empty when it has none).
  static std::string inputText(SceneObject* dialog);
};
