/*
 * Checks the emptiness and line-of-sight queries of Utils against static boxes on named layers: a
 * box blocks only if its layer is in the mask and it lies within reach.
 */
#include "platform/physics/PhysicsTestKit.h"
#include "core/Utils.h"

namespace {

using UtilsPhysicsTest = PhysicsFixture;

TEST_F(UtilsPhysicsTest, IsEmptyOnDirectionLooksOnlyAtTheMaskAndTheDistance) {
  // The floor's top is at y 0, and the crate's near face at z 2.5, its centre 3 less half its
  // size.
  staticBox("floor", {0, -0.5f, 0}, {4, 1, 4}, "ground");
  staticBox("crate", {0, 0.5f, 3}, {1, 1, 1}, "debris");
  const uint32_t ground = Layers::getMask({"ground"});
  // A foot 0.05 above the floor, looking down 0.1: not empty.
  EXPECT_FALSE(Utils::isEmptyOnDirection({0, 0.05f, 0}, {0, -1, 0}, 0.1f, ground));
  EXPECT_TRUE(Utils::isEmptyOnDirection({0, 0.2f, 0}, {0, -1, 0}, 0.1f, ground)) << "too far";
  EXPECT_TRUE(
      Utils::isEmptyOnDirection({0, 0.05f, 0}, {0, -1, 0}, 0.1f, Layers::getMask({"enemy"})));
  // The crate stands 2.5 ahead, well within 10, but its layer is not in the mask.
  EXPECT_TRUE(Utils::isEmptyOnDirection({0, 0.5f, 0}, {0, 0, 1}, 10, ground));
  EXPECT_FALSE(Utils::isEmptyOnDirection({0, 0.5f, 0}, {0, 0, 1}, 10, Layers::getMask({"debris"})));
}

TEST_F(UtilsPhysicsTest, CanSeeBetweenPositions) {
  staticBox("crate", {0, 0.5f, 3}, {1, 1, 1}, "debris");
  staticBox("enemy", {5, 0.5f, 3}, {1, 1, 1}, "enemy");
  const uint32_t debris = Layers::getMask({"debris"});
  EXPECT_FALSE(Utils::canSeeBetweenPositions({0, 0.5f, 0}, {0, 0.5f, 6}, debris));
  EXPECT_TRUE(Utils::canSeeBetweenPositions({0, 0.5f, 0}, {0, 0.5f, 2}, debris))
      << "stops short of the crate";
  // Equal end points leave no distance to look along, which counts as a clear view.
  EXPECT_TRUE(Utils::canSeeBetweenPositions({0, 0.5f, 0}, {0, 0.5f, 0}, debris));
  // The default mask leaves enemies out but sees everything else.
  EXPECT_TRUE(Utils::canSeeBetweenPositions({5, 0.5f, 0}, {5, 0.5f, 6}));
  EXPECT_FALSE(Utils::canSeeBetweenPositions({0, 0.5f, 0}, {0, 0.5f, 6}));
}

}  // namespace
