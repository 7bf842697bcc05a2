// What content can make the physics carry is bounded, with one line each.
#include "PhysicsTestKit.h"
#include "platform/physics/PhysicsWorld.h"

namespace {

class PhysicsBudgetTest : public PhysicsFixture {
 protected:
  void TearDown() override {
    PhysicsWorld::instance().setLimits({});
    PhysicsFixture::TearDown();
  }
};

// A heap of bodies at one point: past the body budget the rest get no
// physics, past the pair budget no new pairs; one line each, and the step
// goes on.
TEST_F(PhysicsBudgetTest, AHeapAtOnePointStaysWithinTheBudgetsWithOneLineEach) {
  PhysicsWorld& w = PhysicsWorld::instance();
  w.setLimits({40, 300});
  LogCapture log;
  for (int i = 0; i < 60; ++i) dynamicBox("box" + std::to_string(i), {0, 1, 0});
  frames(3);
  EXPECT_EQ(w.bodiesInWorld(), 40u);
  EXPECT_EQ(log.count("more than 40 rigid bodies"), 1);
  EXPECT_EQ(log.count("more than 300 overlapping pairs"), 1) << "40 boxes at one point make 780 pairs";
  EXPECT_EQ(log.lines().size(), 2u);
  // The scene cleared, every body is out of the world again.
  Engine::instance().clear();
  frames(1);
  EXPECT_EQ(w.bodiesInWorld(), 0u);
}

}  // namespace
