/*
 * Pins down when scene objects and their components are called, found, moved and destroyed. Many
 * tests attach recorders that write their calls to one shared journal, run frames by hand and
 * compare the journal with the exact order expected. Taking the journal also empties it, so an
 * expectation covers only what happened since the last take. Others check results directly:
 * references that empty on destruction, lookups by name and path, transform versions, messages,
 * events and the time scale across scene loads.
 */
#include <gtest/gtest.h>

#include <functional>

#include "SceneFixture.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TestComponents.h"

namespace {

using J = std::vector<std::string>;

class LifecycleTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    // The journal is shared by all recorders and outlives a test, so entries left by an earlier
    // one must go first.
    Recorder::journal().clear();
  }
  static J take() {
    J j = Recorder::journal();
    Recorder::journal().clear();
    return j;
  }
};

TEST_F(LifecycleTest, TemplateTreeWakesAfterBuildAndFollowsTheFrameOrder) {
  SceneObject* root = SceneObject::instantiate("prefabs/test/recorded");
  ASSERT_NE(root, nullptr);
  // Awake/onEnable right away for active objects, parents first; "off" sleeps.
  EXPECT_EQ(take(), (J{"root.awake", "root.onEnable", "child.awake", "child.onEnable"}));
  // 0.02 s frame: one fixed step, before start and update.
  Engine::instance().frame(0.02f);
  EXPECT_EQ(take(), (J{"root.start", "child.start", "root.update", "child.update", "root.lateUpdate",
                       "child.lateUpdate"}));
  // fixedUpdate shows up only now: in the first frame the fixed step came before start, when the
  // recorders had not been started yet.
  Engine::instance().frame(0.02f);
  EXPECT_EQ(take(), (J{"root.fixedUpdate", "child.fixedUpdate", "root.update", "child.update",
                       "root.lateUpdate", "child.lateUpdate"}));
}

TEST_F(LifecycleTest, ActivationCallsEnableAndDisableOnlyWhenHierarchyStateChanges) {
  SceneObject* root = SceneObject::instantiate("prefabs/test/recorded");
  SceneObject* off = root->findChild("off");
  take();
  off->setActive(true);
  // The first activation brings awake as well as onEnable; later ones bring onEnable alone.
  EXPECT_EQ(take(), (J{"off.awake", "off.onEnable"}));
  root->setActive(false);
  EXPECT_EQ(take(), (J{"root.onDisable", "child.onDisable", "off.onDisable"}));
  off->setActive(false);  // already inactive in hierarchy: no calls
  EXPECT_TRUE(take().empty());
  // Switching the root back on does not revive "off", whose own flag was cleared in between; being
  // active needs the object's flag and those of its parents.
  root->setActive(true);
  EXPECT_EQ(take(), (J{"root.onEnable", "child.onEnable"}));
  EXPECT_FALSE(off->activeInHierarchy());
  // A disabled component gets no update but keeps its object.
  root->getComponent<Recorder>()->setEnabled(false);
  EXPECT_EQ(take(), (J{"root.onDisable"}));
  frames(1);
  // With a start position of 0, rfind can match only at the very beginning: "root.update" gives 0,
  // "child.update" gives npos.
  for (auto& s : take()) EXPECT_EQ(s.rfind("root.", 0), std::string::npos) << s;
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
  struct Adder : Component {
    void update() override {
      if (!done) gameObject()->addComponent<Recorder>();
      done = true;
    }
    bool done = false;
  };
  SceneObject* o = SceneObject::create("o");
  o->addComponent<Adder>();
  frames(1);
  // The new component wakes inside the running frame but gets no lateUpdate in it, although that
  // pass comes after update.
  EXPECT_EQ(take(), (J{"o.awake", "o.onEnable"}));
  frames(1);
  EXPECT_EQ(take(), (J{"o.start", "o.update", "o.lateUpdate"}));
}

// A per-frame override that ran the default would drop itself from the
// frame; the defaults are out of its reach, its own override is not.
template <class T>
concept ReachesTheDefaultFrameCalls = requires(T& t) { t.Component::update(); } ||
                                      requires(T& t) { t.Component::fixedUpdate(); } ||
                                      requires(T& t) { t.Component::lateUpdate(); };
struct UpdatingComponent : Component {
  void update() override {}
};
// Access is checked while the concept's type is substituted, so an unreachable call makes the
// concept false instead of breaking the build. One reachable default would be enough to fail this.
static_assert(!ReachesTheDefaultFrameCalls<UpdatingComponent>);
static_assert(requires(UpdatingComponent& t) { t.update(); }, "its own override stays callable");

// The per-frame passes call only what a component overrides; one disabled
// and enabled again during a pass leaves its place in this pass and takes
// the last place from the next one on.
TEST_F(LifecycleTest, AComponentReEnabledInAPassMovesToTheEndOfTheOrder) {
  struct Plain : Component {};
  struct Toggler : Component {
    Recorder* target = nullptr;
    void update() override {
      if (!target) return;
      target->setEnabled(false);
      target->setEnabled(true);
      // Cleared so that the toggle happens in one frame only.
      target = nullptr;
    }
  };
  Recorder* b = nullptr;
  for (const char* n : {"a", "b", "c"}) {
    SceneObject* o = SceneObject::create(n);
    Recorder* r = o->addComponent<Recorder>();
    o->addComponent<Plain>();
    if (*n == 'b') b = r;
  }
  // Added after the recorders, so its update runs once a, b and c have had theirs.
  auto* toggler = SceneObject::find("a")->addComponent<Toggler>();
  // Two frames get start and the first fixed step out of the way while the toggler is idle; their
  // entries are then thrown away.
  Engine::instance().frame(0.02f);
  Engine::instance().frame(0.02f);
  take();
  toggler->target = b;
  Engine::instance().frame(0.02f);
  // b has already had its update when it is toggled, so the new order first shows in lateUpdate:
  // a, c, b. The next frame uses it in all three passes.
  EXPECT_EQ(take(), (J{"a.fixedUpdate", "b.fixedUpdate", "c.fixedUpdate", "a.update", "b.update", "c.update",
                       "b.onDisable", "b.onEnable", "a.lateUpdate", "c.lateUpdate", "b.lateUpdate"}));
  Engine::instance().frame(0.02f);
  EXPECT_EQ(take(), (J{"a.fixedUpdate", "c.fixedUpdate", "b.fixedUpdate", "a.update", "c.update", "b.update",
                       "a.lateUpdate", "c.lateUpdate", "b.lateUpdate"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToFrameEndAndRefsEmptyAfterwards) {
  SceneObject* o = SceneObject::create("o");
  SceneObject* c = SceneObject::create("c", o);
  c->addComponent<Recorder>();
  // A Ref follows its target's life, unlike the raw pointers, which must not be used once the
  // objects are destroyed. Destroying o takes its child c and c's recorder along.
  Ref<SceneObject> ro(o), rc(c);
  Ref<Recorder> rr(c->getComponent<Recorder>());
  frames(1);
  take();
  SceneObject::destroy(o);
  EXPECT_TRUE(ro) << "still there until the frame ends";
  EXPECT_TRUE(rr);
  frames(1);
  EXPECT_FALSE(ro);
  EXPECT_FALSE(rc);
  EXPECT_FALSE(rr);
  EXPECT_TRUE(rr.wasDestroyed());
  J j = take();
  // Guards the index size() - 2 below. Only the last two entries are compared, as other calls of
  // the same frame may come before them.
  ASSERT_GE(j.size(), 2u);
  EXPECT_EQ(j[j.size() - 2], "c.onDisable");
  EXPECT_EQ(j.back(), "c.onDestroy");
  EXPECT_TRUE(Engine::instance().roots().empty());
}

TEST_F(LifecycleTest, DelayedDestroyAndImmediateDestroy) {
  SceneObject* a = SceneObject::create("a");
  SceneObject* b = SceneObject::create("b");
  Ref<SceneObject> ra(a), rb(b);
  SceneObject::destroy(a, 0.5f);
  SceneObject::destroyImmediate(b);
  EXPECT_FALSE(rb);
  frames(20);  // 0.33 s
  EXPECT_TRUE(ra);
  // 32 frames in all at 1/60 s make 0.53 s, past the 0.5 s delay.
  frames(12);
  EXPECT_FALSE(ra);
}

TEST_F(LifecycleTest, DestroyingInsideCallbacksIsSafe) {
  struct SelfDestroyer : Component {
    // Removes the object while its own update is still running, so the pass must cope with an
    // entry vanishing under it.
    void update() override { SceneObject::destroyImmediate(gameObject()); }
  };
  struct OtherDestroyer : Component {
    Ref<SceneObject> victim;
    void onDestroy() override {
      // Starts a second destruction from within the first. The Ref is tested first, since the
      // victim may already be gone.
      if (victim) SceneObject::destroyImmediate(victim.get());
    }
  };
  SceneObject* a = SceneObject::create("a");
  a->addComponent<SelfDestroyer>();
  SceneObject* b = SceneObject::create("b");
  SceneObject* c = SceneObject::create("c");
  b->addComponent<OtherDestroyer>()->victim = c;
  Ref<SceneObject> ra(a), rc(c);
  frames(2);
  EXPECT_FALSE(ra);
  SceneObject::destroy(b);
  frames(1);
  EXPECT_FALSE(rc);
  EXPECT_TRUE(Engine::instance().roots().empty());
}

TEST_F(LifecycleTest, FindByNamePathAndTagSkipsInactive) {
  SceneObject* canvas = SceneObject::create("Canvas");
  SceneObject* normal = SceneObject::create("normal", canvas);
  SceneObject* btn = SceneObject::create("btn_play", normal);
  btn->tag = "Finish";
  EXPECT_EQ(SceneObject::find("Canvas/normal/btn_play"), btn);
  EXPECT_EQ(SceneObject::find("btn_play"), btn);
  EXPECT_EQ(SceneObject::findWithTag("Finish"), btn);
  EXPECT_EQ(canvas->findChild("normal/btn_play"), btn);
  // Only the middle object is switched off; the button's own flag stays set, yet the global
  // searches go by the state of the whole hierarchy.
  normal->setActive(false);
  EXPECT_EQ(SceneObject::find("Canvas/normal/btn_play"), nullptr);
  EXPECT_EQ(SceneObject::find("btn_play"), nullptr);
  EXPECT_EQ(SceneObject::findWithTag("Finish"), nullptr);
  EXPECT_EQ(canvas->findChild("normal/btn_play"), btn) << "child paths include inactive ones";
  // "#0" picks a child by index: the first child of the canvas, then the first child of that one.
  EXPECT_EQ(canvas->findChild("#0/#0"), btn);
  EXPECT_EQ(canvas->findChild("normal/nothing"), nullptr);
}

TEST_F(LifecycleTest, GetComponentsInChildrenAndParents) {
  SceneObject* root = SceneObject::create("root");
  SceneObject* a = SceneObject::create("a", root);
  SceneObject* b = SceneObject::create("b", a);
  auto* sb = b->addComponent<Settings>();
  // Added after the one on b, so the search below must return it for its place in the tree, not
  // for its age.
  auto* sr = root->addComponent<Settings>();
  EXPECT_EQ(root->getComponentInChildren<Settings>(), sr);
  EXPECT_EQ(a->getComponentInChildren<Settings>(), sb);
  EXPECT_EQ(b->getComponentInParent<Settings>(), sb);
  // Both searches begin at the object itself; a has no Settings of its own, so this one climbs to
  // the root.
  EXPECT_EQ(a->getComponentInParent<Settings>(), sr);
  a->setActive(false);
  EXPECT_EQ(root->getComponentsInChildren<Settings>().size(), 1u);
  EXPECT_EQ(root->getComponentsInChildren<Settings>(true).size(), 2u);
  EXPECT_EQ(root->getComponent<Recorder>(), nullptr);
}

TEST_F(LifecycleTest, TransformHierarchyEulerOrderAndReparenting) {
  SceneObject* p = SceneObject::create("p");
  SceneObject* c = SceneObject::create("c", p);
  p->transform().setLocalPosition({10, 0, 0});
  p->transform().setLocalEulerAngles({0, 90, 0});
  c->transform().setLocalPosition({0, 0, 1});
  // The parent's 90 degree turn about y carries the child's (0, 0, 1) to (1, 0, 0); adding the
  // parent's (10, 0, 0) gives x = 11, z = 0.
  glm::vec3 w = c->transform().position();
  EXPECT_NEAR(w.x, 11, 1e-4);
  EXPECT_NEAR(w.z, 0, 1e-4);
  // z, then x, then y: (90, 90, 0) points forward along +x... check against quats.
  glm::quat q = Transform::eulerToQuat({30, 45, 60});
  glm::quat expect = glm::angleAxis(glm::radians(45.f), glm::vec3(0, 1, 0)) *
                     glm::angleAxis(glm::radians(30.f), glm::vec3(1, 0, 0)) *
                     glm::angleAxis(glm::radians(60.f), glm::vec3(0, 0, 1));
  // q and -q are the same rotation, so the dot product may be 1 or -1.
  EXPECT_NEAR(std::abs(glm::dot(q, expect)), 1.0f, 1e-5);
  glm::vec3 e = Transform::quatToEuler(q);
  EXPECT_NEAR(e.x, 30, 1e-3);
  EXPECT_NEAR(e.y, 45, 1e-3);
  EXPECT_NEAR(e.z, 60, 1e-3);
  // The second argument keeps the world position through the change of parent; the old parent's
  // later move must then leave c alone.
  c->setParent(nullptr, true);
  EXPECT_NEAR(glm::distance(c->transform().position(), w), 0, 1e-4);
  p->transform().setLocalPosition({0, 0, 0});
  EXPECT_NEAR(glm::distance(c->transform().position(), w), 0, 1e-4);
  c->transform().lookAt(c->transform().position() + glm::vec3(0, 0, -5));
  EXPECT_NEAR(c->transform().forward().z, -1, 1e-4);
}

// A set to the value a transform already holds leaves it and its children
// as they were (no version bump, nothing dirtied); any other value still
// moves the child.
TEST_F(LifecycleTest, SettingTheHeldValueChangesNothing) {
  struct Case {
    const char* what;
    std::function<void(Transform&)> same, other;
  };
  const Case cases[] = {
      {"local position", [](Transform& t) { t.setLocalPosition(t.localPosition()); },
       [](Transform& t) { t.setLocalPosition(t.localPosition() + glm::vec3(1, 0, 0)); }},
      {"local rotation", [](Transform& t) { t.setLocalRotation(t.localRotation()); },
       [](Transform& t) { t.setLocalEulerAngles({0, 30, 0}); }},
      {"local scale", [](Transform& t) { t.setLocalScale(t.localScale()); },
       [](Transform& t) { t.setLocalScale({2, 2, 2}); }},
      {"world position", [](Transform& t) { t.setPosition(t.position()); },
       [](Transform& t) { t.setPosition(t.position() + glm::vec3(0, 1, 0)); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SceneObject* p = SceneObject::create("p");
    SceneObject* c = SceneObject::create("c", p);
    p->transform().setLocalPosition({1, 2, 3});
    // Off the parent's origin on purpose: a turn or scale of the parent would not move a child
    // sitting at zero. Doubling the scale takes it from z = 3 + 1 = 4 to 3 + 2 = 5.
    c->transform().setLocalPosition({0, 0, 1});
    const glm::vec3 before = c->transform().position();  // read: the next change bumps
    const uint64_t pv = p->transform().version(), cv = c->transform().version();
    k.same(p->transform());
    EXPECT_EQ(p->transform().version(), pv);
    EXPECT_EQ(c->transform().version(), cv);
    k.other(p->transform());
    // Only the parent was written, so a new version here shows that the change was passed down.
    EXPECT_NE(c->transform().version(), cv);
    EXPECT_NE(c->transform().position(), before);
    SceneObject::destroyImmediate(p);
  }
}

TEST_F(LifecycleTest, MessagesReachEveryRegisteredHandler) {
  struct Listener : Component {
    int got = 0;
    void awake() override {
      // The payload must be exactly an int; any_cast throws std::bad_any_cast for another type.
      registerMessage("hit", [this](const std::any& a) { got += std::any_cast<int>(a); });
    }
  };
  SceneObject* o = SceneObject::create("o");
  auto* l1 = o->addComponent<Listener>();
  auto* l2 = o->addComponent<Listener>();
  // The result is the number of handlers reached; a message nobody registered for gives 0.
  EXPECT_EQ(o->sendMessage("hit", 3), 2);
  EXPECT_EQ(o->sendMessage("miss", 1), 0);
  EXPECT_EQ(l1->got + l2->got, 6);
}

TEST_F(LifecycleTest, EventListenersAddedDuringInvokeWaitForNextInvoke) {
  Event<int> ev;
  int sum = 0;
  int id = ev.add([&](int v) {
    sum += v;
    ev.add([&](int w) { sum += 100 * w; });
  });
  ev.invoke(1);
  EXPECT_EQ(sum, 1);
  // Leaves only the listener added during the first invoke, so the second adds 100 * 1 to the
  // earlier 1. With the outer one still there the sum would be 102.
  ev.remove(id);
  ev.invoke(1);
  EXPECT_EQ(sum, 101);
}

TEST_F(LifecycleTest, EverySceneLoadStartsAtTimeScaleOne) {
  // A game left while paused, or one that slows time and never puts it back.
  struct Pauser : Component {
    // Runs while the old scene is torn down, so the scale has to be reset after that; a reset made
    // earlier would be overwritten with 0.
    void onDestroy() override { Time::setTimeScale(0); }
  };
  SceneObject::create("paused")->addComponent<Pauser>();
  Time::setTimeScale(0.75f);
  // A requested scene is loaded by the next frame, while loadScene below acts at once.
  Engine::instance().requestScene("refs");
  frames(1);
  ASSERT_EQ(Engine::instance().sceneName(), "refs");
  EXPECT_EQ(Time::timeScale(), 1.0f);
  Time::setTimeScale(0);
  // Even a load that fails for an unknown scene resets the scale.
  EXPECT_FALSE(Engine::instance().loadScene("nope"));
  EXPECT_EQ(Time::timeScale(), 1.0f);
}

}  // namespace
