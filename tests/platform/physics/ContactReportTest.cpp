#include "PhysicsTestKit.h"

#include <functional>

namespace {

using ContactReportTest = PhysicsFixture;

TEST_F(ContactReportTest, TriggerReportsEnterAndExitOnceEach) {
  ground();
  SceneObject* zone = staticBox("zone", {0, 5, 0}, {3, 1, 3});
  zone->getComponent<BoxCollider>()->isTrigger = true;
  auto* zoneLog = zone->addComponent<PhysicsContactLog>();
  SceneObject* b = ball("ball", {0, 8, 0}, 0.25f);
  auto* ballLog = b->addComponent<PhysicsContactLog>();
  seconds(3);
  // Comparing the whole list also rules out a repeated enter or an ordinary contact report. Stays
  // are counted apart and do not appear in events.
  EXPECT_EQ(zoneLog->events, (std::vector<std::string>{"trigger-enter:ball", "trigger-exit:ball"}));
  EXPECT_EQ(ballLog->count("trigger-enter:zone"), 1);
  EXPECT_EQ(ballLog->count("trigger-exit:zone"), 1);
  EXPECT_GT(zoneLog->triggerStays, 0);
  EXPECT_NEAR(b->transform().position().y, 0.25f, 0.02f) << "a trigger stops nothing";
  EXPECT_EQ(ballLog->count("enter:ground"), 1);
  EXPECT_EQ(zoneLog->count("enter:ball"), 0);
}

// The sensor's front starts at x = 1.5 + 0.3 = 1.8 and the wall's face is at 2.5. Moving 0.8 puts
// the sensor at 2.6, just inside the wall, while the car's own front is only at about 1.3.
TEST_F(ContactReportTest, TriggerRidingOnABodyReportsStaticColliders) {
  SceneObject* wall = staticBox("wall", {3, 0, 0}, {1, 4, 4});
  auto* wallLog = wall->addComponent<PhysicsContactLog>();
  SceneObject* car = dynamicBox("car", {0, 0, 0});
  // With no ground in this scene, gravity would pull the car down while it drives.
  car->getComponent<Rigidbody>()->useGravity = false;
  SceneObject* sensor = SceneObject::create("sensor", car);
  sensor->transform().setLocalPosition({1.5f, 0, 0});
  auto* s = sensor->addComponent<SphereCollider>();
  s->isTrigger = true;
  s->radius = 0.3f;
  auto* carLog = car->addComponent<PhysicsContactLog>();
  frames(1);
  car->getComponent<Rigidbody>()->setVelocity({1, 0, 0});
  seconds(0.8f);
  EXPECT_EQ(carLog->count("trigger-enter:wall"), 1)
      << "the body's object hears its child's trigger";
  EXPECT_EQ(wallLog->count("trigger-enter:sensor"), 1);
  EXPECT_EQ(carLog->count("enter:wall"), 0) << "the car itself has not reached the wall";
}

// Dropped from higher up, the box lands faster and the ground pushes back harder.
TEST_F(ContactReportTest, ImpulseGrowsWithImpactSpeed) {
  // One entry per height, in rising order, so that neighbours can be compared after the loop.
  std::vector<float> impulses, speeds;
  for (float height : {0.5f, 2.0f, 5.0f, 10.0f}) {
    // Each height starts from an empty scene, otherwise the previous box would still be lying
    // where the next one lands.
    Engine::instance().clear();
    Time::reset();
    ground();
    SceneObject* box = dynamicBox("box", {0, 0.5f + height, 0});
    auto* log = box->addComponent<PhysicsContactLog>();
    seconds(3);
    // Exactly one enter means the box did not bounce clear and land again. It has to be an ASSERT,
    // since element 0 is read next.
    ASSERT_EQ(log->enters.size(), 1u) << "height " << height;
    const Collision& c = log->enters[0];
    EXPECT_EQ(c.gameObject->name, "ground");
    // The ground has a collider but no Rigidbody, so the other side's body is null and a handler
    // must check before using it.
    EXPECT_EQ(c.rigidbody, nullptr);
    EXPECT_EQ(c.thisCollider, box->getComponent<BoxCollider>());
    ASSERT_GT(c.contactCount(), 0);
    EXPECT_GT(c.contacts[0].normal.y, 0.99f) << "normals point from the ground to the box";
    EXPECT_GT(c.impulse.y, 0.0f) << "the ground pushes the box up";
    // The ground does not move: the box comes at it, so the ground seems to rise towards it.
    EXPECT_GT(c.relativeVelocity.y, 0.0f);
    impulses.push_back(glm::length(c.impulse));
    speeds.push_back(glm::length(c.relativeVelocity));
  }
  // Landing speed is sqrt(2 * 9.81 * height), about 3.1, 6.3, 9.9 and 14.0 here. The smallest step
  // between neighbours is 14.0 / 9.9 = 1.41, which leaves room above the factor of 1.3.
  for (size_t i = 1; i < impulses.size(); ++i) {
    EXPECT_GT(impulses[i], impulses[i - 1] * 1.3f);
    EXPECT_GT(speeds[i], speeds[i - 1]);
  }
  // Inelastic landing of 1 kg: the impulse is about the landing speed.
  EXPECT_NEAR(impulses.back(), speeds.back(), speeds.back() * 0.25f);
}

// The two sides get mirrored views of one contact: normal and impulse change sign, and each side
// is told about the other's object and body.
TEST_F(ContactReportTest, BothSidesHearEnterStayAndExit) {
  ground();
  SceneObject* box = dynamicBox("box", {0, 1, 0});
  auto* boxLog = box->addComponent<PhysicsContactLog>();
  auto* groundLog = SceneObject::find("ground")->addComponent<PhysicsContactLog>();
  seconds(1);
  EXPECT_EQ(boxLog->events, (std::vector<std::string>{"enter:ground"}));
  EXPECT_EQ(groundLog->events, (std::vector<std::string>{"enter:box"}));
  ASSERT_EQ(groundLog->enters.size(), 1u);
  EXPECT_LT(groundLog->enters[0].contacts[0].normal.y, -0.99f)
      << "from the ground's side the normal points down";
  EXPECT_LT(groundLog->enters[0].impulse.y, 0.0f);
  EXPECT_EQ(groundLog->enters[0].rigidbody, box->getComponent<Rigidbody>());
  EXPECT_GT(boxLog->stays, 10);
  // Lifted away: one exit each.
  box->getComponent<Rigidbody>()->setIsKinematic(true);
  // Being kinematic, the box stays where it is put instead of falling back, so no second enter can
  // follow the exit.
  box->transform().setPosition({0, 5, 0});
  frames(3);
  EXPECT_EQ(boxLog->count("exit:ground"), 1);
  EXPECT_EQ(groundLog->count("exit:box"), 1);
}

// A sleeping pair goes quiet but is not over: falling asleep sends no exit, and waking up sends no
// second enter.
TEST_F(ContactReportTest, SleepingPairsStayTouchingWithoutStayReports) {
  ground();
  SceneObject* box = dynamicBox("box", {0, 0.6f, 0});
  auto* log = box->addComponent<PhysicsContactLog>();
  auto* rb = box->getComponent<Rigidbody>();
  seconds(4);
  ASSERT_TRUE(rb->isSleeping());
  // Taken once the body is asleep, so a single further stay report would change the count.
  int stays = log->stays;
  seconds(2);
  EXPECT_EQ(log->stays, stays) << "no stay reports while asleep";
  EXPECT_EQ(log->events, (std::vector<std::string>{"enter:ground"}));
  // A velocity change of 8 upwards lifts the box about 4 - 1.2 = 2.8 in half a second. It is still
  // in the air when checked, so there is one exit and no new landing.
  rb->addForce({0, 8, 0}, ForceMode::VelocityChange);
  seconds(0.5f);
  EXPECT_FALSE(rb->isSleeping());
  EXPECT_EQ(log->count("exit:ground"), 1);
}

// The Rigidbody sits on the parent and the only collider on the child. Both objects hear the
// contact, and thisCollider tells the parent which of its colliders was touched.
TEST_F(ContactReportTest, ReportsReachTheBodysObjectForAChildCollider) {
  ground();
  SceneObject* body = SceneObject::create("body");
  body->transform().setPosition({0, 1, 0});
  body->addComponent<Rigidbody>();
  auto* bodyLog = body->addComponent<PhysicsContactLog>();
  SceneObject* foot = SceneObject::create("foot", body);
  foot->transform().setLocalPosition({0, -0.25f, 0});
  foot->addComponent<BoxCollider>()->size = {1, 0.5f, 1};
  auto* footLog = foot->addComponent<PhysicsContactLog>();
  seconds(1);
  EXPECT_EQ(bodyLog->count("enter:ground"), 1);
  EXPECT_EQ(footLog->count("enter:ground"), 1);
  ASSERT_EQ(bodyLog->enters.size(), 1u);
  EXPECT_EQ(bodyLog->enters[0].thisCollider, foot->getComponent<BoxCollider>());
}

// The pair is set as debris with ground and read back the other way round, because the matrix has
// no order. In 1.5 s the piece falls about 11, far past the -2 it is checked against.
TEST_F(ContactReportTest, IgnoredLayerPairsPassThroughAndReportNothing) {
  ground();
  SceneObject* piece = dynamicBox("piece", {0, 2, 0});
  piece->layer = layer("debris");
  auto* log = piece->addComponent<PhysicsContactLog>();
  Physics::ignoreLayerCollision(layer("debris"), layer("ground"));
  EXPECT_TRUE(Physics::getIgnoreLayerCollision(layer("ground"), layer("debris")));
  EXPECT_EQ(Physics::getLayerCollisionMask(layer("debris")) & (1u << layer("ground")), 0u);
  seconds(1.5f);
  // Set back before the checks, so that the shared matrix is restored whatever they find.
  Physics::ignoreLayerCollision(layer("debris"), layer("ground"), false);
  EXPECT_LT(piece->transform().position().y, -2.0f);
  EXPECT_TRUE(log->events.empty());
}

TEST_F(ContactReportTest, LayerChangedAtRunTimeStopsContacts) {
  ground();
  SceneObject* box = dynamicBox("box", {0, 1, 0});
  seconds(1);
  EXPECT_NEAR(box->transform().position().y, 0.5f, 0.02f);
  Physics::ignoreLayerCollision(layer("debris"), layer("ground"));
  box->layer = layer("debris");
  // The box is at rest and may be asleep, and a sleeping body does not start to fall by itself
  // when its support stops counting.
  box->getComponent<Rigidbody>()->wakeUp();
  seconds(1);
  Physics::ignoreLayerCollision(layer("debris"), layer("ground"), false);
  EXPECT_LT(box->transform().position().y, -1.0f);
}

// Destroying an object inside its own contact report, at once or at the end
// of the frame, breaks nothing and the other side is told in a consistent way.
TEST_F(ContactReportTest, DestroyingAnObjectInsideItsOwnReportIsSafe) {
  // The two ways differ in timing: destroyImmediate removes the box in the middle of the delivery,
  // destroy leaves it whole until the frame ends. That is why the ground's log is checked
  // differently for each.
  for (bool immediate : {false, true}) {
    SCOPED_TRACE(immediate ? "destroyImmediate" : "destroy");
    Engine::instance().clear();
    ground();
    auto* groundLog = SceneObject::find("ground")->addComponent<PhysicsContactLog>();
    SceneObject* box = dynamicBox("box", {0, 1, 0});
    // The raw pointer cannot tell that the object is gone. The Ref turns false once it is.
    Ref<SceneObject> ref(box);
    auto* first = box->addComponent<PhysicsContactLog>();
    // A second receiver on the same box, so the delivery still has a component to go on to when
    // the first one destroys their object.
    auto* second = box->addComponent<PhysicsContactLog>();
    first->whenEnter = [box, immediate](const Collision&) {
      if (immediate)
        SceneObject::destroyImmediate(box);
      else
        SceneObject::destroy(box);
    };
    seconds(1);
    EXPECT_FALSE(ref);
    if (immediate) {
      // Gone at once: the ground may have heard the enter first (it comes
      // first in creation order) but is never told about a box that no
      // longer exists.
      EXPECT_EQ(groundLog->count("exit:box"), 0);
      EXPECT_LE(groundLog->count("enter:box"), 1);
    } else {
      // Still whole until the end of the frame: every report of the step is
      // delivered, and the pair ends with an exit before it is destroyed.
      EXPECT_EQ(groundLog->events, (std::vector<std::string>{"enter:box", "exit:box"}));
      (void)second;
    }
    // The ray ends at y = 0.5. It stops short of the ground's top at 0 but would meet a box
    // resting there, whose top is at 1.
    EXPECT_FALSE(Physics::raycast({0, 5, 0}, {0, -1, 0}, 4.5f)) << "nothing left above the ground";
  }
}

// Both boxes start at the same height and so land together: the first is destroyed while the other
// pair's enter may still be waiting. The logs on the boxes die with them, so only the ground's log
// is read afterwards.
TEST_F(ContactReportTest, DestroyingTheOtherObjectInsideAReportIsSafe) {
  ground();
  auto* groundLog = SceneObject::find("ground")->addComponent<PhysicsContactLog>();
  SceneObject* a = dynamicBox("a", {-2, 1, 0});
  SceneObject* b = dynamicBox("b", {2, 1, 0});
  auto* aLog = a->addComponent<PhysicsContactLog>();
  auto* bLog = b->addComponent<PhysicsContactLog>();
  groundLog->whenEnter = [](const Collision& c) { SceneObject::destroyImmediate(c.gameObject); };
  seconds(1);
  EXPECT_EQ(SceneObject::find("a"), nullptr);
  EXPECT_EQ(SceneObject::find("b"), nullptr);
  EXPECT_EQ(groundLog->count("enter:a") + groundLog->count("enter:b"), 2);
  (void)aLog;
  (void)bLog;
}

TEST_F(ContactReportTest, DeactivatingAnObjectInsideAReportEndsItsPairs) {
  ground();
  auto* groundLog = SceneObject::find("ground")->addComponent<PhysicsContactLog>();
  SceneObject* box = dynamicBox("box", {0, 1, 0});
  auto* log = box->addComponent<PhysicsContactLog>();
  log->whenEnter = [box](const Collision&) { box->setActive(false); };
  seconds(1);
  EXPECT_EQ(groundLog->events, (std::vector<std::string>{"enter:box", "exit:box"}));
  // The box's components are not live any more, so they hear only the enter.
  EXPECT_EQ(log->events, (std::vector<std::string>{"enter:ground"}));
  // The box is still where it touched the ground, so being active again starts a new pair with a
  // second enter. Its handler is still set and switches it off once more.
  box->setActive(true);
  seconds(0.5f);
  EXPECT_EQ(groundLog->count("enter:box"), 2);
}

TEST_F(ContactReportTest, DisabledColliderEndsItsPairsAndStopsColliding) {
  ground();
  auto* groundLog = SceneObject::find("ground")->addComponent<PhysicsContactLog>();
  SceneObject* box = dynamicBox("box", {0, 1, 0});
  seconds(1);
  box->getComponent<BoxCollider>()->setEnabled(false);
  // One frame is enough for the exit to arrive. The box has hardly moved by then, so the exit
  // comes from the disabled collider and not from falling away.
  frames(1);
  EXPECT_EQ(groundLog->events, (std::vector<std::string>{"enter:box", "exit:box"}));
  seconds(1);
  EXPECT_LT(box->transform().position().y, -1.0f) << "a body without colliders falls through";
}

// The bottom of k is at y = -0.1, inside the ground from the start, so silence here cannot be put
// down to the two not touching.
TEST_F(ContactReportTest, KinematicAndStaticBodiesDoNotReportToEachOther) {
  ground();
  SceneObject* k = dynamicBox("k", {0, 0.4f, 0});
  k->getComponent<Rigidbody>()->isKinematic = true;
  auto* log = k->addComponent<PhysicsContactLog>();
  seconds(0.5f);
  EXPECT_TRUE(log->events.empty());
}

// A trigger and a kinematic body lying still in it are not tested again
// each step, but any change that takes the body out must still end the pair:
// the body moved, its collider's centre moved, or the trigger moved. Each goes
// just far enough that the shapes part while their boxes still overlap.
TEST_F(ContactReportTest, AStillPairWithNoDynamicSideEndsWhenEitherSideChanges) {
  struct Case {
    const char* what;
    std::function<void(SceneObject* zone, SceneObject* body, SceneObject* part)> change;
  };
  const Case cases[] = {
      {"the body moved", [](SceneObject*, SceneObject* body, SceneObject*) { body->transform().setPosition({1, 1, 0}); }},
      {"its collider's centre moved",
       [](SceneObject*, SceneObject*, SceneObject* part) { part->getComponent<BoxCollider>()->center = {1, 1, 0}; }},
      {"the trigger moved", [](SceneObject* zone, SceneObject*, SceneObject*) { zone->transform().setPosition({-1, -1, 0}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine::instance().clear();
    SceneObject* zone = SceneObject::create("zone");
    auto* sphere = zone->addComponent<SphereCollider>();
    sphere->radius = 1;
    sphere->isTrigger = true;
    auto* log = zone->addComponent<PhysicsContactLog>();
    SceneObject* body = SceneObject::create("body");
    auto* rb = body->addComponent<Rigidbody>();
    rb->isKinematic = true;
    rb->useGravity = false;
    SceneObject* part = SceneObject::create("part", body);
    part->addComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    seconds(1);
    EXPECT_EQ(log->events, (std::vector<std::string>{"trigger-enter:part"}));
    const int stays = log->triggerStays;
    fixedSteps(5);
    EXPECT_EQ(log->triggerStays, stays + 5) << "a kept pair still stays";
    c.change(zone, body, part);
    fixedSteps(3);
    EXPECT_EQ(log->events, (std::vector<std::string>{"trigger-enter:part", "trigger-exit:part"}));
  }
}

// Takes only stay reports, and keeps the last one's contacts.
class StayContacts : public Component {
 public:
  void onCollisionStay(const Collision& c) override {
    ++stays;
    // Copied, because the test reads the points after the step, when the reported Collision may be
    // gone.
    contacts = c.contacts;
  }
  int stays = 0;
  std::vector<ContactPoint> contacts;
};

// Points are gathered only while some component on a side takes the
// report; one added to a pair that has gone on for a while without any
// must still get them, wherever it sits.
TEST_F(ContactReportTest, AHandlerAddedToAPairWithoutOneGetsItsContactPoints) {
  struct Case {
    const char* where;
    float normalY;  // the contacts' normal as the handler's side sees it
  };
  // The box and body cases look from above the contact and see the normal pointing up; the ground
  // sees the same normal pointing down. The foot's bottom starts exactly at y = 0, so the pair
  // exists from the beginning.
  for (const Case& c : {Case{"box", 1.0f}, Case{"ground", -1.0f}, Case{"body of a child collider", 1.0f}}) {
    SCOPED_TRACE(c.where);
    Engine::instance().clear();
    SceneObject* g = ground();
    SceneObject* body = SceneObject::create("body");
    body->transform().setPosition({0, 0.75f, 0});
    body->addComponent<Rigidbody>();
    SceneObject* foot = SceneObject::create("foot", body);
    foot->transform().setLocalPosition({0, -0.25f, 0});
    foot->addComponent<BoxCollider>()->size = {1, 0.5f, 1};
    seconds(0.5f);  // touching, with Stay reports that nothing takes
    std::string where = c.where;
    // In the "box" case the handler sits on the collider's own object, in the last case on the
    // parent that has the Rigidbody but no collider.
    SceneObject* holder = where == "ground" ? g : where == "box" ? foot : body;
    auto* log = holder->addComponent<StayContacts>();
    // The body must still be awake here, since sleeping pairs send no stay reports. A much longer
    // wait before adding the handler would leave nothing to hear.
    frames(3);
    EXPECT_GT(log->stays, 0);
    ASSERT_FALSE(log->contacts.empty());
    EXPECT_NEAR(log->contacts[0].normal.y, c.normalY, 0.01f);
    EXPECT_NEAR(log->contacts[0].point.y, 0.0f, 0.02f);
  }
}

// An override that ran the default handler would mark its own callback as
// unhandled and hear nothing more; the defaults are out of its reach.
template <class T>
concept ReachesTheDefaultHandlers = requires(T& t, const Collision& c, Collider* o) {
  t.Component::onCollisionEnter(c);
} || requires(T& t, const Collision& c) { t.Component::onCollisionStay(c); } ||
    requires(T& t, const Collision& c) { t.Component::onCollisionExit(c); } ||
    requires(T& t, Collider* o) { t.Component::onTriggerEnter(o); } ||
    requires(T& t, Collider* o) { t.Component::onTriggerStay(o); } ||
    requires(T& t, Collider* o) { t.Component::onTriggerExit(o); };

// A handler that forwards to its parent class's, the way that is possible.
struct CountingLog : PhysicsContactLog {
  int forwarded = 0;
  void onCollisionStay(const Collision& c) override {
    ++forwarded;
    PhysicsContactLog::onCollisionStay(c);
  }
};

TEST_F(ContactReportTest, OverridesCannotSwitchTheirOwnReportsOff) {
  static_assert(!ReachesTheDefaultHandlers<PhysicsContactLog>);
  static_assert(requires(PhysicsContactLog& t, const Collision& c) { t.onCollisionStay(c); },
                "its own overrides stay callable");
  ground();
  auto* log = dynamicBox("box", {0, 0.5f, 0})->addComponent<CountingLog>();
  fixedSteps(20);
  EXPECT_GE(log->forwarded, 15);
  EXPECT_EQ(log->stays, log->forwarded);
}

}  // namespace
