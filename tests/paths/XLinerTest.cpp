/*
 * Tests a polyline that is built corner by corner, measured, sampled by fraction of its length,
 * trimmed from its start and optionally limited in length. Routes are plain values made by small
 * helpers, so each case starts from a fresh one. Most expectations rest on the stored total
 * matching the corners kept, since fractions are turned into distances with it. The corner list
 * itself is read directly to tell a dropped corner from a kept one.
 */
#include <gtest/gtest.h>

#include <vector>

#include <glm/glm.hpp>

#include "paths/XLiner.h"

namespace {

// The second argument of addPosition picks the end: false appends at the back, true puts the
// corner in front. The corners here keep the order of pts, except that one too close to its
// neighbour is dropped.
XLiner route(const std::vector<glm::vec3>& pts) {
  XLiner l;
  for (const glm::vec3& p : pts) l.addPosition(p, false);
  return l;
}

// (0,0,0) -> (10,0,0) -> (10,10,0): 20 long.
XLiner corner() { return route({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}); }

void expectNear(const glm::vec3& a, const glm::vec3& b, const char* what = "") {
  EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

TEST(XLinerTest, LengthIgnoresACornerAtTheSamePointAsItsNeighbour) {
  XLiner l;
  l.addPosition({0, 0, 0}, false);
  EXPECT_EQ(l.getTotoalLength(), 0);
  l.addPosition({1, 0, 0}, false);
  EXPECT_FLOAT_EQ(l.getTotoalLength(), 1);
  l.addPosition({1.000005f, 0, 0}, false);  // within 0.00001 of the last corner
  l.addPosition({0, 0.000001f, 0}, true);   // and of the first
  EXPECT_EQ(l._lstPositions.size(), 2u);
  EXPECT_FLOAT_EQ(l.getTotoalLength(), 1);

  // A corner added in front counts towards the length too: 3 to the old first corner plus the 1
  // already there.
  l.addPosition({-3, 0, 0}, true);
  ASSERT_EQ(l._lstPositions.size(), 3u);
  EXPECT_EQ(l._lstPositions.front(), glm::vec3(-3, 0, 0));
  EXPECT_FLOAT_EQ(l.getTotoalLength(), 4);
  // Only neighbours are compared: the route may come back to a corner.
  l.addPosition({0, 0, 0}, false);
  // The last corner is (1, 0, 0), so returning to (0, 0, 0) adds 1 although that point is already
  // in the middle of the route.
  EXPECT_EQ(l._lstPositions.size(), 4u);
  EXPECT_FLOAT_EQ(l.getTotoalLength(), 5);
}

TEST(XLinerTest, PointByFractionOfTheLength) {
  const XLiner l = corner();
  ASSERT_FLOAT_EQ(l.getTotoalLength(), 20);
  struct Case {
    float t;
    glm::vec3 expected;
  } cases[] = {
      {0.0f, {0, 0, 0}},     {0.25f, {5, 0, 0}},    {0.5f, {10, 0, 0}}, {0.75f, {10, 5, 0}},
      {1.0f, {10, 10, 0}},   {7.0f, {10, 10, 0}},   // beyond the end: the last corner
      {-0.1f, {-2, 0, 0}},   // before the start: on the first segment's extension
  };
  // The default lies off the route, so a case that wrongly fell back to it would fail.
  const glm::vec3 def(9, 9, 9);
  // With a length of 20, 0.75 means 15 units: 10 along the first segment and 5 up the second. A
  // fraction of -0.1 means 2 units backwards from the start.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    expectNear(l.getPosition(c.t, def), c.expected);
  }
}

TEST(XLinerTest, FewerThanTwoCornersGiveTheDefault) {
  const glm::vec3 def(1, 2, 3);
  XLiner none;
  EXPECT_EQ(none.getPosition(0.5f, def), def);
  XLiner one = route({{4, 4, 4}});
  // One corner has no segment, so even fractions 0 and 1 give the default and not that corner.
  for (float t : {-1.0f, 0.0f, 0.5f, 1.0f, 3.0f}) EXPECT_EQ(one.getPosition(t, def), def) << t;
}

TEST(XLinerTest, TrimLeftCutsAtTheFractionAndMeasuresTheRest) {
  // A cut at 0.25 of 20 falls 5 units in and makes a new first corner there. A cut exactly on a
  // corner must not store it twice, so 0.5 leaves two corners. From 1 upwards only the last corner
  // is left, with length 0.
  struct Case {
    std::vector<glm::vec3> route;
    float cut;
    std::vector<glm::vec3> left;
  } cases[] = {
      {{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, 0.5f, {{10, 0, 0}, {10, 10, 0}}},
      {{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, 0.25f, {{5, 0, 0}, {10, 0, 0}, {10, 10, 0}}},
      {{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, 0.0f, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}},
      {{{0, 0, 0}, {10, 0, 0}}, 0.5f, {{5, 0, 0}, {10, 0, 0}}},
      {{{0, 0, 0}, {10, 0, 0}}, 1.0f, {{10, 0, 0}}},
      {{{0, 0, 0}, {10, 0, 0}}, 4.0f, {{10, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.route.size() << " corners cut at " << c.cut);
    XLiner l = route(c.route);
    l.trimLeft(c.cut);
    ASSERT_EQ(l._lstPositions.size(), c.left.size());
    // The expected length is summed from the expected corners, so a total that was not updated by
    // the cut shows up.
    float length = 0;
    for (size_t i = 0; i < c.left.size(); ++i) {
      expectNear(l._lstPositions[i], c.left[i]);
      if (i) length += glm::distance(c.left[i - 1], c.left[i]);
    }
    EXPECT_NEAR(l.getTotoalLength(), length, 1e-5f);
  }
  // After the cut, fractions are of what is left.
  XLiner l = corner();
  // What remains runs from (10, 0, 0) to (10, 10, 0), so half of it is (10, 5, 0). With the old
  // length of 20 the same fraction would land on the end.
  l.trimLeft(0.5f);
  expectNear(l.getPosition(0.5f, {}), {10, 5, 0});
}

TEST(XLinerTest, TrimLeftLeavesARouteWithoutASegmentAlone) {
  XLiner none;
  none.trimLeft(0.5f);
  EXPECT_TRUE(none._lstPositions.empty());
  XLiner one = route({{4, 4, 4}});
  one.trimLeft(0.5f);
  ASSERT_EQ(one._lstPositions.size(), 1u);
  EXPECT_EQ(one._lstPositions[0], glm::vec3(4, 4, 4));
}

TEST(XLinerTest, MaxLengthDropsTheCornersPastTheLimit) {
  XLiner l;
  l.useMaxLen = true;
  // The limit is the corner count + 3: 5, 6, then 7 with the fourth corner.
  for (glm::vec3 p : {glm::vec3(0, 0, 0), glm::vec3(3, 0, 0), glm::vec3(3, 3, 0)}) l.addPosition(p, false);
  // The third corner brings the length to exactly its limit of 6 and is still accepted.
  EXPECT_EQ(l._lstPositions.size(), 3u);
  EXPECT_FLOAT_EQ(l.getTotoalLength(), 6);
  l.addPosition({3, 9, 0}, false);  // would make it 12
  // 12 is over the limit of 7, so the new corner goes and the total falls back to 6 with it.
  EXPECT_EQ(l._lstPositions.size(), 3u);
  EXPECT_FLOAT_EQ(l.getTotoalLength(), 6) << "the total is the length of the route kept";
}

}  // namespace
