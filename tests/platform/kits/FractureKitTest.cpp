/*
 * Builds a small model of six pieces under one group and frees some of them to see which others
 * follow. Each test sets the group's collapse options and then calls init, or changes them before
 * the first activate. Activating a piece turns its kinematic body dynamic, and the group decides
 * whether neighbours lose their support, whether the whole model caves in and which events go out.
 */
#include <gtest/gtest.h>

#include "../../SceneFixture.h"
#include "platform/kits/FractureGroup.h"
#include "platform/kits/FracturePiece.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/SceneObject.h"

namespace {

// A model on the ground: two stacked unit blocks, a window hanging on the
// lower one's side and a slab resting on two columns.
class FractureKitTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    FractureGroup::onDemolition().clear();
    SceneObject* g = SceneObject::create("ground");
    g->transform().setPosition({0, -0.5f, 0});
    g->transform().setLocalScale({100, 1, 100});
    g->addComponent<BoxCollider>();
    model = SceneObject::create("main");
    group = model->addComponent<FractureGroup>();
    low = piece({0, 0.5f, 0}, {1, 1, 1});
    high = piece({0, 1.5f, 0}, {1, 1, 1});
    // The lower block's side is at x = 0.5 and the window spans 0.5 to 0.6, so the two just touch,
    // with nothing below the window.
    window = piece({0.55f, 0.5f, 0}, {0.1f, 0.5f, 0.5f});
    colA = piece({5, 0.5f, 0}, {1, 1, 1});
    colB = piece({7, 0.5f, 0}, {1, 1, 1});
    // The slab's underside is at 1.1 - 0.1 = 1.0, level with the column tops, and it spans x from
    // 4.5 to 7.5, covering both.
    slab = piece({6, 1.1f, 0}, {3, 0.2f, 1});
    frames(1);
  }
  void TearDown() override {
    // The listener list is shared by all groups, and a test's handler captures its locals by
    // reference, so it must not outlive the test.
    FractureGroup::onDemolition().clear();
    SceneFixture::TearDown();
  }
  FracturePiece* piece(glm::vec3 p, glm::vec3 s) {
    SceneObject* o = SceneObject::create("piece", model);
    o->transform().setLocalPosition(p);
    o->transform().setLocalScale(s);
    o->addComponent<BoxCollider>();
    o->addComponent<Rigidbody>();
    return o->addComponent<FracturePiece>();
  }
  SceneObject* model = nullptr;
  FractureGroup* group = nullptr;
  FracturePiece *low = nullptr, *high = nullptr, *window = nullptr, *colA = nullptr, *colB = nullptr, *slab = nullptr;
};

TEST_F(FractureKitTest, PiecesStayInPlaceUntilActivatedThenFall) {
  group->init();
  frames(60);
  EXPECT_TRUE(high->body()->isKinematic);
  EXPECT_NEAR(high->transform().position().y, 1.5f, 1e-5f);
  ASSERT_EQ(group->fragments.size(), 6u);
  group->collapseUnsupported = false;
  window->activate();
  EXPECT_FALSE(window->body()->isKinematic);
  frames(60);
  EXPECT_LT(window->transform().position().y, 0.3f) << "it fell to the ground";
  EXPECT_TRUE(low->body()->isKinematic);
}

TEST_F(FractureKitTest, FreeingASupportBringsDownWhatRestsOrHangsOnIt) {
  group->init();
  low->activate();
  EXPECT_TRUE(high->isActivated()) << "it stood on the freed block";
  EXPECT_TRUE(window->isActivated()) << "it hung on it";
  EXPECT_FALSE(colA->isActivated());
  colA->activate();
  EXPECT_TRUE(slab->isActivated()) << "half its supports gone";
  EXPECT_FALSE(colB->isActivated());
}

TEST_F(FractureKitTest, TheFirstFreedPieceSendsOneDemolitionWithTheFragments) {
  group->init();
  int events = 0;
  size_t fragments = 0;
  FractureGroup::onDemolition().add([&](FractureGroup* g) {
    ++events;
    fragments = g->fragments.size();
  });
  colB->activate();
  colA->activate();
  EXPECT_EQ(events, 1);
  EXPECT_EQ(fragments, 6u);
}

TEST_F(FractureKitTest, AGroupCavesInOnceItsShareIsFree) {
  // With support collapse off, freeing a column leaves the slab in place, so the count rises only
  // by the pieces activated here.
  group->collapseUnsupported = false;
  group->collapseShare = 0.5f;
  group->init();
  int caveIns = 0;
  group->onCaveIn.add([&] { ++caveIns; });
  window->activate();
  colB->activate();
  EXPECT_EQ(group->activatedCount(), 2);
  EXPECT_EQ(caveIns, 0);
  // Two of six is a third, below the share of 0.5; this third piece makes 3 / 6 = 0.5, which is
  // enough to free the remaining three.
  colA->activate();
  EXPECT_EQ(group->activatedCount(), 6);
  EXPECT_EQ(caveIns, 1) << "told once, though every piece reported";
}

}  // namespace
