#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "platform/base/Assert.h"
#include "platform/scene/SceneObject.h"

// Faults in our own code stop a Debug or sanitizer build at once, naming the
// broken invariant; Release compiles the checks out.
namespace {

class InvariantDeathTest : public SceneFixture {
 protected:
  void SetUp() override {
    if (!Q_ASSERTS_ON) GTEST_SKIP() << "Q_ASSERT is compiled out of this build type";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SceneFixture::SetUp();
  }
};

TEST_F(InvariantDeathTest, AFrameRunFromInsideAFrameAborts) {
  struct Reenter : Component {
    void update() override { Engine::instance().frame(0.02f); }
  };
  EXPECT_DEATH(
      {
        SceneObject::create("o")->addComponent<Reenter>();
        Engine::instance().frame(0.02f);
      },
      "assertion failed: !m_inFrame at .*Engine.cpp");
}

TEST_F(InvariantDeathTest, AFalseConditionAbortsAndATrueOneDoesNot) {
  int evaluated = 0;
  Q_ASSERT(++evaluated == 1);
  EXPECT_EQ(evaluated, 1);
  EXPECT_DEATH(Q_ASSERT(evaluated == 2), "assertion failed: evaluated == 2 at .*InvariantDeathTest.cpp");
}

}  // namespace
