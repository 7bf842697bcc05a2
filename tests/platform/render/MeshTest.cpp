/*
 * Checks mesh data: built-in shapes, their coarser levels, parsing from JSON and OBJ, refusal of
 * malformed input, and a renderer's world bounds. The geometry checks share one helper that wants
 * valid data, triangles wound to agree with their normals, and normals of unit length. These tests
 * have no fixture, so the one that moves the static resource root puts it back itself, and the one
 * that creates an object clears the engine before and after.
 */
#include "platform/render/Mesh.h"

#include <algorithm>
#include <filesystem>

#include "RenderTestScene.h"
#include "platform/base/Log.h"
#include "platform/prefs/TempDir.h"
#include "platform/render/MeshRenderer.h"

namespace {

// Every triangle faces out: cross(b - a, c - a) along the vertex normals.
void expectOutwardFacing(const Mesh& m) {
  // Validation comes first because the loop uses the indices as subscripts unchecked. A failed
  // ASSERT leaves only this helper; the calling test carries on.
  ASSERT_TRUE(m.validate().empty()) << m.validate();
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    uint32_t a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
    glm::vec3 f = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    // The sum of the corner normals stands for the face's direction, so rounded shapes with
    // differing corner normals pass. A triangle without area gives 0 and fails.
    ASSERT_GT(glm::dot(f, m.normals[a] + m.normals[b] + m.normals[c]), 0.0f) << "triangle " << i / 3;
  }
  for (const auto& n : m.normals) ASSERT_NEAR(glm::length(n), 1.0f, 1e-4f);
}

TEST(MeshTest, BuiltInShapesHaveTheirSizesAndFaceOutwards) {
  struct Case {
    const char* name;
    glm::vec3 size;
  };
  // Full extents, not halves: the capsule's height of 2 includes its round ends, and the flat
  // shapes measure 0 along one axis.
  const Case cases[] = {{"cube", {1, 1, 1}},     {"sphere", {1, 1, 1}}, {"capsule", {1, 2, 1}},
                        {"cylinder", {1, 2, 1}}, {"plane", {10, 0, 10}}, {"quad", {1, 1, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = Mesh::builtin(c.name);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->loadedFromPath);
    // The same pointer is expected, so a built-in and a load by its bare name share one mesh.
    EXPECT_EQ(m, Resources::load<Mesh>(c.name));
    glm::vec3 s = m->bounds.size();
    EXPECT_NEAR(s.x, c.size.x, 1e-4f);
    EXPECT_NEAR(s.y, c.size.y, 1e-4f);
    EXPECT_NEAR(s.z, c.size.z, 1e-4f);
    EXPECT_NEAR(glm::length(m->bounds.center), 0.0f, 1e-4f);
    EXPECT_EQ(m->uvs.size(), m->positions.size());
    expectOutwardFacing(*m);
  }
  // The plane faces up and the quad faces a camera looking along +z.
  EXPECT_EQ(Mesh::builtin("plane")->normals[0], glm::vec3(0, 1, 0));
  EXPECT_EQ(Mesh::builtin("quad")->normals[0], glm::vec3(0, 0, -1));
  EXPECT_EQ(Mesh::builtin("pyramid"), nullptr);
}

// The coarser versions of the round built-ins: each fewer triangles than the
// last, facing out, and inside its stated stray of the true surface (sampled
// at every triangle's corners, edge middles and centre); a request picks the
// coarsest that is close enough, and a copy draws only itself.
TEST(MeshTest, CoarserBuiltInsStayWithinTheirStatedStray) {
  // How far inside the true unit-diameter surface a point lies.
  auto sphere = [](glm::vec3 p) { return 0.5f - glm::length(p); };
  // Clamping y finds the nearest point of the capsule's inner segment. For (0, 0.9, 0) that is (0,
  // 0.5, 0), 0.4 away, so the point lies 0.1 inside.
  auto capsule = [](glm::vec3 p) { return 0.5f - glm::length(p - glm::vec3(0, glm::clamp(p.y, -0.5f, 0.5f), 0)); };
  // The nearer of the side and the flat end counts: (0.3, 0.9, 0) is 0.2 from the side and 0.1
  // from the end, giving 0.1.
  auto cylinder = [](glm::vec3 p) { return std::min(0.5f - glm::length(glm::vec2(p.x, p.z)), 1.0f - std::abs(p.y)); };
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; one with a capture
    // would not convert to it.
    float (*inside)(glm::vec3);
  };
  const Case cases[] = {{"sphere", sphere}, {"capsule", capsule}, {"cylinder", cylinder}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto full = Mesh::builtin(c.name);
    // An ASSERT, because lods[1] and lods[2] are read further down.
    ASSERT_GE(full->lods().size(), 3u);
    // These two hold the figures of the previous level, starting with the full mesh at no stray,
    // so each level is compared with the one before it.
    int triangles = full->triangleCount();
    float error = 0.0f;
    for (const Mesh::Lod& l : full->lods()) {
      expectOutwardFacing(*l.mesh);
      EXPECT_LT(l.mesh->triangleCount(), triangles);
      EXPECT_GT(l.error, error);
      triangles = l.mesh->triangleCount();
      error = l.error;
      float worst = 0.0f;
      for (size_t i = 0; i + 2 < l.mesh->indices.size(); i += 3) {
        const glm::vec3 a = l.mesh->positions[l.mesh->indices[i]], b = l.mesh->positions[l.mesh->indices[i + 1]],
                        d = l.mesh->positions[l.mesh->indices[i + 2]];
        // Flat faces dip deepest between their corners. Two corners on the sphere 60 degrees apart
        // have their middle at 0.5 x cos(30), about 0.433, which is 0.067 inside although both
        // corners are at 0.
        for (glm::vec3 p : {a, b, d, (a + b) * 0.5f, (b + d) * 0.5f, (a + d) * 0.5f, (a + b + d) / 3.0f}) {
          EXPECT_GE(c.inside(p), -1e-4f) << "outside the shape";
          worst = std::max(worst, c.inside(p));
        }
      }
      EXPECT_LE(worst, l.error + 1e-5f);
      // Bounds the stated figure from the other side: with a stated 0.01 the worst sample must be
      // above 0.003.
      EXPECT_GT(worst, l.error * 0.3f) << "the stated stray is far too cautious";
    }
    const auto& lods = full->lods();
    EXPECT_EQ(&full->lodWithin(0.0f), full.get());
    // The limit is inclusive: a tolerance equal to a level's stray admits that level.
    EXPECT_EQ(&full->lodWithin(lods[1].error), lods[1].mesh.get());
    // Halfway between two levels the coarser one strays too far, so the finer of the two is
    // picked.
    EXPECT_EQ(&full->lodWithin((lods[1].error + lods[2].error) * 0.5f), lods[1].mesh.get());
    EXPECT_EQ(&full->lodWithin(1.0f), lods.back().mesh.get());
  }
  EXPECT_TRUE(Mesh::builtin("cube")->lods().empty());
  // A copy, which may be edited, draws in full.
  Mesh copy(*Mesh::builtin("sphere"));
  EXPECT_EQ(&copy.lodWithin(1.0f), &copy);
}

TEST(MeshTest, ReadsJsonAndObjFiles) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("meshes"));
  // A square on xz facing up, written the wrong way round: it gets turned.
  TempDir::write(dir.file("meshes/tile.json"),
                 R"({"positions": [[0,0,0],[1,0,0],[1,0,1],[0,0,1]], "normals": [0,1,0, 0,1,0, 0,1,0, 0,1,0],
                     "uvs": [0,0, 1,0, 1,1, 0,1], "indices": [0,1,2, 0,2,3]})");
  TempDir::write(dir.file("meshes/wedge.obj"),
                 "# a triangle and a quad\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 1\n"
                 "f 1/1 3/2 2/1\nf 1 4 3 2\n");
  Resources::setRoot(dir.path());
  Resources::clearCache();
  auto tile = Resources::load<Mesh>("meshes/tile");
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->vertexCount(), 4);
  EXPECT_EQ(tile->triangleCount(), 2);
  EXPECT_EQ(tile->bounds.size(), glm::vec3(1, 0, 1));
  // In the file, triangle 0, 1, 2 has edges (1,0,0) and (1,0,1), whose cross product is (0,-1,0),
  // against normals of +y. This passes only if the loader reversed the winding.
  expectOutwardFacing(*tile);
  auto wedge = Resources::load<Mesh>("meshes/wedge");
  ASSERT_NE(wedge, nullptr);
  EXPECT_EQ(wedge->triangleCount(), 3);  // the quad became two
  // The OBJ text has no vn lines, so the loader has to supply a normal for each vertex.
  EXPECT_EQ(wedge->normals.size(), wedge->positions.size());
  // Root and cache outlive this test. Without both steps later tests would look in the temporary
  // folder or get meshes cached from it.
  Resources::setRoot(QUARTET_DEFAULT_ASSETS);
  Resources::clearCache();
}

TEST(MeshTest, BadMeshesAreRefusedWithAReason) {
  struct Case {
    const char* json;
    const char* reason;
  };
  // Each reason is a fragment of the expected message. Nine numbers make three vertices, so 2 is
  // the highest usable index and 5 is past the end.
  const Case cases[] = {
      {R"([1, 2, 3])", "one object"},
      {R"({"positions": [0, 0]})", "multiple of 3"},
      {R"({"positions": [0,0,0, 1,0,0, 0,1,0], "indices": [0, 1, 5]})", "past the last vertex"},
      {R"({"positions": [0,0,0, 1,0,0, 0,1,0], "indices": [0, 1]})", "multiple of 3"},
      {R"({"positions": [0,0,0, 1,0,0, 0,1,0], "indices": [0, 1, -2]})", "whole numbers"},
      {R"({"positions": [0,0,0, 1,0,0, 0,1,0], "normals": [0, 1, 0]})", "differ in count"},
      {R"({"positions": ["a", 0, 0]})", "not a number"},
      {R"({})", "no vertices"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    std::string err;
    // parse() throws on malformed text, so the cases are all well-formed JSON that breaks a rule
    // of the mesh format.
    EXPECT_EQ(Mesh::fromJson(nlohmann::json::parse(c.json), err), nullptr);
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
  }
  std::string err;
  EXPECT_EQ(Mesh::fromObj("v 0 0 0\nf 1 2 3\n", err), nullptr);
  // The face asks for vertices 2 and 3 when one has been defined, and the message has to name the
  // line it stands on.
  EXPECT_NE(err.find("line 2"), std::string::npos) << err;
  LogCapture log;
  EXPECT_EQ(Resources::load<Mesh>("meshes/none_such"), nullptr);
  EXPECT_TRUE(log.contains("mesh \"meshes/none_such\" not found"));
}

TEST(MeshTest, RendererBoundsFollowTheTransform) {
  Engine::instance().clear();
  SceneObject* o = MeshRenderer::createPrimitive("cube", nullptr, "box");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->name, "box");
  o->transform().setPosition({1, 2, 3});
  o->transform().setLocalScale({2, 1, 4});
  o->transform().setEulerAngles({0, 90, 0});
  // Scale applies before rotation: the unit cube becomes 2 x 1 x 4 and then turns about y, so the
  // box around (1, 2, 3) measures 4 x 1 x 2.
  Bounds b = o->getComponent<MeshRenderer>()->bounds();
  EXPECT_NEAR(b.center.x, 1, 1e-5f);
  EXPECT_NEAR(b.size().x, 4, 1e-4f);  // turned a quarter: x and z swap
  EXPECT_NEAR(b.size().y, 1, 1e-4f);
  EXPECT_NEAR(b.size().z, 2, 1e-4f);
  EXPECT_EQ(MeshRenderer::createPrimitive("blob"), nullptr);
  Engine::instance().clear();
}

}  // namespace
