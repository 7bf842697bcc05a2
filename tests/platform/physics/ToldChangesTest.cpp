#include "PhysicsTestKit.h"

// The world learns of changes from lists it is told (bodies Bullet found
// awake, moves waiting for the step) rather than by looking at every body.
// Each change made by code to a sleeping scene must still be in the world
// after the next step.
namespace {

class ToldChangesTest : public PhysicsFixture {
 protected:
  // A ground, a box asleep on it at the origin and a kinematic block at
  // x = -3; "holder" is an empty object at the origin.
  void SetUp() override {
    PhysicsFixture::SetUp();
    ground();
    box = dynamicBox("box", {0, 0.55f, 0});
    block = dynamicBox("block", {-3, 0.55f, 0});
    block->getComponent<Rigidbody>()->isKinematic = true;
    holder = SceneObject::create("holder");
    seconds(4);
    ASSERT_TRUE(box->getComponent<Rigidbody>()->isSleeping());
    top = box->transform().position().y + 0.5f;
  }

 public:
  // Height of the first surface straight down at (x, z); -100 for none.
  static float surfaceAt(float x, float z) {
    RaycastHit hit;
    return Physics::raycast({x, 10, z}, {0, -1, 0}, hit) ? hit.point.y : -100.0f;
  }
  SceneObject* box = nullptr;
  SceneObject* block = nullptr;
  SceneObject* holder = nullptr;
  float top = 0;  // of the box at rest
};

TEST_F(ToldChangesTest, EachChangeIsInTheWorldAfterTheNextStep) {
  struct Case {
    const char* name;
    std::function<void(ToldChangesTest&)> change;
    std::function<bool(ToldChangesTest&)> seen;  // after one step
  };
  auto near = [](float a, float b) { return std::abs(a - b) < 0.02f; };
  const std::vector<Case> cases = {
      {"the box is lifted by a script and falls",
       [](ToldChangesTest& t) { t.box->transform().setPosition({0, 3, 0}); },
       [](ToldChangesTest& t) {
         float y = t.box->transform().position().y;
         return y < 3.0f && y > 2.9f && !t.box->getComponent<Rigidbody>()->isSleeping();
       }},
      {"the box is lifted with gravity written off: it stays",
       [](ToldChangesTest& t) {
         t.box->getComponent<Rigidbody>()->useGravity = false;
         t.box->transform().setPosition({0, 3, 0});
       },
       [](ToldChangesTest& t) { return t.box->transform().position().y == 3.0f; }},
      {"the box's collider is resized",
       [](ToldChangesTest& t) { t.box->getComponent<BoxCollider>()->size = {1, 3, 1}; },
       [&](ToldChangesTest& t) { return near(surfaceAt(0, 0), t.top + 1.0f); }},
      {"the box's collider is stretched by *=",
       [](ToldChangesTest& t) { t.box->getComponent<BoxCollider>()->size *= glm::vec3(1, 3, 1); },
       [&](ToldChangesTest& t) { return near(surfaceAt(0, 0), t.top + 1.0f); }},
      {"the box's collider is written to be a trigger: rays that skip triggers reach the ground",
       [](ToldChangesTest& t) { t.box->getComponent<BoxCollider>()->isTrigger = true; },
       [&](ToldChangesTest&) {
         RaycastHit hit;
         return Physics::raycast({0, 10, 0}, {0, -1, 0}, hit, Physics::kInfinity,
                                 Physics::kDefaultRaycastLayers, QueryTriggerInteraction::Ignore) &&
                near(hit.point.y, 0.0f);
       }},
      {"the box's height is frozen by a write and it is lifted: it hangs",
       [](ToldChangesTest& t) {
         t.box->getComponent<Rigidbody>()->constraints |= RigidbodyConstraints::FreezePositionY;
         t.box->transform().setPosition({0, 3, 0});
       },
       [](ToldChangesTest& t) { return t.box->transform().position().y == 3.0f; }},
      {"the block is written dynamic and lifted: it falls",
       [](ToldChangesTest& t) {
         t.block->getComponent<Rigidbody>()->isKinematic = false;
         t.block->transform().setPosition({-3, 3, 0});
       },
       [](ToldChangesTest& t) { return t.block->transform().position().y < 3.0f; }},
      {"the box's collider is disabled",
       [](ToldChangesTest& t) { t.box->getComponent<BoxCollider>()->setEnabled(false); },
       [&](ToldChangesTest&) { return near(surfaceAt(0, 0), 0.0f); }},
      {"the box's collider is disabled and enabled again",
       [](ToldChangesTest& t) {
         t.box->getComponent<BoxCollider>()->setEnabled(false);
         t.box->getComponent<BoxCollider>()->setEnabled(true);
       },
       [&](ToldChangesTest& t) { return near(surfaceAt(0, 0), t.top); }},
      {"the box is destroyed",
       [](ToldChangesTest& t) { SceneObject::destroy(t.box); },
       [&](ToldChangesTest&) { return near(surfaceAt(0, 0), 0.0f); }},
      {"the box is reparented under a holder that moves",
       [](ToldChangesTest& t) {
         t.box->setParent(t.holder);
         t.holder->transform().setPosition({5, 0, 0});
       },
       [&](ToldChangesTest& t) { return near(surfaceAt(5, 0), t.top) && near(surfaceAt(0, 0), 0.0f); }},
      {"the kinematic block is moved by movePosition",
       [](ToldChangesTest& t) { t.block->getComponent<Rigidbody>()->movePosition({-3, 0.55f, 2}); },
       [&](ToldChangesTest& t) {
         return t.block->transform().position() == glm::vec3(-3, 0.55f, 2) && near(surfaceAt(-3, 2), 1.05f);
       }},
      {"the kinematic block is moved by its transform",
       [](ToldChangesTest& t) { t.block->transform().setPosition({-3, 0.55f, -2}); },
       [&](ToldChangesTest&) { return near(surfaceAt(-3, -2), 1.05f) && near(surfaceAt(-3, 0), 0.0f); }},
      // The move was asked for while the box was dynamic; it lands once
      // the box is kinematic, and the transform follows.
      {"the box asks to move, then turns kinematic",
       [](ToldChangesTest& t) {
         auto* rb = t.box->getComponent<Rigidbody>();
         rb->movePosition({0, 2, 0});
         (void)t.surfaceAt(0, 0);  // a query takes the move in first
         rb->isKinematic = true;
       },
       [](ToldChangesTest& t) { return t.box->transform().position() == glm::vec3(0, 2, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    fixedSteps(2);
    c.change(*this);
    fixedSteps(1);
    EXPECT_TRUE(c.seen(*this));
  }
}

}  // namespace
