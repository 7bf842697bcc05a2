/*
 * Checks what happens when the game is hidden and shown again. Hiding silences the sound and, in a
 * running level, also pauses play; showing brings back the sound alone, and play waits for a tap
 * on the gear. The result of the hiding call tells whether that call paused a level, and comparing
 * the game clock before and after shows whether play really stood still.
 */
#include <gtest/gtest.h>

#include "BackKeyScene.h"

#include <functional>
#include <string>

#include "app/Backgrounding.h"
#include "core/GlobalData.h"
#include "platform/audio/Audio.h"
#include "platform/base/Time.h"
#include "platform/scene/SceneObject.h"

namespace {

class BackgroundingTest : public BackKeyScene {
 protected:
  // Silencing is global, so a test that stops at a failed ASSERT while hidden would otherwise
  // leave the tests after it without sound.
  void TearDown() override {
    Audio::setSilenced(false);
    BackKeyScene::TearDown();
  }
  // Counts inactive parents too: a button in a closed panel is not shown, and neither is a missing
  // one.
  static bool shown(const std::string& path) {
    SceneObject* o = SceneObject::find(path);
    return o && o->activeInHierarchy();
  }
};

// Hidden mid-level: play stops behind the game's own pause panel, and
// coming back does not start it again.
TEST_F(BackgroundingTest, HiddenInPlayPausesAndShownStaysPaused) {
  for (const char* scene : {"balloongun", "nogravityrace", "balloonrace"}) {
    SCOPED_TRACE(scene);
    GlobalData::deleteAll();
    ASSERT_TRUE(Engine::instance().loadScene(scene));
    frames(3);
    tapNamed(std::string(scene) == "balloongun" ? "Canvas/main/bottom/btn_play" : "Canvas/normal/btn_play");
    frames(30);
    ASSERT_TRUE(shown("Canvas/set_buttons/btn_set/pause")) << "in play";

    EXPECT_TRUE(Backgrounding::hidden());
    EXPECT_TRUE(Audio::silenced());
    EXPECT_FALSE(Backgrounding::hidden()) << "a second hide leaves the pause as it is";
    frames(5);
    const double t0 = Time::time();
    Backgrounding::shown();
    EXPECT_FALSE(Audio::silenced());
    seconds(1);
    EXPECT_EQ(Time::time(), t0) << "still paused after coming back";
    EXPECT_TRUE(shown("Canvas/set_buttons/btn_sound")) << "the pause panel shows";
    EXPECT_EQ(Engine::instance().sceneName(), scene);
    // The player resumes with the gear.
    tapNamed("Canvas/set_buttons/btn_set");
    seconds(1);
    EXPECT_GT(Time::time(), t0) << "the gear resumes play";
  }
}

TEST_F(BackgroundingTest, OutOfPlayOnlyTheSoundStops) {
  ASSERT_TRUE(Engine::instance().loadScene("menu"));
  frames(3);
  EXPECT_FALSE(Backgrounding::hidden());
  EXPECT_TRUE(Audio::silenced());
  // The sound is still off from the hide in the menu, as nothing has called shown() yet; the
  // single call at the end must bring it back after two hides.
  ASSERT_TRUE(Engine::instance().loadScene("nogravityrace"));
  frames(3);
  EXPECT_FALSE(Backgrounding::hidden()) << "the start screen has nothing to pause";
  EXPECT_FALSE(shown("Canvas/set_buttons/btn_sound"));
  Backgrounding::shown();
  EXPECT_FALSE(Audio::silenced());
}

}  // namespace
