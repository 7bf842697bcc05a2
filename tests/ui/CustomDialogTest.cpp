/*
 * Opens dialogs through CustomDialog and checks their placement, texts, button reports and
 * closing. Some come from the game's own templates, others from one parsed here. Each needs an
 * object with a Canvas component to hang under, and button presses come back through a callback
 * with the dialog and the button's name. A press leaves the dialog open; the caller has to close
 * it.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/UiFixture.h"
#include "platform/base/Log.h"
#include "platform/scene/ObjectTemplate.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/UI.h"
#include "ui/CustomDialog.h"

namespace {

class CustomDialogTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    Resources::setRoot(QUARTET_DEFAULT_ASSETS);  // the game's own dialog templates
  }
  // The ASSERT needs a function returning void, and a failure leaves only this helper, so the
  // calling test goes on.
  static void tapChild(SceneObject* d, const std::string& path) {
    ASSERT_TRUE(queueTapOn(d->findChild(path))) << path;
    frames(2);
  }
  // A template built in place: a panel off the centre, turned and scaled,
  // with buttons "btn_ok", "btn_cancel" and "btn_more".
  static ObjectTemplate threeButtons() {
    ObjectTemplate t;
    t.file = "(test)";
    // The offset, turn and scale give the covering test something to override. The three visible
    // buttons are 150 wide and 300 apart, so they do not overlap, while "btn_hidden" starts
    // inactive to show which buttons get wired.
    t.json = Json::parse(R"({"name": "panel", "position": [40, 30, 5], "rotation": [0, 0, 30], "scale": [2, 2, 2],
      "rect": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [100, 100], "anchoredPosition": [40, 30]},
      "components": [{"type": "Image"}],
      "children": [
        {"name": "btn_ok", "rect": {"anchoredPosition": [-300, 0], "sizeDelta": [150, 100]}, "components": [{"type": "Image"}, {"type": "Button"}]},
        {"name": "btn_cancel", "rect": {"anchoredPosition": [0, 0], "sizeDelta": [150, 100]}, "components": [{"type": "Image"}, {"type": "Button"}]},
        {"name": "btn_more", "rect": {"anchoredPosition": [300, 0], "sizeDelta": [150, 100]}, "components": [{"type": "Image"}, {"type": "Button"}]},
        {"name": "btn_hidden", "active": false, "rect": {"sizeDelta": [150, 100]}, "components": [{"type": "Image"}, {"type": "Button"}]}
      ]})");
    return t;
  }
  // Presses in the order they arrive, each with the dialog that reported it.
  std::vector<std::pair<SceneObject*, std::string>> presses;
  CustomDialog::ButtonCallback record() {
    return [this](SceneObject* d, const std::string& b) { presses.emplace_back(d, b); };
  }
};

TEST_F(CustomDialogTest, MessageDialogShowsItsTextsAndStaysOpenUntilClosed) {
  makeCanvas();
  SceneObject* d = CustomDialog::showCommDialog("A", "B", "OK", "Cancel", record());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(SceneObject::find("Canvas/dialog"), d) << "directly under the canvas";
  EXPECT_EQ(textOf(d, "title"), "A");
  EXPECT_EQ(textOf(d, "message"), "B");
  EXPECT_EQ(textOf(d, "btn_ok/title"), "OK");
  EXPECT_EQ(textOf(d, "btn_cancel/title"), "Cancel");
  frames(20);  // past the pop-in

  tapChild(d, "btn_cancel");
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_EQ(presses[0], std::make_pair(d, std::string("btn_cancel")));
  frames(5);
  EXPECT_EQ(SceneObject::find("Canvas/dialog"), d) << "a press does not close it";
  tapChild(d, "btn_ok");
  ASSERT_EQ(presses.size(), 2u);
  EXPECT_EQ(presses[1].second, "btn_ok");

  // Taken before closing, since only a Ref can tell afterwards whether the object still exists.
  Ref<SceneObject> ref(d);
  CustomDialog::closeDialog(d);
  // Reading through d is still valid here because destruction waits for the end of the frame.
  EXPECT_EQ(d->parent(), nullptr) << "detached at once";
  EXPECT_TRUE(ref) << "destroyed at the end of the frame";
  frames(1);
  EXPECT_FALSE(ref);
}

TEST_F(CustomDialogTest, CoversTheCanvasWhateverTheTemplateSays) {
  Screen::setSize(800, 600);
  SceneObject* canvas = makeCanvas();
  auto* scaler = canvas->getComponent<CanvasScaler>();
  // At a constant scale of 1 a UI unit is one pixel, so the layout size and the screen rectangle
  // can both be compared with 800 x 600.
  scaler->uiScaleMode = CanvasScaler::ConstantPixelSize;
  scaler->scaleFactor = 1;
  ObjectTemplate tpl = threeButtons();
  SceneObject* d = CustomDialog::showDialog(&tpl, nullptr, nullptr);
  ASSERT_NE(d, nullptr);
  frames(1);
  const RectData& r = d->transform().rect();
  EXPECT_EQ(r.anchorMin, glm::vec2(0, 0));
  EXPECT_EQ(r.anchorMax, glm::vec2(1, 1));
  EXPECT_EQ(r.pivot, glm::vec2(0.5f, 0.5f));
  EXPECT_EQ(r.anchoredPosition, glm::vec2(0, 0));
  EXPECT_EQ(RectLayout::size(d), glm::vec2(800, 600));
  EXPECT_EQ(RectLayout::screenRect(d), Rect(0, 0, 800, 600));
  EXPECT_EQ(d->transform().localScale(), glm::vec3(1));
  // glm takes w first, so this is the identity: the template's 30 degree turn is gone.
  EXPECT_EQ(d->transform().localRotation(), glm::quat(1, 0, 0, 0));
}

TEST_F(CustomDialogTest, EveryActiveButtonReportsItsNameAndNoCallbackIsFine) {
  makeCanvas();
  ObjectTemplate tpl = threeButtons();
  // A marker that is never dereferenced. Starting non-null, it can only become nullptr if the
  // set-up ran and saw no parent.
  SceneObject* parentAtSetUp = reinterpret_cast<SceneObject*>(1);
  SceneObject* d = CustomDialog::showDialog(&tpl, [&](SceneObject* dlg) { parentAtSetUp = dlg->parent(); }, record());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(parentAtSetUp, nullptr) << "the set-up runs before the dialog joins the canvas";
  frames(1);
  tapChild(d, "btn_more");
  tapChild(d, "btn_ok");
  d->findChild("btn_hidden")->setActive(true);
  // click() is called directly, without a pointer, so only the missing callback can keep the count
  // at 2.
  d->findChild("btn_hidden")->getComponent<Button>()->click();
  ASSERT_EQ(presses.size(), 2u) << "a button inactive at creation was not wired";
  EXPECT_EQ(presses[0].second, "btn_more");
  EXPECT_EQ(presses[1].second, "btn_ok");

  // The same template serves a second time. The first dialog is still open beneath, so an
  // unchanged count also shows that the tap did not reach it.
  SceneObject* silent = CustomDialog::showDialog(&tpl, nullptr, nullptr);
  frames(1);
  tapChild(silent, "btn_ok");
  EXPECT_EQ(presses.size(), 2u);
  EXPECT_TRUE(silent->parent()) << "still open";
}

TEST_F(CustomDialogTest, WithoutACanvasNothingIsShown) {
  LogCapture log;
  EXPECT_EQ(CustomDialog::showCommDialog("A", "B", "OK", "Cancel", record()), nullptr);
  SceneObject::create("Canvas");  // the name alone is not a canvas
  EXPECT_EQ(CustomDialog::showInputDialog("x", "A", "B", "OK", "Cancel", record()), nullptr);
  // One message for each of the two attempts.
  EXPECT_EQ(log.count("Can't find Canvas node in current scene."), 2);
  frames(2);
  EXPECT_TRUE(presses.empty());
  // The one root is the plain object created above.
  EXPECT_EQ(Engine::instance().roots().size(), 1u) << "no dialog was made";
}

TEST_F(CustomDialogTest, InputDialogStartsWithTheTextAndTheCallerReadsTheEdit) {
  makeCanvas();
  std::string entered;
  SceneObject* d = CustomDialog::showInputDialog("Ann", "Name", "Type it", "Save", "Back",
                                                 [&](SceneObject* dlg, const std::string& b) {
                                                   // The text is read at the moment of the press, while
                                                   // the dialog and its field still exist.
                                                   if (b == "btn_ok") entered = CustomDialog::inputText(dlg);
                                                 });
  ASSERT_NE(d, nullptr);
  auto* field = d->findChild("edit")->getComponent<InputField>();
  EXPECT_EQ(field->text, "Ann");
  EXPECT_EQ(textOf(d, "title"), "Name");
  EXPECT_EQ(textOf(d, "btn_ok/title"), "Save");
  EXPECT_EQ(textOf(d, "btn_cancel/title"), "Back");
  // Lets the pop-in finish, so the tap meets the field in its final place.
  frames(20);
  tapChild(d, "edit");
  ASSERT_TRUE(field->isFocused());
  // Typing appends to the text given at the start: "Ann" + "ie".
  InputField::typeText("ie");
  // Tapping the button also takes the focus from the field, and the edit must survive that.
  tapChild(d, "btn_ok");
  EXPECT_EQ(entered, "Annie");
}

}  // namespace
