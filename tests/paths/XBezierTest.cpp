/*
 * Checks Bezier evaluation from single binomial weights up to a component that takes its curve
 * from scene children. The plain tests compare static functions with numbers worked out by hand,
 * while the fixture test needs a live scene because its control points are child objects. The
 * sampling test takes its expected points from multiPointBezier, so its result is only as good as
 * the point test before it.
 */
#include <gtest/gtest.h>

#include <vector>

#include <glm/glm.hpp>

#include "SceneFixture.h"
#include "paths/XBezier.h"
#include "paths/XBezierPath.h"
#include "platform/base/Log.h"
#include "platform/scene/SceneObject.h"

namespace {

// The tolerance applies to each axis separately, so two points may lie slightly further apart than
// tol and still pass.
void expectNear(const glm::vec3& a, const glm::vec3& b, float tol = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(XBezierTest, BinomialCoefficients) {
  struct Case {
    int n, k;
    double expected;
  } cases[] = {{4, 2, 6}, {5, 0, 1}, {5, -2, 1}, {3, 3, 1}, {7, 1, 7}, {10, 4, 210}, {20, 10, 184756},
               {30, 15, 155117520}};
  // The tolerance grows with the expected value: 6 may be off by 0.00006, 155117520 by about 1551.
  // A fixed one would be too strict for the big values or too loose for the small ones. The table
  // also pins down that a negative k gives 1.
  for (const Case& c : cases)
    EXPECT_NEAR(XBezier::erxiangshi(c.n, c.k), c.expected, c.expected * 1e-5) << c.n << " over " << c.k;
}

// Points of curves of each degree against values worked out by hand from the
// Bernstein weights.
TEST(XBezierTest, PointsOfCurvesOfEachDegree) {
  struct Case {
    const char* what;
    std::vector<glm::vec3> ctrl;
    float t;
    glm::vec3 expected;
  } cases[] = {
      {"no points", {}, 0.3f, {0, 0, 0}},
      {"one point, any t", {{4, 5, 6}}, 0.7f, {4, 5, 6}},
      {"line", {{0, 0, 0}, {10, 20, -4}}, 0.25f, {2.5f, 5, -1}},
      {"line extrapolated", {{0, 0, 0}, {10, 20, -4}}, 1.5f, {15, 30, -6}},
      {"quadratic middle", {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}}, 0.5f, {1, 1, 0}},
      // 0.5625 P0 + 0.375 P1 + 0.0625 P2
      {"quadratic quarter", {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}}, 0.25f, {0.5f, 0.75f, 0}},
      // 0.125, 0.375, 0.375, 0.125
      {"cubic middle", {{0, 0, 0}, {0, 3, 0}, {3, 3, 0}, {3, 0, 0}}, 0.5f, {1.5f, 2.25f, 0}},
      // 8/27, 12/27, 6/27, 1/27
      {"cubic third", {{0, 0, 0}, {0, 3, 0}, {3, 3, 0}, {3, 0, 0}}, 1.0f / 3, {21.0f / 27, 2, 0}},
      {"cubic start", {{1, 1, 1}, {0, 3, 0}, {3, 3, 0}, {3, 0, 0}}, 0, {1, 1, 1}},
      {"cubic end", {{1, 1, 1}, {0, 3, 0}, {3, 3, 0}, {3, 0, 0}}, 1, {3, 0, 0}},
      // P_i = (i, i^2, 1), degree 5: the mean of i is 5t, of i^2 5t(1-t) + 25t^2,
      // and the weights sum to 1.
      {"quintic", {{0, 0, 1}, {1, 1, 1}, {2, 4, 1}, {3, 9, 1}, {4, 16, 1}, {5, 25, 1}}, 0.4f, {2, 5.2f, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectNear(XBezier::multiPointBezier(c.ctrl, c.t), c.expected, 1e-4f);
  }

  // Degree 20: the weights still sum to 1 and the curve stays on a line
  // through evenly spaced control points.
  std::vector<glm::vec3> many;
  // The bound is inclusive: 21 points make degree 20. Since x equals the index, its weighted mean
  // is 20t, so t = 0.1 gives x = 2.
  for (int i = 0; i <= 20; ++i) many.push_back({static_cast<float>(i), 1, 0});
  for (float t : {0.0f, 0.1f, 0.5f, 0.9f, 1.0f}) expectNear(XBezier::multiPointBezier(many, t), {20 * t, 1, 0}, 1e-3f);
}

TEST(XBezierTest, SamplesAreAppendedEvenlyAndTheOriginIsLogged) {
  // A parabola through the origin at t = 0.5.
  const std::vector<glm::vec3> ctrl = {{-2, 2, 0}, {0, -2, 0}, {2, 2, 0}};
  std::vector<glm::vec3> out = {{9, 9, 9}};
  LogCapture log;
  // A count of 4 means four steps and five samples, at t = i / 4. With the entry already in the
  // list that makes six.
  XBezier::createBezierPoints(ctrl, 4, out);
  ASSERT_EQ(out.size(), 6u) << "appended after what the list held";
  EXPECT_EQ(out[0], glm::vec3(9, 9, 9));
  const float ts[] = {0, 0.25f, 0.5f, 0.75f, 1};
  for (int i = 0; i < 5; ++i) expectNear(out[static_cast<size_t>(i) + 1], XBezier::multiPointBezier(ctrl, ts[i]));
  // At t = 0.5 the weights are 0.25, 0.5 and 0.25, so y is 0.5 - 1 + 0.5 = 0 and x cancels as
  // well. This is the one sample that triggers the log message.
  expectNear(out[3], {0, 0, 0});
  EXPECT_EQ(log.count("zero!"), 1);

  out.clear();
  // A negative count appends nothing, whereas zero still yields one sample at t = 0.
  XBezier::createBezierPoints(ctrl, -1, out);
  EXPECT_TRUE(out.empty());
  XBezier::createBezierPoints(ctrl, 0, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], ctrl[0]) << "one sample: the start";
}

class XBezierPathTest : public SceneFixture {};

TEST_F(XBezierPathTest, ReadsWorldPositionsOfItsChildrenAndHidesThem) {
  SceneObject* root = SceneObject::create("curve");
  // The offset makes world and local positions differ, so reading the wrong one would show: the
  // child at (1, 2, 0) must come out as (11, 2, 0).
  root->transform().setLocalPosition({10, 0, 0});
  const glm::vec3 local[] = {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}};
  for (const glm::vec3& p : local) SceneObject::create("c", root)->transform().setLocalPosition(p);
  // The children have to exist before this call, because the positions are checked straight after
  // it without a frame in between.
  auto* path = root->addComponent<XBezierPath>();
  ASSERT_EQ(path->positions.size(), 3u);
  EXPECT_EQ(path->positions[1], glm::vec3(11, 2, 0));
  for (SceneObject* c : root->children()) EXPECT_FALSE(c->activeSelf());
  // 0.25 * 10 + 0.5 * 11 + 0.25 * 12 gives x = 11, and only the middle point adds height, 0.5 * 2
  // = 1.
  expectNear(path->calculatePosition(0.5f), {11, 1, 0});
  // A second init must not append the same children again, which would leave six positions.
  path->init();
  EXPECT_EQ(path->positions.size(), 3u) << "read once";
}

}  // namespace
