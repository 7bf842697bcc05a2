#include "PhysicsTestKit.h"

// While everything sleeps the world passes over what it last saw; a change
// made by code (a field written directly, a reparent, a destroy) must still
// end or move the pairs it concerns at the next step, exactly as when the
// scene is awake.
namespace {

// Writes what its object hears into a list that outlives the object.
class OutlivingLog : public Component {
 public:
  std::vector<std::string>* events = nullptr;
  int* triggerStays = nullptr;
  void onCollisionEnter(const Collision& c) override {
    events->push_back("enter:" + c.gameObject->name);
  }
  void onCollisionExit(const Collision& c) override {
    events->push_back("exit:" + c.gameObject->name);
  }
  void onTriggerEnter(Collider* o) override {
    events->push_back("trigger-enter:" + o->gameObject()->name);
  }
  void onTriggerStay(Collider*) override { ++*triggerStays; }
  void onTriggerExit(Collider* o) override {
    events->push_back("trigger-exit:" + o->gameObject()->name);
  }
};

class SleepingSceneTest : public PhysicsFixture {
 protected:
  // A ground with three boxes side by side, left to sleep: "box" stands on
  // its own, "carrier" stands on a child collider "foot", "lid" on its own.
  void SetUp() override {
    PhysicsFixture::SetUp();
    ground();
    groundHeard.clear();
    boxHeard.clear();
    groundTriggerStays = boxTriggerStays = 0;
    auto* g = SceneObject::find("ground")->addComponent<OutlivingLog>();
    g->events = &groundHeard;
    g->triggerStays = &groundTriggerStays;
    box = dynamicBox("box", {0, 0.55f, 0});
    auto* b = box->addComponent<OutlivingLog>();
    b->events = &boxHeard;
    b->triggerStays = &boxTriggerStays;
    carrier = SceneObject::create("carrier");
    carrier->transform().setPosition({4, 0.55f, 0});
    carrier->addComponent<Rigidbody>();
    foot = SceneObject::create("foot", carrier);
    foot->addComponent<BoxCollider>();
    dynamicBox("lid", {-4, 0.55f, 0});
    seconds(4);
    for (const char* n : {"box", "carrier", "lid"})
      ASSERT_TRUE(SceneObject::find(n)->getComponent<Rigidbody>()->isSleeping()) << n;
    groundHeard.clear();
    boxHeard.clear();
  }

 public:  // the cases' changes reach them through a reference
  std::vector<std::string> groundHeard, boxHeard;
  int groundTriggerStays = 0, boxTriggerStays = 0;
  SceneObject* box = nullptr;
  SceneObject* carrier = nullptr;
  SceneObject* foot = nullptr;
};

TEST_F(SleepingSceneTest, ChangesMadeWhileAsleepEndTheirPairsAtTheNextStep) {
  struct Case {
    const char* name;
    std::function<void(SleepingSceneTest&)> change;
    std::vector<std::string> ground, box;  // what each side hears after it
    bool triggerStays = false;             // the box hears trigger stays after it
  };
  using V = std::vector<std::string>;
  const std::vector<Case> cases = {
      {"box's layer now ignores the ground",
       [](SleepingSceneTest& t) {
         Physics::ignoreLayerCollision(layer("debris"), layer("ground"));
         t.box->layer = layer("debris");
       },
       V{"exit:box"}, V{"exit:ground"}},
      {"the collision matrix drops the pair",
       [](SleepingSceneTest&) { Physics::ignoreLayerCollision(layer("Default"), layer("ground")); },
       V{"exit:lid", "exit:box", "exit:foot"}, V{"exit:ground"}},
      {"the static side's layer changes",
       [](SleepingSceneTest&) {
         Physics::ignoreLayerCollision(layer("debris"), layer("Default"));
         SceneObject::find("ground")->layer = layer("debris");
       },
       V{"exit:lid", "exit:box", "exit:foot"}, V{"exit:ground"}},
      // The pair goes on as a trigger pair: its next report is a trigger stay.
      {"the box becomes a trigger",
       [](SleepingSceneTest& t) { t.box->getComponent<BoxCollider>()->isTrigger = true; }, V{}, V{},
       true},
      {"the box's collider is resized",
       [](SleepingSceneTest& t) {
         t.box->getComponent<BoxCollider>()->size = {1, 2, 1};
       },
       V{"exit:box"}, V{"exit:ground"}},
      {"the box is destroyed", [](SleepingSceneTest& t) { SceneObject::destroy(t.box); },
       V{"exit:box"}, V{"exit:ground"}},
      {"the box is deactivated", [](SleepingSceneTest& t) { t.box->setActive(false); },
       V{"exit:box"}, V{}},
      {"the box's collider is disabled",
       [](SleepingSceneTest& t) { t.box->getComponent<BoxCollider>()->setEnabled(false); },
       V{"exit:box"}, V{"exit:ground"}},
      {"the foot leaves its body", [](SleepingSceneTest& t) { t.foot->setParent(nullptr); },
       V{"exit:foot"}, V{}},
      {"the ground is destroyed",
       [](SleepingSceneTest&) { SceneObject::destroy(SceneObject::find("ground")); },
       V{"exit:lid", "exit:box", "exit:foot"}, V{"exit:ground"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    fixedSteps(3);
    EXPECT_TRUE(groundHeard.empty() && boxHeard.empty()) << "nothing while asleep";
    c.change(*this);
    fixedSteps(3);
    EXPECT_EQ(groundHeard, c.ground);
    EXPECT_EQ(boxHeard, c.box);
    EXPECT_EQ(boxTriggerStays > 0, c.triggerStays);
  }
}

// A pair carried on untouched through many quiet steps must still end when
// one side wakes and leaves, and begin again when it comes back.
TEST_F(SleepingSceneTest, ACarriedPairEndsAndBeginsAgainOnceItsBodyWakes) {
  fixedSteps(50);
  auto* rb = box->getComponent<Rigidbody>();
  rb->addForce({0, 6, 0}, ForceMode::VelocityChange);
  seconds(2);
  EXPECT_EQ(boxHeard, (std::vector<std::string>{"exit:ground", "enter:ground"}));
  EXPECT_EQ(groundHeard, (std::vector<std::string>{"exit:box", "enter:box"}));
}

// A static collider moved away from under sleeping boxes: Bullet wakes
// none of them and drops some of the stale pairs over the next steps, the
// rest when their box wakes; each pair ends as its manifold goes.
TEST_F(SleepingSceneTest, MovingTheStaticSideAwayEndsThePairsAsBulletDropsThem) {
  SceneObject::find("ground")->transform().setPosition({0, -20, 0});
  fixedSteps(60);
  EXPECT_EQ(boxHeard, (std::vector<std::string>{"exit:ground"}));
  EXPECT_EQ(groundHeard, (std::vector<std::string>{"exit:box", "exit:foot"}));
  SceneObject::find("lid")->getComponent<Rigidbody>()->wakeUp();
  fixedSteps(3);
  EXPECT_EQ(groundHeard, (std::vector<std::string>{"exit:box", "exit:foot", "exit:lid"}));
}

}  // namespace
