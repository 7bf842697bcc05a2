// The Balloon Gun's screens read cleanly: on the Retry screen, with the
// settings popped out, nothing covers anything else, and the buttons leave
// the player figure in view.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "BalloonGunTestKit.h"
#include "balloongun/Killer.h"
#include "balloongun/Me.h"
#include "platform/physics/Collider.h"
#include "platform/ui/Font.h"
#include "platform/ui/Rect.h"
#include "platform/ui/RectLayout.h"

namespace {

struct Box {
  std::string name;
  Rect r;
};

class BalloonGunLayoutTest : public BalloonGunFixture {
 protected:
  // The screen box of the ink of a text (its measured size about its centre).
  static Rect ink(SceneObject* o) {
    Text* t = o->getComponent<Text>();
    Rect screen = RectLayout::screenRect(o);
    Rect local = RectLayout::localRect(o);
    float scale = local.width > 0 ? screen.width / local.width : 1.0f;
    glm::vec2 m = glm::vec2(Font::measure(t->text, t->spec(t->effectiveFontSize()))) * scale;
    glm::vec2 c = screen.center();
    return Rect::fromMinMax(c - m * 0.5f, c + m * 0.5f);
  }
  // The figure's screen box, from the corners of the box it stands in.
  static Rect figure(Me* me) {
    glm::vec2 mn(1e9f), mx(-1e9f);
    for (float x : {-0.45f, 0.45f})
      for (float y : {0.0f, 1.75f})
        for (float z : {-0.3f, 0.3f}) {
          glm::vec2 p = screenOf(me->transform().transformPoint(glm::vec3(x, y, z)));
          mn = glm::min(mn, p);
          mx = glm::max(mx, p);
        }
    return Rect::fromMinMax(mn, mx);
  }
  // What is on screen now, each as one box.
  static std::vector<Box> visible(BalloonGun* gun) {
    SceneObject* c = gun->gameObject();
    std::vector<Box> out;
    auto add = [&](const std::string& path, bool text) {
      SceneObject* o = c->findChild(path);
      ASSERT_TRUE(o) << path;
      if (!o->activeInHierarchy()) return;
      out.push_back({path, text ? ink(o) : RectLayout::screenRect(o)});
    };
    for (const char* p : {"main/bottom/btn_play", "main/bottom/btn_upgrade_speed", "main/bottom/btn_upgrade_size",
                          "hold_tip/hand", "coins", "set_buttons/btn_set", "set_buttons/btn_sound",
                          "set_buttons/btn_restart", "set_buttons/btn_shake"})
      add(p, false);
    for (const char* p : {"main/top/label_level", "main/top/subtitle", "hold_tip/text"}) add(p, true);
    out.push_back({"the figure", figure(gun->me.get())});
    if (SceneObject* stamp = c->findChild("seal_text")) {
      // Its box shrunk to its ink, then the bounds of the tilted box.
      Text* t = stamp->getComponent<Text>();
      stamp->transform().rect().sizeDelta = glm::vec2(Font::measure(t->text, t->spec(t->effectiveFontSize())));
      RectLayout::syncTree(c);
      glm::vec2 mn(1e9f), mx(-1e9f);
      for (const glm::vec2& p : RectLayout::screenCorners(stamp)) {
        mn = glm::min(mn, p);
        mx = glm::max(mx, p);
      }
      out.push_back({"the stamp \"" + t->text + "\"", Rect::fromMinMax(mn, mx)});
    }
    return out;
  }
  // The scene on `screen` with PLAY pressed, run until play has begun;
  // null when it did not load.
  BalloonGun* playAt(glm::ivec2 screen) {
    Screen::setSize(screen.x, screen.y);
    BalloonGun* gun = loadScene();
    if (!gun) return nullptr;
    gun->onBtnClicked(gun->gameObject()->findChild("main/bottom/btn_play"));
    for (int i = 0; i < 200 && gun->_mode != BalloonGun::MODE_PLAYING; ++i) frames(1);
    return gun;
  }
  static void expectApart(const std::vector<Box>& boxes, glm::ivec2 screen) {
    Rect whole(0, 0, static_cast<float>(screen.x), static_cast<float>(screen.y));
    for (size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_TRUE(whole.contains(boxes[i].r.min()) && whole.contains(boxes[i].r.max()))
          << boxes[i].name << " leaves the screen";
      for (size_t j = i + 1; j < boxes.size(); ++j)
        EXPECT_FALSE(boxes[i].r.overlaps(boxes[j].r)) << boxes[i].name << " covers " << boxes[j].name;
    }
  }
  static constexpr glm::ivec2 kScreens[] = {{540, 960}, {450, 975}, {720, 1280}};
};

TEST_F(BalloonGunLayoutTest, WhilePlayingTheHintLeavesTheFigureInView) {
  for (glm::ivec2 screen : kScreens) {
    SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
    BalloonGun* gun = playAt(screen);
    ASSERT_TRUE(gun);
    seconds(1.2f);  // the figure has arrived
    ASSERT_TRUE(gun->gameObject()->findChild("hold_tip")->activeSelf());
    gun->showSetButtons(true, false);
    frames(1);
    expectApart(visible(gun), screen);
  }
}

TEST_F(BalloonGunLayoutTest, OnTheRetryScreenNothingCoversAnythingElse) {
  for (glm::ivec2 screen : kScreens) {
    SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
    // Play without a single press (the hint still up), then an enemy gets through.
    BalloonGun* gun = playAt(screen);
    ASSERT_TRUE(gun);
    ASSERT_EQ(gun->_mode, BalloonGun::MODE_PLAYING);
    Killer* k = gun->killers().front();
    gun->me->onTriggerEnter(k->gameObject()->findChild("puppet/torso")->getComponent<Collider>());
    frames(25);  // the stamp has popped in
    ASSERT_EQ(gun->_gameResult, BalloonGun::RESULT_FAILED);
    ASSERT_EQ(textOf(gun->gameObject(), "main/bottom/btn_play/title"), "Retry");
    gun->showSetButtons(true, false);
    frames(1);
    std::vector<Box> boxes = visible(gun);
    EXPECT_TRUE(gun->gameObject()->findChild("seal_text")) << "a failure says why";
    EXPECT_FALSE(gun->gameObject()->findChild("hold_tip")->activeSelf()) << "the hint is not left over the panel";
    expectApart(boxes, screen);
  }
}

}  // namespace
