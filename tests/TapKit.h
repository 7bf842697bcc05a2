#pragma once
// A player's finger on the screen: taps on named objects and at points, and
// drags, through the input queue as the real pointer goes.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "platform/input/Input.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UI.h"

namespace tapkit {
inline void runFrames(int n) {
  for (int i = 0; i < n; ++i) Engine::instance().frame(1.0f / 60.0f);
}
inline ::testing::AssertionResult queueTapOn(const std::optional<glm::vec2>& p, const std::string& what) {
  if (!p) return ::testing::AssertionFailure() << what << " is not on screen";
  Input::queueDown(*p);
  Input::queueUp(*p);
  return ::testing::AssertionSuccess();
}
}  // namespace tapkit

// Queues a press and its release at `p`; the release lands a frame later,
// so a tap takes two frames.
inline void queueTap(glm::vec2 p) {
  Input::queueDown(p);
  Input::queueUp(p);
}

// Queues a tap on the centre of the UI object at `path` (as an input script
// names it, "Canvas/normal/btn_play"); a failure naming it when it is not
// on screen, and then nothing is queued.
inline ::testing::AssertionResult queueTapOn(const std::string& path) {
  return tapkit::queueTapOn(Input::resolveTarget(path), path);
}
// The same for an object in hand (a child of a dialog just made, say).
inline ::testing::AssertionResult queueTapOn(SceneObject* o) {
  return tapkit::queueTapOn(UI::screenPointOf(o), o ? o->name : std::string("(no object)"));
}

// Taps at `p` and runs `settle` frames of 1/60 s.
inline void tapAt(glm::vec2 p, int settle = 2) {
  queueTap(p);
  tapkit::runFrames(settle);
}

// Taps the object at `path` and runs `settle` frames of 1/60 s: the tap's two
// and whatever the button starts; the test fails when it is not on screen.
inline void tapNamed(const std::string& path, int settle = 3) {
  ASSERT_TRUE(queueTapOn(path));
  tapkit::runFrames(settle);
}

// Presses at `from`, moves to `to` in `steps` even moves a frame apart and
// lets go there.
inline void dragAlong(glm::vec2 from, glm::vec2 to, int steps = 5) {
  Input::queueDown(from);
  tapkit::runFrames(1);
  for (int i = 1; i <= steps; ++i) {
    Input::queueMove(glm::mix(from, to, static_cast<float>(i) / static_cast<float>(steps)));
    tapkit::runFrames(1);
  }
  Input::queueUp(to);
  tapkit::runFrames(1);
}
