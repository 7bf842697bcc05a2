/*
 * Checks how the launcher aims: the arc of balls it draws, how a drag changes speed and yaw, which
 * presses count, and the starting speed and ball count read from content. The scene tests share
 * one launcher made in SetUp and drive it with queued input, which is followed by a stepped frame
 * before the result is read. The content test runs outside that fixture, instantiates prefabs from
 * a temporary folder and puts the resource root back itself.
 */
#include <cmath>

#include <filesystem>

#include "../platform/prefs/TempDir.h"
#include "GoShoppingTestKit.h"
#include "platform/base/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"

namespace {

// A launcher alone under a 1080 x 1920 canvas shown at 540 x 960 (two canvas
// units a pixel), with one UI button in the corner.
class ProjectileTest : public GoShoppingFixture {
 protected:
  void SetUp() override {
    GoShoppingFixture::SetUp();
    ASSERT_TRUE(Engine::instance().loadScene("goshopping"));
    frames(1);
    SceneObject* o = SceneObject::create("launcher");
    p = o->addComponent<Projectile>();
    frames(1);
  }
  // Presses at (270, 400), drags by `d` canvas units, keeps holding.
  void drag(glm::vec2 d) {
    Input::queueDown({270, 400});
    frames(1);
    // The pointer moves in pixels, so the canvas offset is halved: d = (0, 60) moves it 30 pixels.
    Input::queueMove(glm::vec2(270, 400) + d * 0.5f);
    frames(1);
  }
  Projectile* p = nullptr;
};

TEST_F(ProjectileTest, BallsDrawTheBallisticArcAndShrink) {
  ASSERT_EQ(p->_balls.size(), 10u);
  const glm::vec3 b3 = p->_balls[3]->transform().localPosition();
  EXPECT_NEAR(b3.x, 0, 1e-5f);
  EXPECT_NEAR(b3.y, 5 * 0.3f - 4.905f * 0.09f, 1e-3f);
  EXPECT_NEAR(b3.z, 1.5f, 1e-4f);
  EXPECT_NEAR(p->_balls[0]->transform().localScale().x, 0.5f, 1e-5f);
  EXPECT_NEAR(p->_balls[5]->transform().localScale().x, 0.3f, 1e-5f);
  EXPECT_TRUE(p->_balls[0]->activeSelf()) << "shown from creation on";
  p->transform().setEulerAngles({0, 90, 0});
  // The transform and the stored angles are set together so they agree; a yaw of 90 turns the
  // forward 5 from z to x.
  p->_eulerAnglues = {0, 90, 0};
  const glm::vec3 v = p->getCurrentVelocity();
  EXPECT_NEAR(v.x, 5, 1e-4f);
  EXPECT_NEAR(v.y, 5, 1e-4f);
  EXPECT_NEAR(v.z, 0, 1e-4f);
}

TEST_F(ProjectileTest, DraggingUpSpeedsTheLaunchWithinItsLimitsAndSidewaysTurnsIt) {
  // Sixty canvas units up add 1 to both y and z, and six units sideways turn one degree. A drag of
  // 600 would give 15 on each axis and is held to length 10; one of -200 would leave about 1.67 on
  // each and is raised to length 5.
  const struct {
    glm::vec2 d;
    float speed;
    float yaw;
  } cases[] = {{{0, 60}, std::sqrt(2.0f) * 6, 0}, {{90, 0}, std::sqrt(50.0f), 15},
               {{0, 600}, 10, 0}, {{0, -200}, 5, 0}, {{-60, 0}, std::sqrt(50.0f), -10}};
  for (auto c : cases) {
    // Speed and yaw carry over from one drag to the next, so each case starts from the same aim.
    p->_currentVelocity = {0, 5, 5};
    p->_eulerAnglues = {0, 0, 0};
    p->transform().setLocalEulerAngles({0, 0, 0});
    drag(c.d);
    EXPECT_NEAR(glm::length(p->_currentVelocity), c.speed, 0.02f) << c.d.x << "," << c.d.y;
    float yaw = p->transform().localEulerAngles().y;
    // A left turn may read as 350 rather than -10, so the angle is brought back below 180 before
    // comparing.
    if (yaw > 180) yaw -= 360;
    EXPECT_NEAR(yaw, c.yaw, 0.05f) << c.d.x << "," << c.d.y;
    Input::queueUp({270, 400});
    frames(1);
    EXPECT_FALSE(p->_balls[0]->activeSelf()) << "a release hides the arc";
  }
  // Held at the limits in the direction of the computed velocity.
  p->_currentVelocity = {0, 5, 5};
  drag({0, -200});
  // Scaling to the minimum length keeps y equal to z, about 3.54 each.
  EXPECT_GT(p->_currentVelocity.y, 0);
  EXPECT_NEAR(p->_currentVelocity.y, p->_currentVelocity.z, 1e-4f);
}

TEST_F(ProjectileTest, APressOnTheUiDoesNotAimButAReleaseAnywhereHides) {
  auto gear = Input::resolveTarget("Canvas/set_buttons/btn_shake");
  ASSERT_TRUE(gear.has_value());
  Input::queueDown(*gear);
  frames(1);
  EXPECT_FALSE(p->_mouseDown);
  // This is 200 canvas units down, enough to lower the speed to its minimum had the press begun an
  // aim.
  Input::queueMove(*gear + glm::vec2(0, -100));
  frames(1);
  EXPECT_NEAR(glm::length(p->_currentVelocity), std::sqrt(50.0f), 1e-4f);
  Input::queueUp(*gear);
  frames(1);
  EXPECT_FALSE(p->_balls[0]->activeSelf());
}

}  // namespace

namespace {

// From content: a tap fires at the street's starting speed, held inside the
// launcher's range, and the number of arc balls is bounded.
TEST(ProjectileContent, TheStartingSpeedIsInRangeAndTheBallCountIsBounded) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("prefabs"));
  Resources::setRoot(dir.path());
  Resources::clearCache();
  // Without a startSpeed the default length of about 7.07 applies: raised to 8 in the first case,
  // unchanged in the last.
  const struct {
    const char* fields;
    float speed;
  } cases[] = {{R"("minSpeed": 8, "maxSpeed": 20)", 8},
               {R"("minSpeed": 8, "maxSpeed": 20, "startSpeed": 13)", 13},
               {R"("minSpeed": 8, "maxSpeed": 20, "startSpeed": 40)", 20},
               {R"("minSpeed": 5, "maxSpeed": 10)", std::sqrt(50.0f)}};
  for (auto c : cases) {
    SCOPED_TRACE(c.fields);
    TempDir::write(dir.file("prefabs/launcher.json"),
                   std::string(R"({"name": "l", "components": [{"type": "Projectile", )") + c.fields + "}]}");
    // Each case rewrites the same path, so a cached prefab must not be served again.
    Resources::clearCache();
    SceneObject* o = SceneObject::instantiate("prefabs/launcher");
    ASSERT_NE(o, nullptr);
    EXPECT_NEAR(glm::length(o->getComponent<Projectile>()->_currentVelocity), c.speed, 1e-4f);
    SceneObject::destroyImmediate(o);
  }
  TempDir::write(dir.file("prefabs/launcher.json"),
                 R"({"name": "l", "components": [{"type": "Projectile", "ballCount": 100000000}]})");
  Resources::clearCache();
  LogCapture log;
  SceneObject* o = SceneObject::instantiate("prefabs/launcher");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->getComponent<Projectile>()->_balls.size(), 200u);
  EXPECT_EQ(log.count("clamped"), 1);
  SceneObject::destroyImmediate(o);
  Resources::setRoot(QUARTET_DEFAULT_ASSETS);
  Resources::clearCache();
}

}  // namespace
