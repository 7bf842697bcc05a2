/*
 * Checks the text and key lines of an input script from both ends: what parse() stores or reports
 * for them, and what feed() then does to an InputField on a canvas. Feeding goes frame by frame,
 * and the typed characters need a field that has been activated first.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/InputScript.h"
#include "platform/ui/InputField.h"
#include "platform/ui/UiFixture.h"

namespace {

TEST(InputScriptKeysTest, TextAndKeyLinesParseOrNameTheirLine) {
  InputScript s;
  std::string err;
  ASSERT_TRUE(s.parse("5 text  Mia  Wong   # a comment\n6 key enter\n7 key backspace\n", err)) << err;
  ASSERT_EQ(s.steps().size(), 3u);
  EXPECT_EQ(s.steps()[0].kind, "text");
  EXPECT_EQ(s.steps()[0].text, " Mia  Wong") << "the rest of the line after one space, trailing blanks cut";
  EXPECT_EQ(s.steps()[1].text, "enter");
  EXPECT_EQ(s.steps()[2].text, "backspace");
  EXPECT_EQ(s.lastFrame(), 7);

  struct Bad {
    const char* line;
    const char* fragment;
  } bad[] = {{"3 text\n", "line 1: expected \"N text WORDS\""},
             {"3 text   \n", "line 1: expected \"N text WORDS\""},
             {"3 key space\n", "line 1: expected \"N key enter|backspace\""},
             {"3 key\n", "line 1: expected \"N key enter|backspace\""}};
  for (const Bad& b : bad) {
    InputScript t;
    std::string e;
    EXPECT_FALSE(t.parse(b.line, e)) << b.line;
    EXPECT_NE(e.find(b.fragment), std::string::npos) << e;
  }
}

class InputScriptTypingTest : public UiFixture {};

TEST_F(InputScriptTypingTest, TypedTextAndKeysGoToTheFocusedLine) {
  SceneObject* canvas = makeCanvas();
  auto* field = makeImage("edit", canvas, {0, 0}, {600, 100})->gameObject()->addComponent<InputField>();
  InputScript s;
  std::string err;
  ASSERT_TRUE(s.parse("1 text ignored\n2 text Ann\n3 text ie\n4 key backspace\n5 key enter\n", err)) << err;
  s.feed(1);
  EXPECT_EQ(field->text, "") << "nothing is focused yet";
  field->activate();
  // Frame 1's text was dropped, not kept for later: "Ann" and "ie" make "Annie", and the backspace
  // leaves "Anni".
  for (int f = 2; f <= 4; ++f) s.feed(f);
  EXPECT_EQ(field->text, "Anni");
  s.feed(5);
  EXPECT_FALSE(field->isFocused()) << "enter ends the edit";
}

}  // namespace
