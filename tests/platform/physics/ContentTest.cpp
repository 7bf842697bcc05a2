/*
 * Checks that physics reads its content correctly from files: prefab templates, the settings file
 * and mesh data, including input that is malformed. The fixture points the global resource root at
 * a temporary folder, so a test writes JSON there and then loads it through the same calls the
 * engine uses. Loaded gravity, layer pairs and trigger flags are global state, which is why
 * teardown goes back to the project assets and reloads the settings. Log output is captured where
 * the message is part of the result.
 */
#include "PhysicsTestKit.h"
#include "platform/prefs/TempDir.h"
#include "platform/scene/Resources.h"

namespace {

class PhysicsContentTest : public PhysicsFixture {
 protected:
  // The root is switched before the cache is cleared, so later loads look in the temporary folder
  // and not at results kept from another root.
  void SetUp() override {
    PhysicsFixture::SetUp();
    std::filesystem::create_directories(dir.file("prefabs"));
    std::filesystem::create_directories(dir.file("settings"));
    Resources::setRoot(dir.path());
    Resources::clearCache();
  }
  // The order matters: loadSettings reads from the current root, so the project root must be back
  // first. That reload undoes gravity or ignored layer pairs a test has set, before the next test
  // runs. The dir member outlives this call, being destroyed with the fixture.
  void TearDown() override {
    Resources::setRoot(QUARTET_DEFAULT_ASSETS);
    Resources::clearCache();
    Physics::loadSettings();
    PhysicsFixture::TearDown();
  }
  // Names are relative to the temporary root, as in "prefabs/cart.json", which instantiate then
  // asks for as "prefabs/cart".
  void write(const std::string& name, const std::string& text) {
    TempDir::write(dir.file(name), text);
  }
  TempDir dir;
};

// Enum fields are plain integers in the template. The checks pin their meaning: constraints 80 is
// rotation frozen about x and z, detection mode 3 is ContinuousSpeculative, motion 1 is Limited
// and 2 is Free.
TEST_F(PhysicsContentTest, TemplatesSetEveryPhysicsField) {
  write("prefabs/cart.json", R"({
    "name": "cart", "position": [0, 3, 0], "layer": "vehicle",
    "components": [
      {"type": "Rigidbody", "mass": 2.5, "drag": 0.5, "angularDrag": 1, "useGravity": true,
       "isKinematic": false, "constraints": 80, "collisionDetectionMode": 3},
      {"type": "BoxCollider", "center": [0, 0.5, 0], "size": [2, 1, 3]},
      {"type": "ConfigurableJoint", "connectedBody": "trailer", "anchor": [0, 0, -1.5],
       "autoConfigureConnectedAnchor": true, "axis": [0, 1, 0], "secondaryAxis": [1, 0, 0],
       "xMotion": 0, "yMotion": 0, "zMotion": 1, "angularXMotion": 0, "angularYMotion": 2,
       "angularZMotion": 0, "linearLimit": 0.25, "angularYLimit": 30}
    ],
    "children": [
      {"name": "trailer", "position": [0, 0, -3],
       "components": [{"type": "Rigidbody"}, {"type": "SphereCollider", "radius": 0.75, "center": [0, 0.2, 0]}]},
      {"name": "bumper", "components": [{"type": "CapsuleCollider", "radius": 0.2, "height": 2.5, "direction": 0,
                                          "isTrigger": true}]},
      {"name": "deck", "components": [{"type": "MeshCollider", "shape": "quad", "convex": true, "enabled": false}]}
    ]})");
  SceneObject* cart = SceneObject::instantiate("prefabs/cart");
  ASSERT_NE(cart, nullptr);
  auto* rb = cart->getComponent<Rigidbody>();
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->mass, 2.5f);
  EXPECT_EQ(rb->drag, 0.5f);
  EXPECT_EQ(rb->angularDrag, 1.0f);
  EXPECT_EQ(rb->constraints,
            RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ);
  EXPECT_EQ(rb->collisionDetectionMode, CollisionDetectionMode::ContinuousSpeculative);
  auto* box = cart->getComponent<BoxCollider>();
  EXPECT_EQ(box->center, glm::vec3(0, 0.5f, 0));
  EXPECT_EQ(box->size, glm::vec3(2, 1, 3));
  auto* j = cart->getComponent<ConfigurableJoint>();
  ASSERT_NE(j, nullptr);
  // The joint names its body by the string "trailer", and that child comes later in the JSON than
  // the joint. The link can therefore only be resolved once the children exist.
  EXPECT_EQ(j->connectedBody.get(), cart->findChild("trailer")->getComponent<Rigidbody>());
  EXPECT_EQ(j->anchor, glm::vec3(0, 0, -1.5f));
  EXPECT_EQ(j->axis, glm::vec3(0, 1, 0));
  EXPECT_EQ(j->zMotion, ConfigurableJointMotion::Limited);
  EXPECT_EQ(j->angularYMotion, ConfigurableJointMotion::Free);
  EXPECT_EQ(j->linearLimit, 0.25f);
  EXPECT_EQ(j->angularYLimit, 30.0f);
  auto* sphere = cart->findChild("trailer")->getComponent<SphereCollider>();
  EXPECT_EQ(sphere->radius, 0.75f);
  EXPECT_EQ(sphere->center, glm::vec3(0, 0.2f, 0));
  auto* cap = cart->findChild("bumper")->getComponent<CapsuleCollider>();
  EXPECT_TRUE(cap->isTrigger);
  EXPECT_EQ(cap->direction, 0);
  EXPECT_EQ(cap->height, 2.5f);
  auto* mesh = cart->findChild("deck")->getComponent<MeshCollider>();
  EXPECT_EQ(mesh->shape, "quad");
  EXPECT_TRUE(mesh->convex);
  EXPECT_FALSE(mesh->enabled());
  // Fields are readable straight after instantiate, but the joint and world state below are
  // checked only after a frame has run.
  frames(1);
  EXPECT_TRUE(j->isConnected());
  EXPECT_TRUE(box->isInWorld());
  EXPECT_FALSE(mesh->isInWorld());
  // The bumper has no body of its own, so its collider belongs to the cart's. The trailer has one,
  // and the nearest body wins over the parent's.
  EXPECT_EQ(cap->attachedRigidbody(), rb);
  EXPECT_EQ(sphere->attachedRigidbody(), sphere->gameObject()->getComponent<Rigidbody>());
}

TEST_F(PhysicsContentTest, CopiesOfLiveObjectsGetTheirOwnBodies) {
  ground();
  SceneObject* original = dynamicBox("crate", {0, 0.5f, 0});
  original->getComponent<Rigidbody>()->mass = 3;
  original->getComponent<BoxCollider>()->size = {1, 1, 1};
  // The original has been simulated for half a second by now, so the copy is taken from an object
  // with live physics state, not from a fresh one.
  seconds(0.5f);
  SceneObject* copy = SceneObject::instantiate(original);
  ASSERT_NE(copy, nullptr);
  // The copy starts 4 units to the side and 2.5 above its resting height. If both shared one body,
  // the original's x would not stay at 0.
  copy->transform().setPosition({4, 3, 0});
  EXPECT_EQ(copy->getComponent<Rigidbody>()->mass, 3.0f);
  seconds(2);
  EXPECT_NEAR(copy->transform().position().y, 0.5f, 0.02f);
  EXPECT_NEAR(original->transform().position().x, 0.0f, 1e-3f);
}

TEST_F(PhysicsContentTest, SettingsFileSetsGravityMatrixAndTriggerQueries) {
  write("settings/physics.json", R"({"gravity": [0, -5, 0], "queriesHitTriggers": false,
                                     "ignoreLayerCollisions": [["debris", "ground"], ["person", "person"]]})");
  EXPECT_TRUE(Physics::loadSettings());
  EXPECT_EQ(Physics::gravity(), glm::vec3(0, -5, 0));
  EXPECT_FALSE(Physics::queriesHitTriggers());
  // The file lists debris before ground and the question is asked the other way round, so an
  // ignored pair must hold in both orders.
  EXPECT_TRUE(Physics::getIgnoreLayerCollision(layer("ground"), layer("debris")));
  EXPECT_TRUE(Physics::getIgnoreLayerCollision(layer("person"), layer("person")));
  EXPECT_FALSE(Physics::getIgnoreLayerCollision(layer("person"), layer("ground")));
  SceneObject* o = dynamicBox("o", {0, 10, 0});
  seconds(1);
  // Falling from rest for one second at 5 covers 0.5 * 5 * 1 = 2.5, so y ends near 7.5. The
  // default gravity would give about 5.1, far outside the tolerance, which leaves room for the
  // error of fixed steps.
  EXPECT_NEAR(o->transform().position().y, 10 - 2.5f, 0.1f);
}

TEST_F(PhysicsContentTest, BrokenSettingsFilesLogAndKeepDefaults) {
  struct Case {
    const char* text;
    const char* logged;
  };
  const Case cases[] = {
      {"{ not json", "settings/physics.json: not a JSON object"},
      {R"({"gravity": "down"})", "\"gravity\" must be [x, y, z]"},
      {R"({"gravity": [0, -3e38, 0]})", "is past 10000 on an axis"},
      {R"({"ignoreLayerCollisions": [["debris", "lava"]]})", "unknown layer \"lava\""},
      {R"({"ignoreLayerCollisions": [["debris"]]})", "item 0 must be two layer names"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The same file is overwritten on each pass with no cache clear, so loadSettings has to read
    // it afresh.
    write("settings/physics.json", c.text);
    // A new capture per case keeps a message from an earlier case from satisfying this one.
    LogCapture log;
    EXPECT_FALSE(Physics::loadSettings());
    EXPECT_TRUE(log.contains(c.logged));
    EXPECT_EQ(Physics::gravity(), glm::vec3(0, -9.81f, 0));
    EXPECT_FALSE(Physics::getIgnoreLayerCollision(layer("debris"), layer("ground")));
  }
  std::filesystem::remove(dir.file("settings/physics.json"));
  LogCapture log;
  EXPECT_FALSE(Physics::loadSettings()) << "no file: defaults";
  ASSERT_EQ(log.lines().size(), 1u) << "and one line saying so";
  EXPECT_TRUE(log.contains("no settings/physics.json"));
}

TEST_F(PhysicsContentTest, TheProjectSettingsFileLoads) {
  Resources::setRoot(QUARTET_DEFAULT_ASSETS);
  LogCapture log;
  EXPECT_TRUE(Physics::loadSettings());
  // The project's gravity equals the built-in default, so the value below can't tell a loaded file
  // from a fallback. The true result and the empty log do that.
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(Physics::gravity(), glm::vec3(0, -9.81f, 0));
}

TEST_F(PhysicsContentTest, BadMeshDataLogsAndCollidesWithNothing) {
  LogCapture log;
  SceneObject* o = SceneObject::create("rock");
  auto* m = o->addComponent<MeshCollider>();
  // Three vertices allow indices 0 to 2, so index 9 makes the only triangle invalid.
  m->setMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 9});
  SceneObject* p = SceneObject::create("pebble");
  p->addComponent<MeshCollider>()->shape = "dodecahedron";
  // No frame has run, so this query is what meets the new colliders. It passes x 0.2, z 0.2,
  // inside the triangle the three vertices would span.
  EXPECT_FALSE(Physics::raycast({0.2f, 5, 0.2f}, {0, -1, 0}));
  EXPECT_TRUE(log.contains("MeshCollider on \"rock\": 1 triangles name missing vertices"));
  EXPECT_TRUE(log.contains("MeshCollider on \"pebble\": unknown built-in shape \"dodecahedron\""));
}

}  // namespace
