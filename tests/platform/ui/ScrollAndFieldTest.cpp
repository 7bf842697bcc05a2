/*
 * Drives a scroll view and a text field through queued pointer input and simulated keys. The
 * scroll tests follow the top edge of the content in screen pixels: the view spans y 760 to 1160,
 * and the content's top starts at 1160 and rises as the list scrolls. The field tests log what the
 * change and end-of-edit callbacks deliver, then compare the order and the text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/UI.h"

namespace {

class ScrollRectTest : public UiFixture {
 protected:
  // A 400 x 400 view at the centre with a list `contentHeight` tall, top-aligned.
  void build(float contentHeight) {
    canvas = makeCanvas();
    Image* view = makeImage("view", canvas, {0, 0}, {400, 400});
    // Both anchors sit on the view's top edge and the pivot is the content's top, so a taller list
    // grows downwards and its top stays at 1160.
    content = makeRect("content", view->gameObject(), {0, 1}, {1, 1}, {0.5f, 1}, {0, contentHeight}, {0, 0});
    content->addComponent<Image>();
    scroll = view->gameObject()->addComponent<ScrollRect>();
    scroll->content = Ref<SceneObject>(content);
    // Without inertia the content stays where a drag leaves it, so positions can be checked
    // exactly.
    scroll->inertia = false;
    frames(1);
  }
  float contentTop() { return RectLayout::screenRect(content).yMax(); }

  SceneObject* canvas = nullptr;
  SceneObject* content = nullptr;
  ScrollRect* scroll = nullptr;
};

TEST_F(ScrollRectTest, DragMovesContentUntilItsEdge) {
  build(1000);
  EXPECT_FLOAT_EQ(contentTop(), 1160);  // top of the view
  dragAlong(centre({0, -100}), centre({0, 100}));
  EXPECT_NEAR(contentTop(), 1360, 0.5);
  // The scroll range is 1000 - 400 = 600. Position 1 is the top, so 200 scrolled gives 1 -
  // 200/600, about 0.667.
  EXPECT_NEAR(scroll->normalizedPosition().y, 1 - 200.0f / 600.0f, 1e-3);
  // Two more drags of 300 would make 800, beyond the range of 600, so the content has to stop at
  // 1760.
  dragAlong(centre({0, -150}), centre({0, 150}));
  dragAlong(centre({0, -150}), centre({0, 150}));
  EXPECT_NEAR(contentTop(), 1160 + 600, 0.5) << "stops with its bottom on the view's bottom";
  // Two drags of 340 back exceed the 600 scrolled, which tests the top stop as well.
  dragAlong(centre({0, 150}), centre({0, -190}), 2);
  dragAlong(centre({0, 150}), centre({0, -190}), 2);
  EXPECT_NEAR(contentTop(), 1160, 0.5) << "and with its top on the view's top";
}

TEST_F(ScrollRectTest, ContentShorterThanTheViewStays) {
  build(300);
  dragAlong(centre({0, -100}), centre({0, 100}));
  EXPECT_FLOAT_EQ(contentTop(), 1160);
}

TEST_F(ScrollRectTest, NormalizedPositionSetsTheScroll) {
  build(1000);
  scroll->setNormalizedPosition({0, 0});
  EXPECT_NEAR(contentTop(), 1760, 0.5);
  scroll->setNormalizedPosition({0, 1});
  EXPECT_NEAR(contentTop(), 1160, 0.5);
}

TEST_F(ScrollRectTest, DraggingAButtonInTheListScrollsInsteadOfClicking) {
  build(1000);
  Image* row = makeImage("row", content, {0, -100}, {400, 100});
  // makeImage anchors to the centre of its parent. Moved to the content's top edge, the row is
  // centred 100 below it, at y 1060, where the view shows it.
  row->gameObject()->transform().rect().anchorMin = row->gameObject()->transform().rect().anchorMax = {0.5f, 1};
  int clicks = 0;
  row->gameObject()->addComponent<Button>()->onClick.add([&] { ++clicks; });
  frames(1);
  glm::vec2 p = RectLayout::screenRect(row->gameObject()).center();
  tapAt(p);
  EXPECT_EQ(clicks, 1);
  // The row travels with the pointer, so it is the drag, not leaving the button, that has to hold
  // back the click.
  dragAlong(p, p + glm::vec2(0, 120));
  EXPECT_EQ(clicks, 1);
  EXPECT_NEAR(contentTop(), 1280, 0.5);
}

TEST_F(ScrollRectTest, AFlickCoastsAndSlowsDown) {
  build(3000);
  scroll->inertia = true;
  Input::queueDown(centre({0, -150}));
  frames(1);
  for (int i = 1; i <= 3; ++i) {
    // The pointer moves 60 units a frame, which gives the speed the content coasts with after
    // release.
    Input::queueMove(centre({0, -150 + 60.0f * i}));
    frames(1);
  }
  Input::queueUp(centre({0, 30}));
  frames(1);
  float atRelease = contentTop();
  frames(10);
  float later = contentTop();
  EXPECT_GT(later, atRelease + 50);
  // 60 units a frame at 60 frames a second is 3600 a second; coasting must already be slower.
  EXPECT_LT(glm::length(scroll->velocity()), 60.0f * 60.0f);
  frames(400);
  // Exactly zero: the coasting has to end, not merely fade.
  EXPECT_EQ(scroll->velocity(), glm::vec2(0.0f));
}

class InputFieldTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    SceneObject* canvas = makeCanvas();
    Image* box = makeImage("name_input", canvas, {0, 0}, {600, 100});
    field = box->gameObject()->addComponent<InputField>();
    SceneObject* label = makeRect("text", box->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    shown = label->addComponent<Text>();
    SceneObject* hint = makeRect("placeholder", box->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    placeholder = hint->addComponent<Text>();
    placeholder->text = "Your name";
    field->textComponent = Ref<Text>(shown);
    field->placeholder = Ref<Graphic>(placeholder);
    field->onValueChanged.add([this](const std::string& s) { changes.push_back(s); });
    field->onEndEdit.add([this](const std::string& s) { ends.push_back(s); });
    frames(1);
  }
  InputField* field = nullptr;
  Text* shown = nullptr;
  Text* placeholder = nullptr;
  std::vector<std::string> changes, ends;
};

TEST_F(InputFieldTest, TapFocusesAndTypingEdits) {
  EXPECT_TRUE(placeholder->enabled());
  InputField::typeText("x");
  EXPECT_EQ(field->text, "") << "keys do nothing without focus";
  tapAt(centre());
  ASSERT_TRUE(field->isFocused());
  // The text is still empty here, so focus alone hides the placeholder.
  EXPECT_FALSE(placeholder->enabled());
  InputField::typeText("队");
  InputField::typeText("ab");
  EXPECT_EQ(field->text, "队ab");
  // The first Backspace takes "b", the second "a". "队" is three bytes in UTF-8 and must go as a
  // whole in the later one.
  InputField::pressKey(InputField::Key::Backspace);
  InputField::pressKey(InputField::Key::Backspace);
  EXPECT_EQ(field->text, "队");
  // One entry per call that changed the text: "ab" typed in one call is one change, and the
  // unfocused "x" left none.
  EXPECT_EQ(changes, (std::vector<std::string>{"队", "队ab", "队a", "队"}));
  InputField::pressKey(InputField::Key::Backspace);
  EXPECT_EQ(field->text, "");
  InputField::typeText("Mia\n");
  EXPECT_EQ(field->text, "Mia") << "one line: control characters are dropped";
  InputField::pressKey(InputField::Key::Enter);
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{"Mia"}));
  EXPECT_EQ(shown->text, "Mia");
}

TEST_F(InputFieldTest, TapElsewhereEndsTheEditAndTheLimitHolds) {
  // The limit counts characters, not bytes: three of these take nine bytes, and the fourth is cut
  // off.
  field->characterLimit = 3;
  tapAt(centre());
  InputField::typeText("关卡队员");
  EXPECT_EQ(field->text, "关卡队");
  tapAt(centre({0, 500}));
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{"关卡队"}));
}

}  // namespace
