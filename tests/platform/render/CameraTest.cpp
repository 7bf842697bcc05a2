/*
 * Checks how Camera maps between world, screen and viewport positions, and how cameras are found,
 * ordered and loaded from scene content. The expected numbers assume a screen of 540 by 960 pixels
 * with its origin at the bottom left, so the centre is (270, 480). A screen point's z is its
 * distance along the view direction. Most tests build cameras through makeCamera and then change
 * their public fields directly, expecting the next call to use the new values.
 */
#include "platform/render/Camera.h"

#include <cmath>

#include <filesystem>

#include "RenderTestScene.h"
#include "platform/prefs/TempDir.h"

namespace {

class CameraTest : public RenderTestScene {
 protected:
  // The default tag makes the camera a candidate for Camera::main; tests that want one to be
  // passed over give another tag.
  static Camera* makeCamera(const glm::vec3& pos, const glm::vec3& euler, const std::string& tag = "MainCamera") {
    SceneObject* o = SceneObject::create("cam");
    o->tag = tag;
    o->transform().setPosition(pos);
    o->transform().setEulerAngles(euler);
    return o->addComponent<Camera>();
  }
};

void expectNear(const glm::vec3& a, const glm::vec3& b, float eps) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(CameraTest, AxesFollowTheLeftHandedConvention) {
  Camera* c = makeCamera({0, 0, 0}, {0, 0, 0});
  // Straight ahead is the screen centre, at its distance.
  expectNear(c->worldToScreenPoint({0, 0, 5}), {270, 480, 5}, 1e-3f);
  // +x is right, +y is up, +z is away from the viewer.
  glm::vec3 right = c->worldToScreenPoint({1, 0, 5});
  glm::vec3 up = c->worldToScreenPoint({0, 1, 5});
  EXPECT_GT(right.x, 270.0f);
  EXPECT_NEAR(right.y, 480.0f, 1e-3f);
  EXPECT_GT(up.y, 480.0f);
  EXPECT_NEAR(up.x, 270.0f, 1e-3f);
  EXPECT_LT(c->worldToScreenPoint({0, 0, -5}).z, 0.0f);  // behind
  // The vertical field of view spans the screen height.
  float edge = 5.0f * std::tan(glm::radians(c->fieldOfView * 0.5f));
  // At distance 5 the upper edge of the view lies 5 * tan(half the field of view) above the axis,
  // which must land on the top pixel row, 960. The mirrored point gives viewport y 0.
  EXPECT_NEAR(c->worldToScreenPoint({0, edge, 5}).y, 960.0f, 1e-2f);
  EXPECT_NEAR(c->worldToViewportPoint({0, -edge, 5}).y, 0.0f, 1e-5f);
}

TEST_F(CameraTest, WorldScreenAndViewportRoundTrips) {
  struct Case {
    const char* name;
    glm::vec3 pos, euler;
    bool ortho;
    glm::vec4 rect;
  };
  const Case cases[] = {
      {"perspective", {0, 2, -10}, {10, 20, 0}, false, {0, 0, 1, 1}},
      {"tilted, rolled", {3, 8, 1}, {60, -135, 15}, false, {0, 0, 1, 1}},
      {"orthographic", {1, 2, 3}, {30, -45, 0}, true, {0, 0, 1, 1}},
      {"sub-rectangle", {0, 1, -4}, {5, 0, 0}, false, {0.25f, 0.5f, 0.5f, 0.5f}},
  };
  const glm::vec3 points[] = {{0, 0, 0}, {1.5f, -2, 4}, {-3, 5, 12}, {0.25f, 0.5f, -1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    reset();
    Camera* c = makeCamera(k.pos, k.euler);
    c->orthographic = k.ortho;
    c->rect = k.rect;
    for (const glm::vec3& p : points) {
      glm::vec3 s = c->worldToScreenPoint(p);
      if (s.z <= c->nearClipPlane) continue;  // behind this camera
      expectNear(c->screenToWorldPoint(s), p, 1e-3f);
      glm::vec3 v = c->worldToViewportPoint(p);
      expectNear(c->viewportToWorldPoint(v), p, 1e-3f);
      expectNear(c->viewportToScreenPoint(v), s, 1e-2f);
      // The ray through the point's screen position passes through the point.
      Ray r = c->screenPointToRay(glm::vec2(s));
      // With a unit-length direction, t is the distance along the ray to the spot nearest the
      // point. Comparing that spot with the point shows that the ray passes through it.
      float t = glm::dot(p - r.origin, r.direction);
      expectNear(r.getPoint(t), p, 2e-3f);
    }
  }
}

TEST_F(CameraTest, RayThroughTheScreenCentreLooksForwardFromTheNearPlane) {
  Camera* c = makeCamera({2, 3, -7}, {20, 30, 0});
  for (bool ortho : {false, true}) {
    SCOPED_TRACE(ortho ? "orthographic" : "perspective");
    c->orthographic = ortho;
    Ray r = c->screenPointToRay({270, 480});
    glm::vec3 f = c->transform().forward();
    expectNear(r.direction, f, 1e-5f);
    // The ray starts on the near plane and not at the eye, for both projections.
    expectNear(r.origin, c->transform().position() + f * c->nearClipPlane, 1e-4f);
  }
  // Orthographic rays are parallel; perspective ones fan out from the eye.
  c->orthographic = true;
  expectNear(c->screenPointToRay({0, 0}).direction, c->transform().forward(), 1e-5f);
  c->orthographic = false;
  Ray corner = c->screenPointToRay({0, 0});
  // A dot product of 0.99 is an angle of about 8 degrees, so the corner ray must lean away from
  // forward by more than that.
  EXPECT_LT(glm::dot(corner.direction, c->transform().forward()), 0.99f);
  // Going back along the ray by the distance between its origin and the eye must end at the eye,
  // which shows that the ray fans out from there.
  glm::vec3 back = corner.origin - corner.direction * glm::length(corner.origin - c->transform().position());
  expectNear(back, c->transform().position(), 1e-4f);
}

TEST_F(CameraTest, OrthographicSizeIsHalfTheViewHeight) {
  Camera* c = makeCamera({0, 0, -10}, {0, 0, 0});
  c->orthographic = true;
  c->orthographicSize = 4;
  expectNear(c->worldToScreenPoint({0, 4, 0}), {270, 960, 10}, 1e-2f);
  // A size of 4 makes the view 8 units high, or 120 pixels per unit. Half the width is 4 * 540 /
  // 960 = 2.25 units, which lands on x = 540 whatever the depth.
  float halfWidth = 4.0f * 540.0f / 960.0f;
  expectNear(c->worldToScreenPoint({halfWidth, 0, 3}), {540, 480, 13}, 1e-2f);
}

TEST_F(CameraTest, ViewportRectPlacesTheViewInItsPartOfTheScreen) {
  Camera* c = makeCamera({0, 0, 0}, {0, 0, 0});
  c->rect = {0.5f, 0.0f, 0.5f, 1.0f};
  glm::vec4 pr = c->pixelRect();
  // The rectangle is x, y, width and height as fractions of the screen: 0.5 * 540 = 270. The
  // view's centre is therefore at 270 + 135 = 405.
  EXPECT_EQ(pr, glm::vec4(270, 0, 270, 960));
  EXPECT_EQ(c->pixelWidth(), 270);
  EXPECT_EQ(c->pixelHeight(), 960);
  EXPECT_FLOAT_EQ(c->aspect(), 270.0f / 960.0f);
  expectNear(c->worldToScreenPoint({0, 0, 5}), {405, 480, 5}, 1e-3f);
  expectNear(c->screenToViewportPoint({405, 480, 5}), {0.5f, 0.5f, 5}, 1e-6f);
  // A rectangle reaching past the screen is clipped to it.
  c->rect = {0.75f, -0.5f, 0.5f, 1.0f};
  // Across, 0.75 to 1.25 is cut at 1, leaving 0.25 * 540 = 135 pixels from 405. Upwards, -0.5 to
  // 0.5 is cut at 0, leaving 480 pixels.
  EXPECT_EQ(c->pixelRect(), glm::vec4(405, 0, 135, 480));
  // The screen size is read live, so a resize reshapes the view.
  c->rect = {0, 0, 1, 1};
  Screen::setSize(1000, 500);
  EXPECT_FLOAT_EQ(c->aspect(), 2.0f);
  expectNear(c->worldToScreenPoint({0, 0, 5}), {500, 250, 5}, 1e-3f);
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* other = makeCamera({0, 0, 0}, {0, 0, 0}, "Untagged");
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* a = makeCamera({0, 0, 0}, {0, 0, 0});
  Camera* b = makeCamera({0, 0, 0}, {0, 0, 0});
  EXPECT_EQ(Camera::main(), a);
  a->setEnabled(false);
  EXPECT_EQ(Camera::main(), b);
  b->gameObject()->setActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
  a->setEnabled(true);
  // Enabling the camera again puts it back ahead of later ones.
  EXPECT_EQ(Camera::main(), a);
  SceneObject::destroyImmediate(a->gameObject());
  // The other tagged camera is still inactive and the remaining one has the wrong tag, so nothing
  // qualifies.
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_NE(other, nullptr);
}

TEST_F(CameraTest, AllCamerasAreOrderedByDepth) {
  Camera* a = makeCamera({0, 0, 0}, {0, 0, 0});
  Camera* b = makeCamera({0, 0, 0}, {0, 0, 0}, "Untagged");
  Camera* c = makeCamera({0, 0, 0}, {0, 0, 0}, "Untagged");
  a->depth = 2;
  b->depth = -1;
  c->depth = 2;
  // The lowest depth comes first, and the two cameras at depth 2 keep the order in which they were
  // made.
  std::vector<Camera*> want{b, a, c};
  EXPECT_EQ(Camera::allCameras(), want);
  c->setEnabled(false);
  want = {b, a};
  EXPECT_EQ(Camera::allCameras(), want);
}

TEST_F(CameraTest, CameraSettingsComeFromContent) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("scenes"));
  TempDir::write(dir.file("scenes/cam.json"), R"({"objects": [{"name": "Main Camera", "tag": "MainCamera",
    "components": [{"type": "Camera", "fieldOfView": 50, "orthographic": true, "orthographicSize": 7,
      "rect": [0, 0.5, 1, 0.5], "depth": 3, "clearFlags": 2, "backgroundColor": "#336699"}]}]})");
  // The root must be set before loading, since the scene name "cam" is looked up as
  // scenes/cam.json beneath it.
  Resources::setRoot(dir.path());
  ASSERT_TRUE(Engine::instance().loadScene("cam"));
  Camera* c = Camera::main();
  ASSERT_NE(c, nullptr);
  EXPECT_FLOAT_EQ(c->fieldOfView, 50);
  EXPECT_TRUE(c->orthographic);
  EXPECT_FLOAT_EQ(c->orthographicSize, 7);
  EXPECT_EQ(c->pixelRect(), glm::vec4(0, 480, 540, 480));
  EXPECT_EQ(c->clearFlags, Camera::SolidColor);
  // The last two hex digits of #336699 are blue: 0x99 is 153, and 153 / 255 = 0.6.
  EXPECT_NEAR(c->backgroundColor.b, 0x99 / 255.0f, 1e-6f);
}

}  // namespace
