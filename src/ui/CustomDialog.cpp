/*
 * Builds dialogs from templates and puts them over the canvas. The two stock dialogs supply a
 * template path and an init callback that fills in the texts; both go through the path overload of
 * showDialog, which loads the template and passes it to the overload that does the work. That one
 * creates the dialog without a parent, connects its buttons, runs the init callback and then
 * attaches and stretches it. The caller's button callback is expected to end the dialog with
 * closeDialog.
 */
#include "ui/CustomDialog.h"

#include "platform/base/Log.h"
#include "platform/scene/ObjectTemplate.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/Text.h"

namespace {

// The active object "Canvas" when it carries a canvas.
SceneObject* canvasObject() {
  SceneObject* o = SceneObject::find("Canvas");
  return o && o->getComponent<Canvas>() ? o : nullptr;
}

// A missing text is logged and skipped, so the dialog still appears with its other texts set.
void setText(SceneObject* dialog, const std::string& path, const std::string& value) {
  SceneObject* o = dialog->findChild(path);
  Text* t = o ? o->getComponent<Text>() : nullptr;
  if (!t) {
    Log::error("content error: dialog \"" + dialog->name + "\" has no text \"" + path + "\"");
    return;
  }
  t->text = value;
}

// The set-up of the two stock dialogs.
void setTexts(SceneObject* d, const std::string& title, const std::string& message, const std::string& ok,
              const std::string& cancel) {
  setText(d, "title", title);
  setText(d, "message", message);
  setText(d, "btn_ok/title", ok);
  setText(d, "btn_cancel/title", cancel);
}

}  // namespace

SceneObject* CustomDialog::showDialog(const std::string& templatePath, InitCallback init_cb,
                                      ButtonCallback callback) {
  // Checked before loading, so no template is loaded in a scene that cannot show it. The other
  // overload checks again because it can also be called directly.
  if (!canvasObject()) {
    Log::warning("Can't find Canvas node in current scene.");
    return nullptr;
  }
  auto tpl = Resources::load<ObjectTemplate>(templatePath);
  if (!tpl) {
    Log::error("content error: no dialog template \"" + templatePath + "\"");
    return nullptr;
  }
  return showDialog(tpl.get(), std::move(init_cb), std::move(callback));
}

SceneObject* CustomDialog::showDialog(const ObjectTemplate* tpl, InitCallback init_cb, ButtonCallback callback) {
  SceneObject* canvas = canvasObject();
  if (!canvas) {
    Log::warning("Can't find Canvas node in current scene.");
    return nullptr;
  }
  SceneObject* dialog = tpl ? tpl->instantiate(nullptr) : nullptr;
  if (!dialog) return nullptr;

  Ref<SceneObject> self(dialog);
  // Buttons are connected before init_cb runs: one that init_cb adds does not report to the
  // callback, and one that it renames still reports its template name. The listener holds the
  // dialog through a Ref and drops the press when that is empty.
  for (Button* b : dialog->getComponentsInChildren<Button>()) {
    const std::string name = b->gameObject()->name;
    b->onClick.add([self, name, callback] {
      if (callback && self) callback(self.get(), name);
    });
  }
  // Runs while the dialog has no parent yet, so its contents are ready before it joins the canvas.
  // Code here cannot reach the canvas through the dialog's parents.
  if (init_cb) init_cb(dialog);

  // Over the whole canvas, no offset, upright, at scale 1.
  dialog->setParent(canvas, false);
  Transform& t = dialog->transform();
  RectData& r = t.rect();
  r.anchorMin = {0, 0};
  // Anchors at opposite corners with a zero sizeDelta make the dialog as large as the canvas,
  // whatever size the template had.
  r.anchorMax = {1, 1};
  r.pivot = {0.5f, 0.5f};
  r.sizeDelta = {0, 0};
  r.anchoredPosition = {0, 0};
  const RectData& cr = canvas->transform().rect();
  const glm::vec2 cs = RectLayout::size(canvas);
  // Places the dialog's centred pivot on the canvas centre, measured from the canvas pivot. For an
  // 800 by 600 canvas, pivot (0.5, 0.5) gives (0, 0) and pivot (0, 0) gives (400, 300).
  t.setLocalPosition(glm::vec3(cs * (glm::vec2(0.5f) - cr.pivot), 0.0f));
  t.setLocalScale(glm::vec3(1.0f));
  t.setLocalRotation(glm::quat(1, 0, 0, 0));
  RectLayout::sync(dialog);
  return dialog;
}

SceneObject* CustomDialog::showCommDialog(const std::string& atitle, const std::string& amessage,
                                          const std::string& abtn_ok, const std::string& abtn_cancel,
                                          ButtonCallback callback) {
  return showDialog(
      DIALOG_TEMPLATE, [=](SceneObject* d) { setTexts(d, atitle, amessage, abtn_ok, abtn_cancel); },
      std::move(callback));
}

SceneObject* CustomDialog::showInputDialog(const std::string& text, const std::string& atitle,
                                           const std::string& amessage, const std::string& abtn_ok,
                                           const std::string& abtn_cancel, ButtonCallback callback) {
  return showDialog(
      INPUT_DIALOG_TEMPLATE,
      [=](SceneObject* d) {
        SceneObject* e = d->findChild("edit");
        if (InputField* f = e ? e->getComponent<InputField>() : nullptr) {
          f->setText(text);
          // Enter confirms, as a tap on OK does.
          SceneObject* ok = d->findChild("btn_ok");
          Ref<Button> okButton(ok ? ok->getComponent<Button>() : nullptr);
          // Submitting goes through the button, so the caller's callback gets "btn_ok" and needs
          // no separate case for the keyboard.
          f->onSubmit.add([okButton](const std::string&) {
            if (Button* b = okButton.get()) b->press();
          });
        } else
          Log::error("content error: dialog \"" + d->name + "\" has no input line \"edit\"");
        setTexts(d, atitle, amessage, abtn_ok, abtn_cancel);
      },
      std::move(callback));
}

void CustomDialog::closeDialog(SceneObject* dialog) {
  if (!dialog) return;
  // Detaching takes the dialog off the canvas at once, while the object itself lasts until the end
  // of the frame. A button callback can therefore close its own dialog and still return through
  // it.
  dialog->setParent(nullptr, false);
  SceneObject::destroy(dialog);
}

std::string CustomDialog::inputText(SceneObject* dialog) {
  SceneObject* e = dialog ? dialog->findChild("edit") : nullptr;
  InputField* f = e ? e->getComponent<InputField>() : nullptr;
  return f ? f->text : std::string();
}
