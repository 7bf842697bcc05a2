/*
 * Exercises the helpers in Utils that give the player feedback: sounds, floating tips, a stamp,
 * flying coins, one-off tweens and button looks. A helper call builds objects, mostly under the
 * canvas, and their Actions tweens then run as the cases advance frames. Results are read from the
 * scene tree and from the audio log. The fixture provides the canvas, its audio source and the
 * main camera that the helpers look up, and clears the saved settings and the log around each
 * case. Objects that destroy themselves are watched through a Ref, since a raw pointer to them is
 * not valid afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "SceneFixture.h"
#include "core/Actions.h"
#include "core/GlobalData.h"
#include "core/Utils.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/ObjectTemplate.h"
#include "platform/render/Camera.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/Rect.h"
#include "platform/ui/Text.h"

namespace {

// World positions under a scaled canvas are computed through the parent's transform, so they are
// compared with a small tolerance.
bool near(const glm::vec3& a, const glm::vec3& b) { return glm::distance(a, b) < 1e-3f; }

// A canvas with its UI audio source and a main camera at the origin, on
// the game's own feedback templates.
class FeedbackTest : public SceneFixture {
 protected:
  // The base fixture goes first, then the asset root, because the helpers load their templates and
  // clips from it. Deleting the saved settings leaves the sound switch unset, which lets sounds
  // play.
  void SetUp() override {
    SceneFixture::SetUp();
    Resources::setRoot(QUARTET_DEFAULT_ASSETS);
    GlobalData::deleteAll();
    Audio::useRecording();
    Audio::clearLog();
    SceneObject* camObj = SceneObject::create("Main Camera");
    camObj->tag = "MainCamera";
    camObj->addComponent<Camera>();
    canvas = SceneObject::create("Canvas");
    canvas->addComponent<Canvas>();
    canvas->addComponent<CanvasScaler>();
    // Keeps the source from sounding by itself, so entries in the log come from the calls under
    // test.
    canvas->addComponent<AudioSource>()->playOnAwake = false;
  }
  // Settings and audio log are reached through static calls and would outlive the scene, so they
  // are emptied here before the base fixture takes the scene down.
  void TearDown() override {
    GlobalData::deleteAll();
    Audio::clearLog();
    SceneFixture::TearDown();
  }
  int soundsOf(const std::string& clip) const {
    int n = 0;
    for (auto& e : Audio::log())
      if (e.clip == clip) ++n;
    return n;
  }
  SceneObject* canvas = nullptr;
};

TEST_F(FeedbackTest, SoundSwitchSilencesEveryCallUntilTurnedBackOn) {
  // The switch works the other way round from its name: 1 silences and 0 lets sounds through.
  GlobalData::setInt("play_sound", 1);
  Utils::playAudio("audio/click");
  Utils::playAudioInPosition("audio/coin", {0, 0, 10});
  frames(2);
  EXPECT_TRUE(Audio::log().empty());
  EXPECT_EQ(SceneObject::find("audio_obj"), nullptr) << "no sound object either";

  GlobalData::setInt("play_sound", 0);
  Utils::playAudio("audio/click");
  EXPECT_EQ(soundsOf("audio/click"), 1);
  // A call that names no source plays on the canvas's own.
  EXPECT_EQ(Audio::log().back().source, canvas->getComponent<AudioSource>()->instanceId());
  Utils::playAudio("audio/no_such_sound");  // skipped silently
  EXPECT_EQ(Audio::log().size(), 1u);
}

TEST_F(FeedbackTest, DelayedSoundWaitsInGameTimeAndKeepsItsVolumeOnTheSource) {
  auto* host = canvas->getComponent<AudioSource>();
  // The 0.5 s delay is 30 frames: nothing is logged after 20, and the sound is there after 35.
  Utils::playAudio("audio/coin", false, 0.4f, host, 0.5f);
  GlobalData::setInt("play_sound", 1);  // read at the call, not when it plays
  frames(20);
  EXPECT_EQ(soundsOf("audio/coin"), 0);
  frames(15);
  ASSERT_EQ(soundsOf("audio/coin"), 1);
  EXPECT_FLOAT_EQ(host->volume, 0.4f);
  // The volume is applied twice, once on the source and once as the one-shot factor: 0.4 * 0.4 =
  // 0.16.
  EXPECT_NEAR(Audio::log().back().volume, 0.16f, 1e-6) << "source volume times the one-shot factor";
}

TEST_F(FeedbackTest, PositionalSoundFallsWithDistanceAndCleansUp) {
  struct Case {
    float distance;
    float volume;
  };
  // The volumes fit 1 - distance / 100, held at 0: 50 gives 0.5, and 150 would give -0.5. Distance
  // counts from the camera, which the fixture leaves at the origin.
  for (Case c : {Case{0, 1.0f}, Case{50, 0.5f}, Case{150, 0.0f}}) {
    Utils::playAudioInPosition("audio/click", {0, 0, c.distance});
    SceneObject* o = SceneObject::find("audio_obj");
    ASSERT_NE(o, nullptr) << "created even when silent, at " << c.distance;
    EXPECT_EQ(o->transform().position(), glm::vec3(0, 0, c.distance));
    EXPECT_FLOAT_EQ(o->getComponent<AudioSource>()->volume, c.volume);
    EXPECT_NEAR(Audio::log().back().volume, c.volume, 1e-6);
    Ref<SceneObject> ro(o);
    frames(90);  // the click is far shorter than 1.5 s
    EXPECT_FALSE(ro) << "destroyed after the clip";
  }
  // The silent sound at distance 150 is logged as well, which is why the count is 3.
  EXPECT_EQ(soundsOf("audio/click"), 3);
}

TEST_F(FeedbackTest, TipRisesFadesAndDestroysItselfWithItsColourAndIcon) {
  SceneObject* tip = Utils::tipText({10, 20, 0}, "+1", 1.0f, 0.5f, "fff600", "coin");
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->parent(), canvas);
  Text* title = tip->findChild("title")->getComponent<Text>();
  EXPECT_EQ(title->text, "+1");
  EXPECT_EQ(title->color, Utils::HexToColor("fff600"));
  SceneObject* icon = tip->findChild("icon");
  EXPECT_TRUE(icon->activeSelf());
  EXPECT_NE(icon->getComponent<Image>()->sprite, nullptr) << "\"coin\" found among the sprites";
  EXPECT_EQ(tip->transform().localScale(), glm::vec3(1.5f, 1.5f, 1));
  EXPECT_EQ(tip->transform().localPosition(), glm::vec3(10, 20, 0));

  Ref<SceneObject> r(tip);
  frames(30);  // the delay
  // Rising 100 units in 1 s makes about 1.7 units a frame, so a tolerance of 2 allows for one
  // frame more or less.
  EXPECT_NEAR(tip->transform().localPosition().y, 20, 2.0);
  frames(30);
  // 30 frames into the 1 s rise, half of the 100 units are done: 20 + 50 = 70.
  EXPECT_NEAR(tip->transform().localPosition().y, 70, 2.0) << "half way up";
  EXPECT_LT(title->color.a, 0.6f) << "fading with the same timing";
  // 93 frames in all, or 1.55 s, just past the 0.5 s delay plus the 1 s rise.
  frames(33);
  EXPECT_FALSE(r) << "gone after its rise";
}

TEST_F(FeedbackTest, TipColourNeedsExactlySixDigitsAndTheShortFormSitsAboveTheCentre) {
  // Called on the spot to read the template's own title colour as the reference. The probe is
  // destroyed immediately so that it is not left in the scene for the tips that follow.
  auto templateColor = [] {
    SceneObject* t = SceneObject::instantiate("prefabs/tip_text");
    Color c = t->findChild("title")->getComponent<Text>()->color;
    SceneObject::destroyImmediate(t);
    return c;
  }();
  // The leading # makes seven characters, so the colour is not applied and the template's stays.
  SceneObject* a = Utils::tipText({0, 0, 0}, "a", 1, 0, "#fff600");
  EXPECT_EQ(a->findChild("title")->getComponent<Text>()->color, templateColor);
  EXPECT_FALSE(a->findChild("icon")->activeSelf());
  SceneObject* b = Utils::tipText("b", 1, 0);
  EXPECT_EQ(b->transform().localPosition(), glm::vec3(0, 200, 0));
  SceneObject* c = Utils::tipText({0, 0, 0}, "c", 1, 0, "", "sprites/no_such_icon");
  EXPECT_TRUE(c->findChild("icon")->activeSelf()) << "activated even when the sprite is missing";
}

TEST_F(FeedbackTest, StampIsTiltedPopsAndStaysItsTimeAfterTheLongestTween) {
  SceneObject* seal = Utils::showSealText("Level Completed!", 0.25f, 1.0f);
  ASSERT_NE(seal, nullptr);
  EXPECT_EQ(seal->getComponent<Text>()->text, "Level Completed!");
  EXPECT_EQ(seal->transform().localPosition(), glm::vec3(-100, 250, 0));
  EXPECT_NEAR(seal->transform().localEulerAngles().z, 25, 1e-3);
  float longest = 0;
  float peak = 0;
  // The expected lifetime is taken from the tweens on the stamp itself, so it follows the
  // template's timings: the latest end of delay plus duration, then the 1 s stay.
  for (Actions* a : seal->getComponents<Actions>()) longest = std::max(longest, a->duration + a->delay);
  Ref<SceneObject> r(seal);
  int f = 0;
  // Ends when the stamp is gone; the limit of 300 frames, 5 s, keeps the loop finite if it stays.
  for (; f < 300 && r; ++f) {
    frames(1);
    // The stamp may be destroyed within the frame just run, so r is tested again before the raw
    // pointer is read.
    if (r) peak = std::max(peak, seal->transform().localScale().x);
  }
  EXPECT_GT(peak, 1.05f) << "pops in with an overshoot";
  EXPECT_NEAR(f / 60.0f, longest + 1.0f, 3.0f / 60);
}

TEST_F(FeedbackTest, FlyingCoinsLeaveLastFirstAndReportAsTheyArrive) {
  const glm::vec3 from(100, 100, 0), to(500, 900, 0);
  std::vector<int> arrived;
  size_t before = canvas->childCount();
  Utils::coinsFlyToPosition(3, from, to, [&](int32_t j) { arrived.push_back(j); }, 2.0f, 50.0f);
  // The new coins are the children added after the count taken above. They are copied out because
  // the canvas's own list shrinks as coins arrive.
  std::vector<SceneObject*> coins(canvas->children().begin() + static_cast<long>(before), canvas->children().end());
  ASSERT_EQ(coins.size(), 3u) << "all three at once";
  for (SceneObject* c : coins) {
    EXPECT_TRUE(near(c->transform().position(), from));
    for (Actions* a : c->getComponents<Actions>()) {
      if (a->type == Actions::ScaleTo) {
        EXPECT_EQ(a->scaleFrom, glm::vec3(2));
      }
    }
  }
  // Each coin waits 0.05 s for every coin created after it: (3 - 1 - j) * 0.05 gives 0.1, 0.05 and
  // 0.
  EXPECT_FLOAT_EQ(coins[0]->getComponent<Actions>()->delay, 0.1f);
  EXPECT_FLOAT_EQ(coins[1]->getComponent<Actions>()->delay, 0.05f);
  EXPECT_FLOAT_EQ(coins[2]->getComponent<Actions>()->delay, 0.0f);
  // 0.04 s is shorter than the 0.05 s between departures, so only the coin without a delay has
  // moved.
  frames(1, 0.04f);
  EXPECT_TRUE(near(coins[0]->transform().position(), from));
  EXPECT_TRUE(near(coins[1]->transform().position(), from));
  EXPECT_FALSE(near(coins[2]->transform().position(), from)) << "the last coin leaves at once";
  // The frame in which a delay runs out does not move the coin yet. Coin 1's ends in the second
  // frame, at 0.08 s, so it moves in the third; coin 0's ends in the third, at 0.12 s, so it is
  // still at the start.
  frames(2, 0.04f);
  EXPECT_FALSE(near(coins[1]->transform().position(), from));
  EXPECT_TRUE(near(coins[0]->transform().position(), from));
  frames(60);
  EXPECT_EQ(arrived, (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(canvas->childCount(), static_cast<int>(before)) << "every coin destroyed on arrival";
}

// Without a canvas nothing can be shown: each call writes one line and makes
// nothing, instead of failing silently.
TEST_F(FeedbackTest, WithoutACanvasEachHelperWritesOneLineAndMakesNothing) {
  SceneObject::destroyImmediate(canvas);
  // Held here for the whole case, because the lambdas below pass on the bare pointer from
  // coin.get().
  auto coin = Resources::load<ObjectTemplate>("prefabs/coin");
  struct Case {
    const char* what;
    std::function<void()> call;
  };
  // One entry per helper that needs the canvas. The stamp's text contains a line break, yet its
  // case must still produce a single log line.
  const Case cases[] = {
      {"tip", [] { EXPECT_EQ(Utils::tipText("+1", 1, 0), nullptr); }},
      {"stamp", [] { EXPECT_EQ(Utils::showSealText("Level\nCompleted!", 0.25f, 1), nullptr); }},
      {"coins", [] { Utils::coinsFlyToPosition(5, {0, 0, 0}, {1, 1, 0}, nullptr, 1, 100); }},
      {"gem", [&] { EXPECT_EQ(Utils::flyRubyTo(coin.get(), {0, 0, 0}, {1, 1, 0}), nullptr); }},
      {"effect", [&] { Utils::showRandomEffect(coin.get(), Utils::makeRect(0, 0, 10, 10), {0, 0, 0}); }},
      {"sound", [] { Utils::playAudio("audio/click"); }},
  };
  const size_t roots = Engine::instance().roots().size();
  for (const Case& c : cases) {
    // A new capture for each case, so the count covers that one call. The number of root objects
    // is compared too, to catch anything created and then left without a parent.
    LogCapture log;
    c.call();
    ASSERT_EQ(log.lines().size(), 1u) << c.what;
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // rest of the line free.
    EXPECT_EQ(log.lines()[0].rfind("Can't find Canvas node in current scene.", 0), 0u) << log.lines()[0];
    EXPECT_EQ(Engine::instance().roots().size(), roots) << c.what;
  }
  EXPECT_TRUE(Audio::log().empty());
}

TEST_F(FeedbackTest, OneOffTweensEachAddTheirOwnComponentAndRemoveIt) {
  SceneObject* o = SceneObject::create("box");
  o->transform().setPosition({1, 0, 0});
  int first = 0, second = 0, scaled = 0;
  Utils::MoveTo(o->transform(), 0.5f, {5, 0, 0}, true, [&] { ++first; });
  // A second move on the same transform does not replace the first: both run and both report their
  // end.
  Utils::MoveTo(o->transform(), 1.0f, {1, 0, 0}, true, [&] { ++second; });
  Utils::ScaleTo(o->transform(), 0.25f, {2, 2, 2}, false, [&] { ++scaled; });
  Utils::RotateTo(o->transform(), 0.25f, {0, 90, 0}, false);
  EXPECT_EQ(o->getComponents<Actions>().size(), 4u);
  // 20 frames are 0.33 s, past the two tweens of 0.25 s but not the moves of 0.5 s and 1 s, so two
  // components remain.
  frames(20);
  EXPECT_EQ(scaled, 1);
  EXPECT_EQ(o->transform().localScale(), glm::vec3(2));
  EXPECT_NEAR(o->transform().localEulerAngles().y, 90, 1e-3);
  EXPECT_EQ(o->getComponents<Actions>().size(), 2u) << "finished ones are removed";
  frames(50);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_TRUE(o->getComponents<Actions>().empty());
}

TEST_F(FeedbackTest, ButtonLookSwapsTheSelectedImage) {
  SceneObject* btn = SceneObject::create("btn");
  // The helpers find the two pictures by these child names, and setButtonSel shows one and hides
  // the other.
  SceneObject* sel = SceneObject::create("image_sel", btn);
  SceneObject* img = SceneObject::create("image", btn);
  Utils::setButtonSel(btn, true);
  EXPECT_TRUE(sel->activeSelf());
  EXPECT_FALSE(img->activeSelf());
  EXPECT_TRUE(Utils::isButtonSelected(btn));
  Utils::setButtonSel(btn, false);
  EXPECT_FALSE(Utils::isButtonSelected(btn));
  EXPECT_TRUE(img->activeSelf());
  // With the button itself inactive, setButtonSel(btn, true) does not make it count as selected,
  // because the query asks for visibility in the scene and not for the picture's own switch.
  btn->setActive(false);
  Utils::setButtonSel(btn, true);
  EXPECT_FALSE(Utils::isButtonSelected(btn)) << "selected means shown in the scene";
}

}  // namespace
