/*
 * Exercises a path component that turns its child objects into a polyline and answers positions by
 * fraction of the length. Children are read into positions and from there into the _liner
 * polyline, and the tests check where the two agree and where they differ. Each test builds its
 * path through one fixture helper, then moves, replaces or destroys the children to see which
 * calls read them again.
 */
#include <gtest/gtest.h>

#include <vector>

#include <glm/glm.hpp>

#include "SceneFixture.h"
#include "paths/XLinePath.h"
#include "platform/scene/Layers.h"
#include "platform/scene/SceneObject.h"

namespace {

class XLinePathTest : public SceneFixture {
 protected:
  // A path object at `at` whose children sit at `local` (relative to it);
  // the component is added last, so it reads them as it comes to life.
  XLinePath* path(glm::vec3 at, const std::vector<glm::vec3>& local, bool useLocal) {
    // The object is built detached so that nothing is read until it is complete: both the children
    // and useLocalPosition must be in place before attach.
    auto root = SceneObject::createDetached("path");
    root->transform().setLocalPosition(at);
    for (size_t i = 0; i < local.size(); ++i) {
      auto c = SceneObject::createDetached("m" + std::to_string(i));
      c->transform().setLocalPosition(local[i]);
      // Ownership moves to the root here, so c is empty afterwards and must not be used again.
      root->adopt(std::move(c));
    }
    XLinePath* p = root->addComponent<XLinePath>();
    p->useLocalPosition = useLocal;
    // The scene takes over the object, so the raw pointer p stays usable after root has been moved
    // from.
    SceneObject::attach(std::move(root), nullptr);
    return p;
  }
};

TEST_F(XLinePathTest, ReadsItsChildrenInOrderOnceAtCreation) {
  const std::vector<glm::vec3> local = {{0, 0, 0}, {0, 0, 0}, {3, 4, 0}, {3, 4, 10}};
  for (bool useLocal : {true, false}) {
    SCOPED_TRACE(useLocal ? "local" : "world");
    XLinePath* p = path({100, 0, 0}, local, useLocal);
    // The root stands at x = 100, so the world reading is shifted by that much and the local one
    // is not.
    const glm::vec3 off = useLocal ? glm::vec3(0) : glm::vec3(100, 0, 0);
    ASSERT_EQ(p->positions.size(), 4u) << "duplicates are kept in positions";
    for (size_t i = 0; i < local.size(); ++i) EXPECT_EQ(p->positions[i], local[i] + off);
    EXPECT_EQ(p->_liner._lstPositions.size(), 3u) << "but not in the polyline";
    EXPECT_FLOAT_EQ(p->getTotalLength(), 15);
    // The route is 5 + 10 = 15 long, so 0.2 of it is 3 units. That is 3/5 of the first segment to
    // (3, 4, 0), hence (1.8, 2.4, 0).
    EXPECT_NEAR(glm::distance(p->calculatePosition(0.2f, {}), glm::vec3(1.8f, 2.4f, 0) + off), 0, 1e-4f);

    // A child moved later counts only once the path is read again.
    p->gameObject()->child(3)->transform().setLocalPosition({3, 4, 20});
    // Calling init again leaves the old reading in place; only updateChildToLinePath picks up the
    // moved child, making the length 5 + 20 = 25.
    p->init();
    EXPECT_FLOAT_EQ(p->getTotalLength(), 15);
    p->updateChildToLinePath();
    EXPECT_FLOAT_EQ(p->getTotalLength(), 25);
    SceneObject::destroyImmediate(p->gameObject());
  }
}

TEST_F(XLinePathTest, MarkersFromPointsCloseTheLoopTowardsTheOrigin) {
  XLinePath* p = path({5, 5, 0}, {{7, 7, 7}}, true);
  const int layer = Layers::nameToLayer("road");
  p->createAllChildrenByPoints({{2, 1, 0}, {0, 3, 0}, {-2, 1, 0}}, layer);
  SceneObject* o = p->gameObject();
  ASSERT_EQ(o->childCount(), 5) << "the old child is gone at once";
  // The three given points come first. The fourth marker lies between the midpoint of the last and
  // first points, (0, 1, 0), and the origin; the fifth repeats the first point to close the loop.
  const glm::vec3 expected[] = {{2, 1, 0}, {0, 3, 0}, {-2, 1, 0}, {0, 0.3f, 0}, {2, 1, 0}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const Transform& t = o->child(i)->transform();
    EXPECT_NEAR(glm::distance(t.localPosition(), expected[i]), 0, 1e-6f);
    EXPECT_EQ(t.localScale(), glm::vec3(0.1f));
    EXPECT_EQ(o->child(i)->layer, layer);
  }
  // The repeated point is kept because its neighbour in the polyline is the fourth marker, not the
  // first.
  EXPECT_EQ(p->_liner._lstPositions.size(), 5u);
  EXPECT_EQ(p->calculatePosition(1, {}), glm::vec3(2, 1, 0)) << "the loop ends where it began";

  // A midpoint at the origin puts the closing marker on the origin.
  p->createAllChildrenByPoints({{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}}, layer);
  ASSERT_EQ(o->childCount(), 5);
  EXPECT_EQ(o->child(3)->transform().localPosition(), glm::vec3(0));

  // An empty list removes the old markers and adds no closing ones, leaving a polyline of length
  // 0.
  p->createAllChildrenByPoints({}, layer);
  EXPECT_EQ(o->childCount(), 0);
  EXPECT_TRUE(p->_liner._lstPositions.empty());
  EXPECT_EQ(p->getTotalLength(), 0);
}

TEST_F(XLinePathTest, ResetDestroysTheMarkersAtOnceAndKeepsTheLastReading) {
  XLinePath* p = path({0, 0, 0}, {{0, 0, 0}, {4, 0, 0}}, true);
  // The Ref tests false once its object is destroyed, which a raw pointer could not tell.
  Ref<SceneObject> first(p->gameObject()->child(0));
  p->resetPath();
  EXPECT_FALSE(first) << "destroyed immediately";
  EXPECT_EQ(p->gameObject()->childCount(), 0);
  // The reset empties the polyline but not positions, so the length is 0 and calculatePosition
  // hands back the default it was given.
  EXPECT_EQ(p->positions.size(), 2u);
  EXPECT_EQ(p->getTotalLength(), 0);
  EXPECT_EQ(p->calculatePosition(0.5f, {1, 1, 1}), glm::vec3(1, 1, 1));
}

}  // namespace
