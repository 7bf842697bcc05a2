#include <gtest/gtest.h>

#include "platform/input/Input.h"

namespace {

struct Step {
  Input::Kind kind;
  long long source;
  glm::vec2 pos;
};

struct Seen {
  bool down, held, up;
  glm::vec2 pos;
};

// Feeds one frame's events and reads the pointer back.
Seen frame(std::initializer_list<Step> steps) {
  for (const Step& s : steps) Input::queue(s.kind, s.pos, s.source);
  Input::beginFrame();
  return {Input::getMouseButtonDown(0), Input::getMouseButton(0), Input::getMouseButtonUp(0),
          glm::vec2(Input::mousePosition())};
}

using K = Input::Kind;

TEST(PointerSource, ASecondFingerNeitherEndsNorMovesTheHold) {
  Input::reset();
  Seen s = frame({{K::Down, 3, {10, 10}}});
  EXPECT_TRUE(s.down);
  // Finger 4 comes and goes while 3 holds: nothing of it reaches the pointer.
  s = frame({{K::Down, 4, {200, 200}}, {K::Move, 4, {210, 210}}});
  EXPECT_TRUE(s.held);
  EXPECT_FALSE(s.down);
  EXPECT_EQ(s.pos, glm::vec2(10, 10));
  s = frame({{K::Up, 4, {210, 210}}, {K::Move, 3, {12, 14}}});
  EXPECT_TRUE(s.held);
  EXPECT_FALSE(s.up);
  EXPECT_EQ(s.pos, glm::vec2(12, 14));
  // The mouse counts as one more source.
  s = frame({{K::Down, Input::kMouse, {300, 300}}, {K::Up, Input::kMouse, {300, 300}}});
  EXPECT_TRUE(s.held);
  EXPECT_FALSE(s.up);
  s = frame({{K::Up, 3, {12, 14}}});
  EXPECT_TRUE(s.up);
  EXPECT_FALSE(s.held);
}

TEST(PointerSource, OnceTheFirstLiftsAnotherFingerMayPress) {
  Input::reset();
  frame({{K::Down, 1, {5, 5}}, {K::Down, 2, {50, 50}}});
  frame({{K::Up, 1, {5, 5}}});
  // Finger 2 was already down when 1 lifted: it is not a new press until it presses again.
  Seen s = frame({{K::Up, 2, {50, 50}}});
  EXPECT_FALSE(s.up);
  s = frame({{K::Down, 2, {60, 60}}});
  EXPECT_TRUE(s.down);
  EXPECT_EQ(s.pos, glm::vec2(60, 60));
  Input::reset();
}

}  // namespace
