/*
 * Checks the points behind three kinds of line: a rope strung between objects, a line's own
 * points, and the trail of a moving object. A rope writes its points into the LineRenderer on the
 * same object when a frame runs, so a test changes the rope or its ends, advances a frame and then
 * reads the line. Trail points depend on both distance moved and time passed, so those checks move
 * the object between frames.
 */
#include "platform/render/Rope.h"

#include "RenderTestScene.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/TrailRenderer.h"

namespace {

class RopeTest : public RenderTestScene {};

TEST_F(RopeTest, StringsThroughItsPointsAndSagsInTheMiddle) {
  SceneObject* hand = SceneObject::create("hand");
  SceneObject* balloon = SceneObject::create("balloon");
  balloon->transform().setPosition({4, 2, 0});
  SceneObject* s = SceneObject::create("string");
  auto* rope = s->addComponent<Rope>();
  auto* line = s->getComponent<LineRenderer>();
  ASSERT_NE(line, nullptr);  // added for it
  rope->points = {Ref<SceneObject>(hand), Ref<SceneObject>(balloon)};
  frames(1);
  std::vector<glm::vec3> straight{{0, 0, 0}, {4, 2, 0}};
  EXPECT_EQ(line->positions, straight);

  rope->sag = 1.0f;
  rope->segmentsPerSpan = 4;
  frames(1);
  // Four segments in the one span need five points, which makes index 2 the middle.
  ASSERT_EQ(line->positionCount(), 5);
  EXPECT_EQ(line->getPosition(0), glm::vec3(0, 0, 0));
  EXPECT_EQ(line->getPosition(4), glm::vec3(4, 2, 0));
  EXPECT_NEAR(line->getPosition(2).x, 2.0f, 1e-5f);
  EXPECT_NEAR(line->getPosition(2).y, 0.0f, 1e-5f);  // halfway up, one unit lower

  // It follows the ends as they move.
  balloon->transform().setPosition({0, 6, 0});
  frames(1);
  EXPECT_NEAR(line->getPosition(4).y, 6.0f, 1e-5f);
  // A bow string: tip, nock, tip.
  SceneObject* nock = SceneObject::create("nock");
  nock->transform().setPosition({-1, 3, 0});
  // Two spans without sag need no points in between, so the line has just these three even though
  // segmentsPerSpan is still 4.
  rope->points = {Ref<SceneObject>(hand), Ref<SceneObject>(nock), Ref<SceneObject>(balloon)};
  rope->sag = 0;
  frames(1);
  EXPECT_EQ(line->positionCount(), 3);
  EXPECT_EQ(line->getPosition(1), glm::vec3(-1, 3, 0));
  // An end that is gone leaves nothing to draw.
  rope->points = {Ref<SceneObject>(hand), Ref<SceneObject>(balloon)};
  // The rope's list still has its entry for the balloon, so the next frame has to cope with a
  // reference whose object is gone.
  SceneObject::destroyImmediate(balloon);
  frames(1);
  EXPECT_EQ(line->positionCount(), 0);
}

TEST_F(RopeTest, LinePointsMayBeLocalToTheObject) {
  SceneObject* o = SceneObject::create("beam");
  auto* line = o->addComponent<LineRenderer>();
  line->setPositions({{0, 0, 0}, {0, 0, 2}});
  line->startWidth = line->endWidth = 0.5f;
  line->useWorldSpace = false;
  o->transform().setPosition({1, 1, 1});
  o->transform().setEulerAngles({0, 90, 0});
  auto w = line->worldPositions();
  ASSERT_EQ(w.size(), 2u);
  // A quarter turn about y takes the local (0, 0, 2) to (2, 0, 0), and the object's position makes
  // that (3, 1, 1).
  EXPECT_NEAR(w[1].x, 3.0f, 1e-5f);
  EXPECT_NEAR(w[1].z, 1.0f, 1e-5f);
  Bounds b = line->bounds();
  // The points span 2 in x, from 1 to 3, and half the width of 0.5 is added at each end.
  EXPECT_NEAR(b.size().x, 2.5f, 1e-5f);
  // Adds a third slot, without which index 2 would be out of range as well.
  line->setPositionCount(3);
  line->setPosition(2, {5, 5, 5});
  line->setPosition(9, {1, 1, 1});  // out of range: ignored
  EXPECT_EQ(line->getPosition(2), glm::vec3(5, 5, 5));
  EXPECT_EQ(line->getPosition(9), glm::vec3(0));
}

TEST_F(RopeTest, TrailsDropPointsAsTheyMoveAndForgetOldOnes) {
  SceneObject* o = SceneObject::create("bullet");
  auto* trail = o->addComponent<TrailRenderer>();
  trail->time = 0.5f;
  // Just under two steps of 0.05, so that rounding cannot push a point to the third frame: 30
  // frames leave 15 points.
  trail->minVertexDistance = 0.09f;
  for (int i = 0; i < 30; ++i) {  // 0.05 units a frame: a point every other frame
    o->transform().setPosition({0.05f * static_cast<float>(i + 1), 0, 0});
    frames(1);
  }
  EXPECT_EQ(trail->points().size(), 15u);
  auto r = trail->ribbon();
  ASSERT_GE(r.size(), 2u);
  EXPECT_EQ(r.front(), o->transform().position());  // head first
  EXPECT_GT(r.front().x, r.back().x);
  // The stored points run from oldest to newest, the reverse of the ribbon, which starts at the
  // head.
  EXPECT_LT(trail->ageFraction(trail->points().back().born), trail->ageFraction(trail->points().front().born));
  // Standing still, the points age out after `time`.
  frames(31);
  EXPECT_TRUE(trail->points().size() <= 1u);
  // Not emitting: no new points while it moves.
  trail->emitting = false;
  // Removes what is left of the earlier trail, so that any point found afterwards must be new.
  trail->clear();
  for (int i = 0; i < 10; ++i) {
    o->transform().translate({1, 0, 0});
    frames(1);
  }
  EXPECT_TRUE(trail->points().empty());
  EXPECT_TRUE(trail->ribbon().empty());
}

}  // namespace
