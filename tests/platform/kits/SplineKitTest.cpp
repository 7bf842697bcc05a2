/*
 * Checks spline paths and two users of them: a follower that moves an object along a path and a
 * road that builds a mesh over part of it. Positions on a path are given as percents from 0 to 1,
 * measured by length. The tests set up components directly and then run frames, at 60 a second,
 * for the follower to move and the road to build its meshes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "../../SceneFixture.h"
#include "platform/kits/SplinePath.h"
#include "platform/kits/SplinePathFollower.h"
#include "platform/kits/SplineRoad.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneObject.h"

namespace {

class SplineKitTest : public SceneFixture {
 protected:
  // The points are relative to the object, so `at` shifts the whole path: with at = (5, 0, 0) a
  // point at x = 0 is evaluated at x = 5.
  SplinePath* path(std::vector<glm::vec3> pts, glm::vec3 at = {0, 0, 0}) {
    SceneObject* o = SceneObject::create("road");
    o->transform().setPosition(at);
    SplinePath* s = o->addComponent<SplinePath>();
    s->points = std::move(pts);
    return s;
  }
};

// The middle point is at z = 2 of 10, so percent by point would give z = 2 at 0.5. By length it
// gives 5, and 0.1 gives 1.
TEST_F(SplineKitTest, PercentIsAShareOfTheLengthOnAStraightUnevenlySpacedPath) {
  SplinePath* s = path({{0, 0, 0}, {0, 0, 2}, {0, 0, 10}}, {5, 0, 0});
  EXPECT_NEAR(s->length(), 10, 1e-3);
  for (double p : {0.0, 0.1, 0.25, 0.5, 0.9, 1.0}) {
    glm::vec3 q = s->evaluatePosition(p);
    EXPECT_NEAR(q.z, 10 * p, 2e-3) << p;
    EXPECT_NEAR(q.x, 5, 1e-4) << p;
  }
  EXPECT_NEAR(s->evaluateDirection(0.5).z, 1, 1e-4);
  EXPECT_NEAR(s->evaluatePosition(-1).z, 0, 1e-5) << "clamped";
}

TEST_F(SplineKitTest, ACurvePassesThroughItsPointsAndProjectsToTheNearestPoint) {
  SplinePath* s = path({{0, 0, 0}, {0, 0, 10}, {10, 0, 20}, {30, 0, 20}});
  // Through every control point.
  for (const glm::vec3& c : s->points) EXPECT_LT(glm::distance(s->project(c).position, c), 1e-3f);
  auto pr = s->project({0, 0, 10});
  EXPECT_NEAR(glm::distance(s->evaluatePosition(pr.percent), glm::vec3(0, 0, 10)), 0, 0.01);
  // A point off the curve: its projection is on the curve at that percent
  // and no sampled point of the curve is nearer.
  const glm::vec3 q(14, 3, 26);
  auto off = s->project(q);
  EXPECT_LT(glm::distance(s->evaluatePosition(off.percent), off.position), 0.01f);
  // Samples the curve at a thousand steps; the 1e-3 slack allows for the projection's own small
  // error.
  for (double t = 0; t <= 1.0; t += 0.001)
    EXPECT_GE(glm::distance(s->evaluatePosition(t), q), glm::distance(off.position, q) - 1e-3f) << t;
  EXPECT_NEAR(s->project({100, 0, 20}).percent, 1, 1e-6);
  // Arc length: longer than the chords, shorter than the control polygon + bends.
  EXPECT_GT(s->length(), 10 + std::sqrt(200.0) + 20 - 1.5);
}

// Starting at 0.25 of 20 puts the truck at z = 5. One second at speed 6 takes it to 11, percent
// 0.55. The last 300 frames would cover 30 with only 9 left, so it must stop at exactly 1.
TEST_F(SplineKitTest, TheFollowerMovesAtItsSpeedOnlyWhileFollowingAndStopsAtTheEnd) {
  SplinePath* s = path({{0, 0, 0}, {0, 0, 20}});
  SceneObject* truck = SceneObject::create("truck");
  SplinePathFollower* f = truck->addComponent<SplinePathFollower>();
  f->spline = s;
  f->followSpeed = 6;
  frames(1);
  f->setStartPercent(0.25);
  EXPECT_NEAR(truck->transform().position().z, 5, 1e-3);
  frames(60);
  EXPECT_NEAR(truck->transform().position().z, 5, 1e-3) << "not following";
  f->setFollow(true);
  frames(60);
  EXPECT_NEAR(f->getPercent(), 0.25 + 6.0 / 20, 1e-3);
  EXPECT_NEAR(truck->transform().position().z, 11, 1e-2);
  EXPECT_NEAR(truck->transform().forward().z, 1, 1e-4) << "faces along the curve";
  frames(300);
  EXPECT_DOUBLE_EQ(f->getPercent(), 1.0);
  EXPECT_NEAR(f->project({3, 0, 2}).percent, 0.1, 1e-4);
}

TEST_F(SplineKitTest, TheRoadIsDrawnOnlyBetweenItsClipPercents) {
  SplinePath* s = path({{0, 0, 0}, {0, 0, 40}});
  SceneObject* r = SceneObject::create("road_1");
  r->addComponent<MeshRenderer>();
  SceneObject* lines = SceneObject::create("lines", r);
  lines->addComponent<MeshRenderer>();
  SplineRoad* road = r->addComponent<SplineRoad>();
  road->spline = s;
  road->width = 6;
  // Half of a 40-long path is clipped away, so the mesh runs from z = 20 to 40.
  road->clipFrom = 0.5;
  road->lines = lines;
  frames(1);
  const Mesh& m = *r->getComponent<MeshRenderer>()->mesh;
  ASSERT_GT(m.triangleCount(), 0);
  EXPECT_NEAR(m.bounds.min().z, 20, 1e-3);
  EXPECT_NEAR(m.bounds.max().z, 40, 1e-3);
  EXPECT_NEAR(m.bounds.size().x, 6, 1e-3);
  EXPECT_GT(m.normals[0].y, 0.99f);
  EXPECT_DOUBLE_EQ(road->getClipFrom(), 0.5);
  EXPECT_GT(lines->getComponent<MeshRenderer>()->mesh->triangleCount(), 0);
}

}  // namespace
