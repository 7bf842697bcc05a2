// Boxes as long surfaces: rays meet them everywhere, and a static box can be slippery.
#include <gtest/gtest.h>

#include "PhysicsTestKit.h"
#include "platform/physics/RaycastHit.h"

namespace {

using BoxSurfaceTest = PhysicsFixture;

TEST_F(BoxSurfaceTest, ARayDownMeetsALongThinSlabAlongItsWholeLength) {
  // A road slab 8 wide, half a unit thick and 64 long, top at y = 0.
  SceneObject* slab = staticBox("slab", {0, -0.25f, 32}, {8, 0.5f, 64});
  int misses = 0;
  for (float z = 0.5f; z < 63.5f; z += 0.25f)
    for (float x : {-3.5f, 0.0f, 2.4f}) {
      RaycastHit hit;
      if (!Physics::raycast({x, 8, z}, {0, -1, 0}, hit, 11) || hit.gameObject() != slab ||
          std::abs(hit.point.y) > 1e-3f || hit.normal.y < 0.999f)
        ++misses;
    }
  EXPECT_EQ(misses, 0);
  // Every hit along a ray too, from the side into a turned box.
  slab->transform().setRotation(glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)));
  EXPECT_EQ(Physics::raycastAll({-40, 0, 32}, {1, 0, 0}, 80).size(), 1u);
}

TEST_F(BoxSurfaceTest, ARayStartingInsideABoxDoesNotMeetIt) {
  staticBox("block", {0, 0, 0}, {4, 4, 4});
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, -1, 0}, 10));
  EXPECT_TRUE(Physics::raycast({0, 5, 0}, {0, -1, 0}, 10));
}

TEST_F(BoxSurfaceTest, ABodyKeepsItsSpeedOnASlipperyStaticSurfaceButNotOnAPlainOne) {
  struct Case {
    float friction;
    bool keeps;
  } cases[] = {{0.0f, true}, {0.7746f, false}};
  for (const Case& c : cases) {
    Engine::instance().clear();
    SceneObject* floor = staticBox("floor", {0, -0.5f, 0}, {40, 1, 200});
    floor->getComponent<BoxCollider>()->friction = c.friction;
    SceneObject* crate = dynamicBox("crate", {0, 0.5f, 0});
    frames(10);
    crate->getComponent<Rigidbody>()->setVelocity({0, 0, 5});
    frames(30);
    const float vz = crate->getComponent<Rigidbody>()->velocity().z;
    if (c.keeps)
      EXPECT_NEAR(vz, 5.0f, 0.01f);
    else
      EXPECT_LT(vz, 3.0f);
  }
}

}  // namespace
