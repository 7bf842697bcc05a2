#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BackKeyScene.h"
#include "core/GlobalData.h"
#include "core/Utils.h"
#include "platform/audio/Audio.h"
#include "platform/input/Input.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"

namespace {

class PressClickTest : public BackKeyScene {
 protected:
  static int clicks() { return sounds("audio/click"); }
  // Taps `path` and lets an opening panel settle.
  static void press(const std::string& path) {
    tapNamed(path);
    frames(30);
  }
};

// One click per press, whichever kind of button: the menu's settings and
// name buttons, the records screen's tab and ×, the name dialog's OK and
// Cancel, the leave dialog's No and Yes.
TEST_F(PressClickTest, EveryKindOfButtonClicksOncePerPress) {
  ASSERT_TRUE(Engine::instance().loadScene("menu"));
  frames(5);
  const std::vector<std::string> menuTaps = {
      "Canvas/set_buttons/btn_set", "Canvas/set_buttons/btn_shake", "Canvas/set_buttons/btn_shake",
      "Canvas/bottom/btn_records",  "Canvas/records/tabs/tab_2",    "Canvas/records/btn_cancel",
      "Canvas/bottom/btn_name",     "Canvas/dialog/btn_cancel",     "Canvas/bottom/btn_name",
      "Canvas/dialog/btn_ok",
  };
  for (size_t i = 0; i < menuTaps.size(); ++i) {
    press(menuTaps[i]);
    EXPECT_EQ(clicks(), static_cast<int>(i + 1)) << "after " << menuTaps[i];
  }
  EXPECT_EQ(SceneObject::find("Canvas/records"), nullptr) << "× closed the records screen";

  ASSERT_TRUE(Engine::instance().loadScene("template"));
  frames(5);
  Audio::clearLog();
  Input::queueBack();
  frames(30);
  press("Canvas/dialog/btn_cancel");
  EXPECT_EQ(clicks(), 1) << "the leave dialog's No";
  Input::queueBack();
  frames(30);
  tapNamed("Canvas/dialog/btn_ok");
  EXPECT_EQ(clicks(), 2) << "the leave dialog's Yes";
  EXPECT_EQ(Engine::instance().sceneName(), "menu");
}

// The back key on a panel presses its cancel button, and that clicks too.
TEST_F(PressClickTest, BackKeyOnAPanelClicksItsCancel) {
  ASSERT_TRUE(Engine::instance().loadScene("menu"));
  frames(5);
  press("Canvas/bottom/btn_records");
  Audio::clearLog();
  Input::queueBack();
  frames(30);
  EXPECT_EQ(SceneObject::find("Canvas/records"), nullptr);
  EXPECT_EQ(clicks(), 1);
}

// A press whose own handler makes a sound is answered by that sound alone;
// a press with the sound switched off is silent; a button that is not
// interactable neither clicks nor acts.
TEST_F(PressClickTest, OwnSoundReplacesTheClickAndTheSwitchSilencesIt) {
  ASSERT_TRUE(Engine::instance().loadScene("menu"));
  frames(5);
  SceneObject* o = SceneObject::find("Canvas/set_buttons/btn_set");
  ASSERT_NE(o, nullptr);
  Button* b = o->getComponent<Button>();
  int own = b->onClick.add([] { Utils::playAudio("audio/coin"); });
  Audio::clearLog();
  b->press();
  EXPECT_EQ(sounds("audio/coin"), 1);
  EXPECT_EQ(clicks(), 0);
  b->onClick.remove(own);

  b->click();
  EXPECT_EQ(clicks(), 0) << "a click from code is not a player's press";

  GlobalData::setInt("play_sound", 1);
  b->press();
  EXPECT_EQ(clicks(), 0);
  GlobalData::setInt("play_sound", 0);

  b->interactable = false;
  b->press();
  EXPECT_EQ(clicks(), 0);
}

}  // namespace
