/*
 * Checks how materials come from JSON files, how renderers share or copy them, and when they count
 * as blending. Most tests write a small JSON file into a temporary asset root, load it through the
 * resource cache and compare fields, properties and log lines. Two tests then hang the loaded
 * material on mesh renderers and follow which pointer each one holds after a private copy is
 * requested or an object is instantiated. The last works on materials in memory, with no file at
 * all.
 */
#include "platform/render/Material.h"

#include <filesystem>
#include <functional>

#include "RenderTestScene.h"
#include "platform/base/Log.h"
#include "platform/prefs/TempDir.h"
#include "platform/render/MeshRenderer.h"

namespace {

class MaterialTest : public RenderTestScene {
 protected:
  // The base fixture is set up first, then the asset root is pointed at this test's own directory.
  // The cache is cleared because a loaded material is shared by its path, so one left from an
  // earlier test could answer for a file of the same name here.
  void SetUp() override {
    RenderTestScene::SetUp();
    std::filesystem::create_directories(dir.file("materials"));
    std::filesystem::create_directories(dir.file("sprites"));
    Resources::setRoot(dir.path());
    Resources::clearCache();
  }
  // Writes the file that a later load finds under "materials/" plus the name, without the ".json"
  // ending. Call it before the first load of that name, since a successful load is cached.
  void material(const std::string& name, const std::string& json) {
    TempDir::write(dir.file("materials/" + name + ".json"), json);
  }
  TempDir dir;
};

TEST_F(MaterialTest, LoadsEveryPropertyFromItsFile) {
  // A 1 x 1 PNG for the texture.
  std::filesystem::copy_file(std::string(QUARTET_DEFAULT_ASSETS) + "/sprites/white.png", dir.file("sprites/dot.png"));
  material("glassy", R"({"_": "comment", "shader": "standard", "color": "#9AD0EC", "alpha": 0.75,
    "texture": "sprites/dot", "textureScale": [2, 3], "renderQueue": 2100, "keywords": ["_EMISSION"],
    "floats": {"_Glossiness": 0.8, "_Rim": 0.3}, "colors": {"_EmissionColor": [0.1, 0.2, 0.3, 1]}})");
  auto m = Resources::load<Material>("materials/glassy");
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->loadedFromPath);
  EXPECT_EQ(m->resourcePath, "materials/glassy");
  // The first hex pair is red: 0x9A is 154, so about 0.604. The six-digit colour has no alpha of
  // its own, and the 0.75 checked next comes from the separate "alpha" key.
  EXPECT_NEAR(m->color.r, 0x9A / 255.0f, 1e-6f);
  EXPECT_NEAR(m->color.a, 0.75f, 1e-6f);
  // The colour field and the "_Color" property must give the same value, whichever way a caller
  // reads it.
  EXPECT_EQ(m->getColor("_Color"), m->color);
  ASSERT_NE(m->mainTexture, nullptr);
  EXPECT_GT(m->mainTexture->width(), 0);
  EXPECT_EQ(m->mainTextureScale, glm::vec2(2, 3));
  EXPECT_EQ(m->renderQueue(), 2100);
  EXPECT_TRUE(m->isKeywordEnabled("_EMISSION"));
  EXPECT_FLOAT_EQ(m->getFloat("_Glossiness"), 0.8f);
  EXPECT_FLOAT_EQ(m->getColor("_EmissionColor").g, 0.2f);
  // Defaults of the standard shader are there too.
  EXPECT_EQ(m->getInt("_SrcBlend"), 1);
  EXPECT_EQ(m->getInt("_ZWrite"), 1);
  // A float nobody set reads as 0, so only hasProperty can tell it from one stored as 0.
  EXPECT_FLOAT_EQ(m->getFloat("_NoSuchThing"), 0.0f);
  EXPECT_FALSE(m->hasProperty("_NoSuchThing"));
  // Loaded once and shared.
  EXPECT_EQ(Resources::load<Material>("materials/glassy"), m);
}

TEST_F(MaterialTest, BrokenFilesLogAndLoadNothing) {
  struct Case {
    const char* name;
    const char* json;
    const char* logged;
  };
  // Each row breaks one thing and gives a piece of text the log must contain, so the message has
  // to point at the faulty key or form and not just report a failure.
  const Case cases[] = {
      {"not_json", "{ nope", "not valid JSON"},
      {"array", "[1, 2]", "one object"},
      {"bad_color", R"({"color": "#12"})", "\"color\""},
      {"bad_shader", R"({"shader": "chrome"})", "\"shader\""},
      {"bad_mode", R"({"mode": "glowing"})", "\"mode\""},
      {"bad_floats", R"({"floats": {"_Rim": "lots"}})", "_Rim"},
      {"bad_queue", R"({"renderQueue": 2.5})", "renderQueue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    material(c.name, c.json);
    // A new capture for each row, so a message logged for an earlier file cannot satisfy this one.
    LogCapture log;
    EXPECT_EQ(Resources::load<Material>(std::string("materials/") + c.name), nullptr);
    EXPECT_TRUE(log.contains(std::string("material \"materials/") + c.name + "\"")) << log.lines().size();
    EXPECT_TRUE(log.contains(c.logged));
  }
  LogCapture log;
  EXPECT_EQ(Resources::load<Material>("materials/missing"), nullptr);
  EXPECT_TRUE(log.contains("materials/missing"));
  // A missing texture or an unknown key is not fatal: the rest still loads.
  material("soft", R"({"texture": "sprites/none", "shiny": true, "color": "#ff0000"})");
  auto m = Resources::load<Material>("materials/soft");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->mainTexture, nullptr);
  EXPECT_TRUE(log.contains("unknown key \"shiny\""));
}

TEST_F(MaterialTest, AnObjectsOwnCopyLeavesTheSharedMaterialAlone) {
  material("wall", R"({"color": "#F4EDE4"})");
  auto shared = Resources::load<Material>("materials/wall");
  ASSERT_NE(shared, nullptr);
  const Color original = shared->color;
  SceneObject* a = SceneObject::create("a");
  SceneObject* b = SceneObject::create("b");
  auto* ra = a->addComponent<MeshRenderer>();
  auto* rb = b->addComponent<MeshRenderer>();
  ra->sharedMaterial = shared;
  rb->sharedMaterial = shared;

  // The returned pointer is raw: the renderer's sharedMaterial now holds the copy, as the checks
  // below show, so replacing sharedMaterial can end the copy's life.
  Material* own = ra->material();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, shared.get());
  EXPECT_EQ(ra->material(), own);  // made once
  EXPECT_EQ(ra->sharedMaterial.get(), own);
  EXPECT_EQ(own->resourcePath, "materials/wall (Instance)");
  own->color = Color(1, 0, 0, 1);
  // Changes the blend state as well as the colour, so the checks on the shared material cover
  // both.
  own->setRenderingMode(2);  // fade
  EXPECT_EQ(shared->color, original);
  EXPECT_FALSE(shared->blends());
  EXPECT_EQ(rb->sharedMaterial, shared);
  EXPECT_EQ(&rb->drawMaterial(), shared.get());
  // Changing the shared one reaches every renderer still using it.
  shared->color = Color(0, 1, 0, 1);
  EXPECT_EQ(rb->drawMaterial().color, Color(0, 1, 0, 1));
  EXPECT_EQ(ra->drawMaterial().color, Color(1, 0, 0, 1));
  // A new shared material gets a new copy on the next call.
  ra->sharedMaterial = shared;
  Material* again = ra->material();
  EXPECT_NE(again, own);
  // The copy is taken at the time of the call: it has the green set on the shared material just
  // above, not the red given to the earlier copy.
  EXPECT_EQ(again->color, Color(0, 1, 0, 1));
  // Without any material the copy starts from the default one.
  auto* rc = SceneObject::create("c")->addComponent<MeshRenderer>();
  EXPECT_EQ(rc->material()->shader, "standard");
  EXPECT_EQ(Material::defaultMaterial()->color, Color(1));
}

// Instantiating an object hands over the material pointer it holds at that moment and makes no new
// material, whether that is the loaded one or the renderer's own copy. The first instance is
// therefore made before material() is called and the second after it.
TEST_F(MaterialTest, ObjectCopiesShareTheOriginalsOwnMaterial) {
  material("toy", R"({"color": "#FFC83D"})");
  SceneObject* a = SceneObject::create("a");
  auto* ra = a->addComponent<MeshRenderer>();
  ra->mesh = Mesh::builtin("cube");
  ra->sharedMaterial = Resources::load<Material>("materials/toy");
  SceneObject* plain = SceneObject::instantiate(a);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->getComponent<MeshRenderer>()->sharedMaterial, ra->sharedMaterial);
  EXPECT_EQ(plain->getComponent<MeshRenderer>()->mesh, Mesh::builtin("cube"));

  Material* own = ra->material();
  own->color = Color(0, 0, 1, 1);
  SceneObject* copy = SceneObject::instantiate(a);
  ASSERT_NE(copy, nullptr);
  auto* rc = copy->getComponent<MeshRenderer>();
  // Same pointer, not just an equal colour: a later change to this material would show on both
  // objects.
  EXPECT_EQ(rc->sharedMaterial.get(), own);
  EXPECT_EQ(rc->drawMaterial().color, Color(0, 0, 1, 1));
}

// Whether a material blends follows its blend factors however they were
// set: by number, by rendering mode, from a file, or copied.
TEST_F(MaterialTest, BlendingFollowsTheBlendFactorsHoweverTheyAreSet) {
  struct Case {
    const char* what;
    std::function<void(Material&)> change;
    bool blends;
  };
  // Rows mix setInt and setFloat because either may set a blend factor. For "source alpha",
  // _SrcBlend goes from its default 1 to 5 and blends() turns true; a row that sets it back to 1
  // ends false again.
  const Case cases[] = {
      {"new", [](Material&) {}, false},
      {"source alpha", [](Material& m) { m.setInt("_SrcBlend", 5); }, true},
      {"destination one minus source alpha", [](Material& m) { m.setFloat("_DstBlend", 10); }, true},
      {"both back to opaque", [](Material& m) { m.setInt("_SrcBlend", 5); m.setInt("_SrcBlend", 1); }, false},
      {"another number", [](Material& m) { m.setFloat("_Glossiness", 0.9f); }, false},
      {"fade mode", [](Material& m) { m.setRenderingMode(2); }, true},
      {"fade then opaque mode", [](Material& m) { m.setRenderingMode(2); m.setRenderingMode(0); }, false},
      {"premultiplied mode", [](Material& m) { m.setRenderingMode(3); }, true},
  };
  for (const Case& c : cases) {
    // Every row starts from a new material, so no blend factor carries over from the row before.
    Material m;
    c.change(m);
    EXPECT_EQ(m.blends(), c.blends) << c.what;
    // A copy must agree with its source without any setter being called on it.
    EXPECT_EQ(Material(m).blends(), c.blends) << c.what << ", copied";
  }
  std::string err;
  // Parses the JSON value directly, with both factors given as plain floats and no "mode" key, so
  // blending can only follow from the numbers.
  auto read = Material::fromJson({{"floats", {{"_SrcBlend", 5}, {"_DstBlend", 10}}}}, err);
  ASSERT_NE(read, nullptr) << err;
  EXPECT_TRUE(read->blends());
}

}  // namespace
