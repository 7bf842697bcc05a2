/*
 * Tests how FollowCamera finds its goal from the target, smooths its way there, and fades the
 * building materials when something blocks the view. The fixture drives it by frame updates rather
 * than physics steps, so a test that passes a frame time knows the smoothing fraction, which is
 * smoothing rate times time. A rate of 1000 makes the camera arrive in one frame where the
 * smoothing is not the subject. The materials are shared through the resource cache, so the
 * fixture clears that cache before and after each test.
 */
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "camera/FollowCamera.h"
#include "core/Utils.h"
#include "platform/base/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Layers.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"

namespace {

::testing::AssertionResult near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
  // A distance equal to eps still passes. On failure both points are printed, which a plain
  // comparison of the distance would not show.
  if (glm::distance(a, b) <= eps) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x << ", "
                                       << b.y << ", " << b.z << ")";
}

// The game's own content: the building materials come from assets/materials.
class FollowCameraTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    Resources::setRoot(QUARTET_DEFAULT_ASSETS);
    // Materials cached by an earlier test could come from another root or still be faded.
    Resources::clearCache();
    target = SceneObject::create("hero");
    SceneObject* o = SceneObject::create("Main Camera");
    o->tag = "MainCamera";
    cam = o->addComponent<Camera>();
    cam->fieldOfView = 60;
    follow = o->addComponent<FollowCamera>();
    // The default is to follow in fixed steps. Switched off, each call of frames() gives one
    // update with exactly the time passed in.
    follow->_usePhysicsStep = false;
  }
  void TearDown() override {
    Resources::clearCache();  // the fade changed the shared materials
    SceneFixture::TearDown();
  }
  glm::vec3 camPos() const { return follow->transform().position(); }

  SceneObject* target = nullptr;
  Camera* cam = nullptr;
  FollowCamera* follow = nullptr;
};

TEST_F(FollowCameraTest, DefaultsPlaceTheCameraBehindAndAboveTheLookAtPoint) {
  // Built without a scene object, so the values come straight from the class and not from the
  // fixture's setup.
  FollowCamera fresh;
  EXPECT_FLOAT_EQ(fresh.distanceAway, 1.7f);
  EXPECT_FLOAT_EQ(fresh.distanceUp, 1.3f);
  EXPECT_FLOAT_EQ(fresh.targetSmooth, 2);
  EXPECT_FLOAT_EQ(fresh.cameraSmooth, 2);
  EXPECT_EQ(fresh.direction, glm::vec3(0, 0, -1));
  EXPECT_TRUE(fresh._usePhysicsStep);
  EXPECT_TRUE(fresh._use);

  follow->cameraTarget = target;
  frames(1);
  EXPECT_EQ(follow->_targetPosition, glm::vec3(0));
  // The goal is the look-at point plus direction * distanceAway plus distanceUp: (0, 0, -1) * 1.7
  // raised by 1.3.
  EXPECT_TRUE(near(follow->_cameraPosition, {0, 1.3f, -1.7f}));
  EXPECT_EQ(follow->_buildingMaterials.size(), 2u) << "wall and glass";
  EXPECT_EQ(follow->getCameraPositionByTarget(), follow->_cameraPosition);
}

TEST_F(FollowCameraTest, SmoothingTakesTheRatedFractionAndNeverOvershoots) {
  follow->cameraTarget = target;
  frames(1, 0.1f);  // init at the origin, one step of 0.2 towards the goal
  glm::vec3 goal(0, 1.3f, -1.7f);
  EXPECT_TRUE(near(camPos(), goal * 0.2f));
  frames(1, 0.1f);
  // The rate of 2 times 0.1 s covers 0.2 of the remaining way per update. After two updates 0.8 *
  // 0.8 = 0.64 remains, so 0.36 of the way is done.
  EXPECT_TRUE(near(camPos(), goal * (1 - 0.8f * 0.8f)));

  // 1000 * 0.1 s would be a fraction of 100; it is limited to 1, so the camera lands on the goal
  // instead of shooting past it.
  follow->cameraSmooth = 1000;
  follow->targetSmooth = 1000;
  target->transform().setPosition({5, 0, 5});
  frames(1, 0.1f);
  EXPECT_TRUE(near(camPos(), glm::vec3(5, 1.3f, 3.3f)));
  EXPECT_TRUE(near(follow->_targetTmpPos, glm::vec3(5, 0, 5)));
  frames(3, 0.25f);
  EXPECT_TRUE(near(camPos(), glm::vec3(5, 1.3f, 3.3f))) << "a fraction above 1 acts as 1";
}

TEST_F(FollowCameraTest, PinnedPositionsWinUntilCancelledAndResetAlwaysUnpins) {
  follow->cameraTarget = target;
  follow->cameraSmooth = 1000;
  follow->targetSmooth = 1000;
  frames(1);
  // With true the camera is there at once, before any frame; with false, as for the look-at point
  // below, the next updates take it there.
  follow->setFixedCameraPosition({10, 10, 10}, true);
  EXPECT_TRUE(near(camPos(), {10, 10, 10}));
  follow->setFixedTargetPosition({0, 2, 0}, false);
  follow->targetOffset = {0, 1, 0};
  frames(2);
  EXPECT_TRUE(near(camPos(), {10, 10, 10}));
  EXPECT_TRUE(near(follow->_targetPosition, {0, 3, 0})) << "pinned look-at plus the offset";

  // The height is the target's 0 plus the offset 1 plus 1.3 = 2.3. The look-at point is still
  // pinned at y = 3, so using that one would have given 4.3.
  follow->resetCameraPositionByTarget();
  EXPECT_FALSE(follow->_isFixedCameraPosition);
  EXPECT_TRUE(near(camPos(), {0, 2.3f, -1.7f})) << "behind the target at once";
  EXPECT_TRUE(follow->_isFixedTargetPosition) << "only the camera is unpinned";
  follow->cancelFixedPositions();
  target->transform().setPosition({1, 0, 0});
  frames(1);
  EXPECT_TRUE(near(follow->_targetPosition, {1, 1, 0}));

  // Last camera and look-at positions equal: the look-at distance is 1.
  follow->_cameraPosition = follow->_targetPosition = glm::vec3(2);
  SceneObject* mark = SceneObject::create("mark");
  mark->transform().setPosition({3, 0, 0});
  mark->transform().setEulerAngles({0, 90, 0});  // forward is +x
  // The look-at point is the mark's position plus its forward times the look-at distance: (3, 0,
  // 0) + (1, 0, 0) * 1.
  follow->alignToTransform(mark->transform(), true);
  EXPECT_TRUE(near(follow->_fixedTargetPosition, {4, 0, 0}));
  EXPECT_TRUE(near(camPos(), {3, 0, 0}));
}

TEST_F(FollowCameraTest, UnusedCameraStandsStillAndResumesWithoutAJump) {
  follow->cameraTarget = target;
  frames(1);
  follow->setFieldOfView(30);
  follow->setUse(false);
  // Both the position and the field of view must hold still while the camera is unused, although a
  // new angle has been asked for and the target has moved.
  glm::vec3 before = camPos();
  target->transform().setPosition({8, 0, 0});
  frames(5);
  EXPECT_EQ(camPos(), before);
  EXPECT_FLOAT_EQ(cam->fieldOfView, 60);
  follow->transform().setPosition({1, 1, 1});  // moved by something else meanwhile
  follow->setUse(true);
  // The smoothing works from this stored position. If it were not reloaded from the transform, the
  // camera would jump back to where it was switched off.
  EXPECT_EQ(follow->_cameraTmpPos, glm::vec3(1, 1, 1));
  // The fraction is 2 * 0.01 = 0.02 of a way of about 7.5 units, so the camera moves about 0.15 at
  // most. The field of view goes from 60 to 60 - 30 * 0.1 = 57.
  frames(1, 0.01f);
  glm::vec3 after = camPos();
  EXPECT_LT(glm::distance(after, glm::vec3(1, 1, 1)), 0.2f) << "smoothing resumes from where it stands";
  EXPECT_FLOAT_EQ(cam->fieldOfView, 57) << "a tenth of the way to the target field of view per update";
}

TEST_F(FollowCameraTest, TargetSpaceUsesTheTargetsUpAndLocalDirection) {
  follow->cameraTarget = target;
  follow->useCameraTargetSpace = true;
  follow->cameraSmooth = 1000;
  target->transform().setEulerAngles({0, 90, 0});  // local -z is world -x
  // The scale of 2 stretches the local direction, so the distance becomes 1.7 * 2 = 3.4, while the
  // height of 1.3 is not scaled.
  target->transform().setLocalScale(glm::vec3(2));
  frames(1);
  EXPECT_TRUE(near(follow->_cameraPosition, {-3.4f, 1.3f, 0})) << "direction scaled with the target";
}

TEST_F(FollowCameraTest, BuildingFadeSwitchesBothMaterialsOncePerChange) {
  auto wall = Resources::load<Material>("materials/wall");
  auto glass = Resources::load<Material>("materials/glass");
  ASSERT_TRUE(wall && glass);
  follow->cameraTarget = target;
  follow->cameraSmooth = 1000;
  follow->targetSmooth = 1000;
  frames(1);
  // The materials start out unfaded, so this asks for the state they are already in and must not
  // touch them.
  follow->setMaterialsFade(false);
  EXPECT_FLOAT_EQ(wall->color.a, 1);
  EXPECT_FALSE(wall->isKeywordEnabled("_ALPHABLEND_ON")) << "nothing changed right after creation";

  SceneObject* house = SceneObject::create("house");
  house->layer = Layers::nameToLayer("debris");
  // The line from the camera at (0, 1.3, -1.7) to the hero at the origin is at y = 0.61 where z =
  // -0.8, inside the box, which spans y 0.45 to 0.75.
  house->transform().setPosition({0, 0.6f, -0.8f});  // between the camera and the hero
  house->transform().setLocalScale({1, 0.3f, 0.3f});
  house->addComponent<BoxCollider>();
  frames(1);
  EXPECT_FALSE(follow->hasBuildingAtFront) << "the test is off until enabled";
  follow->setCheckFrontBuildingEnabled(true);
  frames(1);
  EXPECT_TRUE(follow->hasBuildingAtFront);
  for (auto& m : {wall, glass}) {
    EXPECT_FLOAT_EQ(m->color.a, 0.5f);
    EXPECT_TRUE(m->isKeywordEnabled("_ALPHABLEND_ON"));
    // 3000 is the usual queue for transparent materials, drawn after the opaque ones; depth
    // writing is off so that the faded walls do not hide what lies behind them.
    EXPECT_EQ(m->renderQueue(), 3000);
    EXPECT_EQ(m->getInt("_ZWrite"), 0);
  }
  glm::vec3 rgb(wall->color);
  // This odd value serves as a marker: while the building stays in front, an update that applied
  // the fade again would set it back to 0.5.
  wall->color.a = 0.7f;  // would be undone by a second switch
  frames(3);
  EXPECT_FLOAT_EQ(wall->color.a, 0.7f) << "switched only when the test result changes";
  EXPECT_EQ(glm::vec3(wall->color), rgb);

  house->setActive(false);  // the view is clear again
  frames(1);
  EXPECT_FALSE(follow->hasBuildingAtFront);
  for (auto& m : {wall, glass}) {
    EXPECT_FLOAT_EQ(m->color.a, 1);
    EXPECT_FALSE(m->isKeywordEnabled("_ALPHABLEND_ON"));
    EXPECT_EQ(m->getInt("_ZWrite"), 1);
  }
}

// The fade is written into the shared, cached materials: a camera that is
// switched off or goes with its scene must leave them as it found them.
TEST_F(FollowCameraTest, StoppingTheCameraPutsTheFadedMaterialsBack) {
  auto wall = Resources::load<Material>("materials/wall");
  auto glass = Resources::load<Material>("materials/glass");
  ASSERT_TRUE(wall && glass);
  // Each case is one way for the camera to stop working. The lambdas capture nothing, so they fit
  // in a plain function pointer.
  struct Case {
    const char* how;
    void (*stop)(FollowCamera*);
  };
  const Case cases[] = {
      {"disabled", [](FollowCamera* f) { f->setEnabled(false); }},
      {"object deactivated", [](FollowCamera* f) { f->gameObject()->setActive(false); }},
      {"destroyed", [](FollowCamera* f) { SceneObject::destroyImmediate(f); }},
      {"scene left", [](FollowCamera*) { Engine::instance().clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // Clearing the scene also removes the camera made by SetUp, so the loop must use its own `f`
    // and not the fixture's pointers.
    Engine::instance().clear();
    SceneObject* o = SceneObject::create("Main Camera");
    o->addComponent<Camera>();
    auto* f = o->addComponent<FollowCamera>();
    frames(1);
    // Called directly, so no building is needed; the assertion after it proves that there is a
    // fade to undo.
    f->setMaterialsFade(true);
    ASSERT_FLOAT_EQ(wall->color.a, 0.5f);
    c.stop(f);
    for (auto& m : {wall, glass}) {
      EXPECT_FLOAT_EQ(m->color.a, 1);
      EXPECT_FALSE(m->isKeywordEnabled("_ALPHABLEND_ON"));
      EXPECT_EQ(m->getInt("_ZWrite"), 1);
    }
  }
}

TEST_F(FollowCameraTest, PhysicsStepModeUpdatesOnlyInFixedSteps) {
  follow->cameraTarget = target;
  follow->_usePhysicsStep = true;
  follow->cameraSmooth = 1;
  // With the time scale at 0 frames still run but no fixed step does, so the camera must stay at
  // the origin.
  Time::setTimeScale(0);  // no fixed steps
  frames(5);
  EXPECT_EQ(camPos(), glm::vec3(0));
  Time::setTimeScale(1);
  // A frame of 0.02 s brings one fixed step, and at a rate of 1 that covers 0.02 of the way to the
  // goal.
  frames(1, 0.02f);
  EXPECT_TRUE(near(camPos(), glm::vec3(0, 1.3f, -1.7f) * 0.02f));
}

}  // namespace
