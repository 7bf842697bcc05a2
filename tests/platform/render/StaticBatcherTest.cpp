/*
 * Checks how static parts are merged into one mesh per material, and when such a merge must be
 * given up. A test builds parts in the fixture's scene and drives its own batcher by hand with the
 * current renderer list; batches appear only after enough updates without a change. They are then
 * looked up by material and compared with the parts' source meshes in size, bounds, winding and
 * coarser versions.
 */
#include "platform/render/StaticBatcher.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RenderTestScene.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"

namespace {

class StaticBatcherTest : public RenderTestScene {
 protected:
  MeshRenderer* part(const std::string& shape, const glm::vec3& pos, const std::shared_ptr<Material>& m,
                     bool isStatic = true) {
    SceneObject* o = MeshRenderer::createPrimitive(shape, nullptr, shape);
    o->transform().setPosition(pos);
    auto* r = o->getComponent<MeshRenderer>();
    r->sharedMaterial = m;
    r->isStatic = isStatic;
    return r;
  }
  void settle() {
    // Runs kSettleUpdates + 1 updates, since the loop includes its upper end.
    for (int i = 0; i <= StaticBatcher::kSettleUpdates; ++i) batcher.update(Renderer::all());
  }
  const StaticBatcher::Batch* batchOf(const Material* m) const {
    // Compares addresses, so equal but separate materials count as different. The batch belongs to
    // the batcher: fetch it again after an update, as a change drops it.
    for (const auto& b : batcher.all())
      if (b->material == m) return b.get();
    return nullptr;
  }
  std::shared_ptr<Material> red = std::make_shared<Material>(*Material::defaultMaterial());
  std::shared_ptr<Material> blue = std::make_shared<Material>(*Material::defaultMaterial());
  StaticBatcher batcher;
};

TEST_F(StaticBatcherTest, MergesStillOpaquePartsPerMaterialInWorldSpaceOnceSettled) {
  MeshRenderer* a = part("cube", {0, 0, 0}, red);
  MeshRenderer* b = part("cube", {3, 0, 0}, red);
  MeshRenderer* c = part("sphere", {0, 2, 1}, red);
  MeshRenderer* d = part("cube", {0, 0, 4}, blue);
  MeshRenderer* e = part("cube", {1, 0, 4}, blue);
  MeshRenderer* moving = part("cube", {2, 0, 0}, red, false);
  auto glass = std::make_shared<Material>(*Material::defaultMaterial());
  ASSERT_TRUE(glass->setRenderingMode(3));
  // Two parts share the glass, so lacking a partner cannot be what keeps them out of a batch.
  MeshRenderer* seeThrough = part("cube", {5, 0, 0}, glass);
  MeshRenderer* seeThrough2 = part("cube", {6, 0, 0}, glass);

  for (int i = 0; i < StaticBatcher::kSettleUpdates - 1; ++i) batcher.update(Renderer::all());
  EXPECT_TRUE(batcher.all().empty()) << "merged before the parts held still";
  settle();
  ASSERT_EQ(batcher.all().size(), 2u);
  const StaticBatcher::Batch* rb = batchOf(red.get());
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->members, 3);
  // Sums of two cubes and one sphere: the moving cube is red too but must not add to them.
  EXPECT_EQ(rb->mesh.vertexCount(), 2 * a->mesh->vertexCount() + c->mesh->vertexCount());
  EXPECT_EQ(rb->mesh.triangleCount(), 2 * a->mesh->triangleCount() + c->mesh->triangleCount());
  // World space: the box spans the cube at the origin to the one at x = 3 and the sphere's top.
  EXPECT_NEAR(rb->mesh.bounds.min().x, -0.5f, 1e-5f);
  EXPECT_NEAR(rb->mesh.bounds.max().x, 3.5f, 1e-5f);
  EXPECT_NEAR(rb->mesh.bounds.max().y, 2.5f, 1e-4f);
  ASSERT_NE(batchOf(blue.get()), nullptr);
  EXPECT_EQ(batchOf(blue.get())->members, 2);
  for (MeshRenderer* r : {a, b, c, d, e}) EXPECT_TRUE(batcher.batches(*r));
  for (MeshRenderer* r : {moving, seeThrough, seeThrough2}) EXPECT_FALSE(batcher.batches(*r));
}

// Whatever happens to a merged part, it draws on its own (where it is) at
// once, and the batches come back without it, or with it where it now is.
TEST_F(StaticBatcherTest, ChangesReleaseThePartsAtOnceAndRebuildOnceStill) {
  struct Case {
    const char* what;
    std::function<void(MeshRenderer*)> change;
    // Size of the red batch after settling again: 3 if the changed part may merge again, 2 if it
    // is gone, switched off or no longer fits.
    int membersAfter;
  };
  const Case cases[] = {
      {"moved", [](MeshRenderer* r) { r->transform().setPosition({0, 7, 0}); }, 3},
      {"parent moved",
       [](MeshRenderer* r) {
         // Only the holder is moved after the reparenting, so the change in world position is not
         // set on the part's own transform.
         SceneObject* p = SceneObject::create("holder");
         r->gameObject()->setParent(p);
         p->transform().setPosition({0, 7, 0});
       },
       3},
      {"hidden", [](MeshRenderer* r) { r->gameObject()->setActive(false); }, 2},
      {"disabled", [](MeshRenderer* r) { r->setEnabled(false); }, 2},
      {"destroyed", [](MeshRenderer* r) { SceneObject::destroyImmediate(r->gameObject()); }, 2},
      {"own material", [](MeshRenderer* r) { r->material()->color = glm::vec4(0, 1, 0, 1); }, 2},
      // An edited copy is no longer a closed built-in solid: it keeps apart.
      {"mesh edited",
       [](MeshRenderer* r) {
         r->mesh = std::make_shared<Mesh>(*r->mesh);
         r->mesh->positions[0].y += 1.0f;
         r->mesh->markChanged();
       },
       2},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    reset();
    // The batcher belongs to the fixture and outlives a case, so it must forget the old parts
    // along with the scene.
    batcher.clear();
    MeshRenderer* a = part("cube", {0, 0, 0}, red);
    MeshRenderer* b = part("cube", {1, 0, 0}, red);
    MeshRenderer* c = part("cube", {2, 0, 0}, red);
    settle();
    ASSERT_EQ(batcher.all().size(), 1u);
    cs.change(c);
    // One update is enough to drop the whole batch: a and b are released along with c.
    batcher.update(Renderer::all());
    EXPECT_TRUE(batcher.all().empty());
    EXPECT_FALSE(batcher.batches(*a));
    EXPECT_FALSE(batcher.batches(*b));
    settle();
    const StaticBatcher::Batch* rb = batchOf(red.get());
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->members, cs.membersAfter);
    // Both moves put the centre at y = 7, so the top is 7 + 0.5 = 7.5; the old place would give
    // 0.5.
    if (cs.membersAfter == 3) {
      EXPECT_NEAR(rb->mesh.bounds.max().y, 7.5f, 1e-4f) << "merged where it was, not where it is";
    }
  }
}

TEST_F(StaticBatcherTest, MirroredPartsStillFaceOutwards) {
  MeshRenderer* a = part("cube", {0, 0, 0}, red);
  MeshRenderer* b = part("cube", {3, 0, 0}, red);
  // Mirroring along one axis reverses the winding of each triangle. Merged with its index order
  // unchanged, b would show its inner faces.
  b->transform().setLocalScale({-1, 1, 1});
  settle();
  const StaticBatcher::Batch* rb = batchOf(red.get());
  ASSERT_NE(rb, nullptr);
  const Mesh& m = rb->mesh;
  // Relies on a being merged first: indices below this belong to a, the rest to b.
  const size_t firstOfB = a->mesh->indices.size();
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const glm::vec3 &p0 = m.positions[m.indices[t]], &p1 = m.positions[m.indices[t + 1]], &p2 = m.positions[m.indices[t + 2]];
    const glm::vec3 centre = t < firstOfB ? glm::vec3(0, 0, 0) : glm::vec3(3, 0, 0);
    const glm::vec3 faceCentre = (p0 + p1 + p2) / 3.0f;
    // Fronts run clockwise seen from outside: cross(b - a, c - a) points out.
    EXPECT_GT(glm::dot(glm::cross(p1 - p0, p2 - p0), faceCentre - centre), 0.0f) << "triangle " << t / 3;
  }
}

// Small on screen, a batch draws its round parts coarser, all at one step:
// each step has fewer triangles, strays by the most any part at it does
// (scaled to the world), and lies where the full batch does. Parts without
// coarser versions (cubes) stay whole; a batch of them has none.
TEST_F(StaticBatcherTest, CoarserStepsMergeEachRoundPartAtTheSameStep) {
  MeshRenderer* box = part("cube", {0, 0, 0}, red);
  MeshRenderer* ball = part("sphere", {3, 0, 0}, red);
  // Stretched along x only, so an error in the ball's mesh can double in the world.
  ball->transform().setLocalScale({2, 1, 1});
  MeshRenderer* pill = part("capsule", {0, 3, 0}, red);
  part("cube", {0, 0, 4}, blue);
  part("cube", {1, 0, 4}, blue);
  settle();
  const StaticBatcher::Batch* rb = batchOf(red.get());
  ASSERT_NE(rb, nullptr);
  const auto& ballLods = ball->mesh->lods();
  const auto& pillLods = pill->mesh->lods();
  ASSERT_EQ(rb->lods.size(), std::max(ballLods.size(), pillLods.size()));
  // The loop indexes both lists with the same i, so they must be equally long.
  ASSERT_EQ(ballLods.size(), pillLods.size());
  int lastTriangles = rb->mesh.triangleCount();
  float lastError = 0.0f;
  Bounds grown = rb->mesh.bounds;
  grown.extents += glm::vec3(1e-4f);
  for (size_t i = 0; i < rb->lods.size(); ++i) {
    const Mesh& m = *rb->lods[i].mesh;
    EXPECT_EQ(m.triangleCount(),
              box->mesh->triangleCount() + ballLods[i].mesh->triangleCount() + pillLods[i].mesh->triangleCount())
        << "step " << i;
    EXPECT_LT(m.triangleCount(), lastTriangles) << "step " << i;
    // The worst part decides: with errors of, say, 0.01 for the ball and 0.015 for the pill, the
    // step gets max(0.02, 0.015) = 0.02.
    EXPECT_NEAR(rb->lods[i].error, std::max(2.0f * ballLods[i].error, pillLods[i].error), 1e-6f) << "step " << i;
    EXPECT_GT(rb->lods[i].error, lastError) << "step " << i;
    for (const glm::vec3& p : m.positions) {
      ASSERT_TRUE(glm::all(glm::lessThanEqual(glm::abs(p - grown.center), grown.extents))) << "step " << i;
    }
    lastTriangles = m.triangleCount();
    lastError = rb->lods[i].error;
  }
  // The coarsest step within the limit wins, and the limit is inclusive: just under the first
  // error gives the full mesh, exactly the second error gives step 1.
  EXPECT_EQ(&rb->meshWithin(0.0f), &rb->mesh);
  EXPECT_EQ(&rb->meshWithin(rb->lods[0].error * 0.99f), &rb->mesh);
  EXPECT_EQ(&rb->meshWithin(rb->lods[1].error), rb->lods[1].mesh.get());
  EXPECT_EQ(&rb->meshWithin(1e9f), rb->lods.back().mesh.get());
  ASSERT_NE(batchOf(blue.get()), nullptr);
  EXPECT_TRUE(batchOf(blue.get())->lods.empty());
}

}  // namespace
