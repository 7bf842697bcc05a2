// Writes the Balloon Gun's repetitive content under assets/prefabs/balloongun/:
// the enemy rigs (enemy_1, the boss enemy_2), the ten ordinary stages
// levels_element/stage_0 … stage_9, the five boss islands stage_boss_0 … 4 and
// the bonus stage. Usage: tools/gen_balloongun_content.sh (builds and runs this).
//
// Stage layout (local space; the controller places stage i at (0, 3 + 3i, 10i)):
// an island whose grass top is at y = 0, the figure's "me_point" near its back
// edge (z = -3), enemies ahead of it facing it; the next stage rises behind.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace {

const char* kMat = "materials/balloongun/";
constexpr float kPi = 3.14159265f;

std::string mat(const std::string& name) { return std::string(kMat) + name; }

Json vec(float x, float y, float z) { return Json::array({x, y, z}); }

Json mesh(const std::string& shape, const std::string& material, bool shadows = true) {
  Json c = {{"type", "MeshRenderer"}, {"mesh", shape}, {"material", mat(material)}};
  if (!shadows) c["castShadows"] = false;
  return c;
}

// A drawn part: a child object with a mesh and nothing else.
Json part(const std::string& name, const std::string& shape, const std::string& material, Json pos, Json scale,
          Json rot = nullptr, bool shadows = true) {
  Json o = {{"name", name}, {"position", pos}};
  if (!rot.is_null()) o["rotation"] = rot;
  o["scale"] = scale;
  o["components"] = Json::array({mesh(shape, material, shadows)});
  return o;
}

// ---------------------------------------------------------------------------
// Enemy rig. One table gives each ragdoll body its place (its centre of mass),
// its shape and the joint to its parent body; the animated skeleton carries a
// marker at the same place under each bone, so at rest bodies and markers
// coincide.

struct Look {
  std::string body = "enemy_red";
  std::string dark = "enemy_dark";
  bool crown = false;
  float massScale = 1.0f;
};

Json enemyTemplate(const std::string& name, float scale, const Look& look) {
  const float m = look.massScale;
  const std::string layer = "enemy";

  // Bodies: torso (with the hips), head, arms, legs (chibi proportions, 1.68 tall).
  auto body = [&](const std::string& n, Json pos, Json collider, float mass, Json children) {
    Json comps = Json::array();
    comps.push_back({{"type", "Rigidbody"}, {"mass", mass * m}, {"drag", 2.0}, {"angularDrag", 1.0}});
    comps.push_back(collider);
    return Json{{"name", n}, {"layer", layer}, {"position", pos}, {"components", comps}, {"children", children}};
  };
  auto joint = [](const std::string& to, Json anchor, float lowX, float highX, float y, float z) {
    return Json{{"type", "ConfigurableJoint"}, {"connectedBody", "puppet/" + to}, {"anchor", anchor},
                {"xMotion", 0}, {"yMotion", 0}, {"zMotion", 0},
                {"angularXMotion", 1}, {"angularYMotion", 1}, {"angularZMotion", 1},
                {"lowAngularXLimit", lowX}, {"highAngularXLimit", highX},
                {"angularYLimit", y}, {"angularZLimit", z}};
  };

  Json eyes = Json::array();
  for (float sx : {-1.0f, 1.0f}) {
    std::string side = sx < 0 ? "_l" : "_r";
    eyes.push_back(part("eye" + side, "sphere", "eye_white", vec(0.1f * sx, 0.03f, 0.2f), vec(0.15f, 0.17f, 0.1f)));
    eyes.push_back(part("pupil" + side, "sphere", "pupil", vec(0.095f * sx, 0.02f, 0.25f), vec(0.075f, 0.085f, 0.05f)));
    // Slanted brows make the face read as a baddie.
    eyes.push_back(part("brow" + side, "cube", look.dark, vec(0.1f * sx, 0.13f, 0.225f), vec(0.15f, 0.035f, 0.04f),
                        vec(0, 0, 24 * sx)));
  }
  if (look.crown) {
    eyes.push_back(part("crown", "cylinder", "gold", vec(0, 0.25f, 0), vec(0.34f, 0.06f, 0.34f)));
    for (int i = 0; i < 5; ++i) {
      float a = i * 2 * kPi / 5;
      eyes.push_back(part("spike_" + std::to_string(i), "cube", "gold",
                          vec(0.14f * std::sin(a), 0.33f, 0.14f * std::cos(a)), vec(0.06f, 0.12f, 0.06f),
                          vec(0, a * 180 / kPi, 45)));
    }
  }

  Json puppetBodies = Json::array();
  {
    // Hips and chest in one body, from the hip joints up to the shoulders.
    Json b = body("torso", vec(0, 0.86f, 0),
                  {{"type", "CapsuleCollider"}, {"radius", 0.2f}, {"height", 0.74f}, {"direction", 1}}, 0.55f,
                  Json::array({part("shirt", "capsule", look.body, vec(0, 0.08f, 0), vec(0.42f, 0.26f, 0.36f)),
                               part("belt", "cube", look.dark, vec(0, -0.09f, 0), vec(0.41f, 0.07f, 0.35f)),
                               part("shorts", "cube", look.dark, vec(0, -0.24f, 0), vec(0.36f, 0.2f, 0.24f))}));
    puppetBodies.push_back(b);
  }
  {
    Json kids = Json::array({part("skull", "sphere", look.body, vec(0, 0, 0), vec(0.54f, 0.52f, 0.52f))});
    for (auto& e : eyes) kids.push_back(e);
    Json b = body("head", vec(0, 1.42f, 0), {{"type", "SphereCollider"}, {"radius", 0.26f}}, 0.12f, kids);
    b["components"].push_back(joint("torso", vec(0, -0.24f, 0), -30, 30, 40, 20));
    puppetBodies.push_back(b);
  }
  for (float sx : {-1.0f, 1.0f}) {
    std::string side = sx < 0 ? "_l" : "_r";
    Json b = body("arm" + side, vec(0.27f * sx, 0.9f, 0),
                  {{"type", "CapsuleCollider"}, {"radius", 0.07f}, {"height", 0.45f}, {"direction", 1}}, 0.06f,
                  Json::array({part("sleeve", "capsule", look.body, vec(0, 0, 0), vec(0.14f, 0.225f, 0.14f)),
                               part("glove", "sphere", look.dark, vec(0, -0.22f, 0), vec(0.15f, 0.15f, 0.15f))}));
    b["components"].push_back(joint("torso", vec(0, 0.22f, 0), -120, 60, 30, 70));
    puppetBodies.push_back(b);
  }
  for (float sx : {-1.0f, 1.0f}) {
    std::string side = sx < 0 ? "_l" : "_r";
    Json b = body("leg" + side, vec(0.11f * sx, 0.29f, 0),
                  {{"type", "CapsuleCollider"}, {"radius", 0.09f}, {"height", 0.58f}, {"direction", 1}}, 0.1f,
                  Json::array({part("pants", "capsule", look.dark, vec(0, 0.03f, 0), vec(0.18f, 0.27f, 0.18f)),
                               part("boot", "cube", look.dark, vec(0, -0.25f, 0.04f), vec(0.17f, 0.1f, 0.25f)),
                               // Points down: its backward axis runs up the leg (the standing test).
                               {{"name", "foot"}, {"position", vec(0, -0.29f, 0)}, {"rotation", vec(90, 0, 0)}}}));
    b["components"].push_back(joint("torso", vec(0, 0.29f, 0), -70, 40, 15, 30));
    puppetBodies.push_back(b);
  }

  // The animated skeleton: bones at the joint pivots, markers at the body centres.
  auto marker = [](const std::string& n, Json pos) { return Json{{"name", n}, {"position", pos}}; };
  Json legL = {{"name", "leg_l"}, {"position", vec(-0.11f, -0.04f, 0)},
               {"children", Json::array({marker("leg_l_t", vec(0, -0.29f, 0))})}};
  Json legR = {{"name", "leg_r"}, {"position", vec(0.11f, -0.04f, 0)},
               {"children", Json::array({marker("leg_r_t", vec(0, -0.29f, 0))})}};
  Json armL = {{"name", "arm_l"}, {"position", vec(-0.27f, 0.42f, 0)},
               {"children", Json::array({marker("arm_l_t", vec(0, -0.22f, 0))})}};
  Json armR = {{"name", "arm_r"}, {"position", vec(0.27f, 0.42f, 0)},
               {"children", Json::array({marker("arm_r_t", vec(0, -0.22f, 0))})}};
  Json neck = {{"name", "neck"}, {"position", vec(0, 0.48f, 0)},
               {"children", Json::array({marker("head_t", vec(0, 0.24f, 0))})}};
  Json spine = {{"name", "spine"}, {"position", vec(0, 0.08f, 0)},
                {"children", Json::array({marker("torso_t", vec(0, 0.16f, 0)), neck, armL, armR})}};
  Json hips = {{"name", "hips"}, {"position", vec(0, 0.62f, 0)}, {"children", Json::array({spine, legL, legR})}};

  Json animated = {
      {"name", "animated"},
      {"_", "The target skeleton. Its body has no collider: the ragdoll keeps it on the ground."},
      {"components",
       Json::array({{{"type", "Rigidbody"}, {"mass", 1}, {"useGravity", false}, {"drag", 3}, {"constraints", 112}},
                    {{"type", "RagdollAnimator"},
                     {"hips", "animated/hips"},
                     {"spine", "animated/hips/spine"},
                     {"head", "animated/hips/spine/neck"},
                     {"armL", "animated/hips/spine/arm_l"},
                     {"armR", "animated/hips/spine/arm_r"},
                     {"legL", "animated/hips/leg_l"},
                     {"legR", "animated/hips/leg_r"}}})},
      {"children", Json::array({hips})}};

  Json puppet = {{"name", "puppet"},
                 {"components",
                  Json::array({{{"type", "ActiveRagdoll"},
                                {"targetAnimator", "animated"},
                {"killY", -5},
                                {"bodies", Json::array({"puppet/torso", "puppet/head", "puppet/arm_l", "puppet/arm_r",
                                                        "puppet/leg_l", "puppet/leg_r"})},
                                {"targets", Json::array({"animated/hips/spine/torso_t",
                                                         "animated/hips/spine/neck/head_t",
                                                         "animated/hips/spine/arm_l/arm_l_t",
                                                         "animated/hips/spine/arm_r/arm_r_t",
                                                         "animated/hips/leg_l/leg_l_t", "animated/hips/leg_r/leg_r_t"})}}})},
                 {"children", puppetBodies}};

  Json root = {{"_", "Generated by tools/gen_balloongun_content.cpp; edit the tool, not this file."},
               {"name", name},
               {"layer", layer}};
  if (scale != 1.0f) root["scale"] = scale;
  root["components"] = Json::array({{{"type", "Killer"},
                                     {"head", "puppet/head"},
                                     {"feet", Json::array({"puppet/leg_l/foot", "puppet/leg_r/foot"})}}});
  root["children"] = Json::array({animated, puppet});
  return root;
}

// ---------------------------------------------------------------------------
// Stages

// What an island is made of and grows.
struct Theme {
  std::string top = "grass", side = "dirt", under = "dirt_dark";
};

Json island(const Theme& th, float width, float zFrom, float zTo) {
  float depth = zTo - zFrom, cz = (zFrom + zTo) * 0.5f;
  Json o = {{"name", "island"}, {"layer", "ground"}, {"position", vec(0, 0, cz)}};
  o["components"] = Json::array({{{"type", "BoxCollider"}, {"center", vec(0, -0.6f, 0)}, {"size", vec(width, 1.2f, depth)}}});
  o["children"] = Json::array({
      part("top", "cube", th.top, vec(0, -0.15f, 0), vec(width, 0.3f, depth)),
      part("side", "cube", th.side, vec(0, -0.75f, 0), vec(width - 0.3f, 0.9f, depth - 0.3f)),
      part("under", "sphere", th.under, vec(0, -1.3f, 0), vec(width * 0.92f, 2.6f, depth * 0.92f)),
      part("root", "sphere", th.side, vec(0.4f, -2.3f, -0.3f), vec(width * 0.45f, 2.2f, depth * 0.45f)),
  });
  return o;
}

Json placed(const std::string& name, float x, float z, float yaw, float s = 1.0f) {
  Json o = {{"name", name}, {"position", vec(x, 0, z)}, {"rotation", vec(0, yaw, 0)}};
  if (s != 1.0f) o["scale"] = s;
  return o;
}

Json withKids(Json o, Json kids) {
  o["children"] = kids;
  return o;
}

Json tree(const std::string& name, float x, float z, float s, const std::string& crown = "grass_dark") {
  return withKids(placed(name, x, z, 0, s),
                  Json::array({part("trunk", "cylinder", "wood_dark", vec(0, 0.6f, 0), vec(0.22f, 0.6f, 0.22f)),
                               part("crown", "sphere", crown, vec(0, 1.5f, 0), vec(1.1f, 1.0f, 1.1f)),
                               part("crown_top", "sphere", crown, vec(0.1f, 2.05f, 0.05f), vec(0.7f, 0.65f, 0.7f))}));
}

Json pine(const std::string& name, float x, float z, float s, const std::string& needles) {
  Json kids = Json::array({part("trunk", "cylinder", "wood_dark", vec(0, 0.4f, 0), vec(0.18f, 0.4f, 0.18f))});
  for (int i = 0; i < 3; ++i)
    kids.push_back(part("tier_" + std::to_string(i), "sphere", needles, vec(0, 0.9f + 0.5f * i, 0),
                        vec(1.0f - 0.25f * i, 0.55f, 1.0f - 0.25f * i)));
  return withKids(placed(name, x, z, 0, s), kids);
}

Json bush(const std::string& name, float x, float z, float s, const std::string& m = "grass_dark") {
  return withKids(placed(name, x, z, 0, s),
                  Json::array({part("a", "sphere", m, vec(0, 0.25f, 0), vec(0.7f, 0.5f, 0.7f)),
                               part("b", "sphere", m, vec(0.35f, 0.2f, 0.1f), vec(0.5f, 0.4f, 0.5f))}));
}

Json rock(const std::string& name, float x, float z, float s, const std::string& m = "rock") {
  return withKids(placed(name, x, z, x * 37.0f, s),
                  Json::array({part("a", "sphere", m, vec(0, 0.18f, 0), vec(0.8f, 0.45f, 0.65f)),
                               part("b", "sphere", m, vec(0.3f, 0.12f, 0.2f), vec(0.4f, 0.3f, 0.35f))}));
}

Json flowers(const std::string& name, float x, float z, const std::string& m) {
  Json kids = Json::array();
  for (int i = 0; i < 3; ++i) {
    float a = i * 2.1f;
    kids.push_back(part("f" + std::to_string(i), "sphere", m, vec(0.25f * std::cos(a), 0.08f, 0.25f * std::sin(a)),
                        vec(0.14f, 0.1f, 0.14f), nullptr, false));
  }
  return withKids(placed(name, x, z, 0), kids);
}

// A wooden crate on the "debris" layer: a balloon that sticks to it lifts it
// away for a coin.
Json crate(const std::string& name, float x, float y, float z, float yaw) {
  Json o = {{"name", name}, {"layer", "debris"}, {"position", vec(x, y + 0.3f, z)}, {"rotation", vec(0, yaw, 0)}};
  o["components"] = Json::array({{{"type", "Rigidbody"}, {"mass", 0.5f}, {"drag", 0.5f}},
                                 {{"type", "BoxCollider"}, {"size", vec(0.6f, 0.6f, 0.6f)}}});
  o["children"] = Json::array({part("box", "cube", "wood", vec(0, 0, 0), vec(0.6f, 0.6f, 0.6f)),
                               part("band_a", "cube", "wood_dark", vec(0, 0, 0), vec(0.62f, 0.1f, 0.62f)),
                               part("band_b", "cube", "wood_dark", vec(0, 0, 0), vec(0.1f, 0.62f, 0.62f))});
  return o;
}

Json fence(const std::string& name, float x, float z, float yaw, int posts) {
  Json kids = Json::array();
  for (int i = 0; i < posts; ++i)
    kids.push_back(part("post_" + std::to_string(i), "cube", "wood", vec(i * 0.7f, 0.3f, 0), vec(0.12f, 0.6f, 0.12f)));
  float len = (posts - 1) * 0.7f;
  kids.push_back(part("rail_a", "cube", "wood", vec(len / 2, 0.42f, 0), vec(len + 0.1f, 0.08f, 0.06f)));
  kids.push_back(part("rail_b", "cube", "wood", vec(len / 2, 0.2f, 0), vec(len + 0.1f, 0.08f, 0.06f)));
  return withKids(placed(name, x, z, yaw), kids);
}

// Faces the enemy at (x, z) towards the figure at (0, -3).
float yawTowardsMe(float x, float z) { return std::atan2(0 - x, -3 - z) * 180 / kPi; }

// An enemy placeholder: the controller replaces every "enemy_1…" child by a
// fresh "prefabs/balloongun/enemy_1" at its place.
Json enemyPlaceholder(const std::string& name, float x, float z) {
  return {{"name", name}, {"position", vec(x, 0, z)}, {"rotation", vec(0, yawTowardsMe(x, z), 0)},
          {"components", Json::array({{{"type", "Killer"}}})}};
}

Json mePoint(float z = -3) { return {{"name", "me_point"}, {"position", vec(0, 0, z)}}; }

// Marks the stage's still scenery static, so the renderer may merge it: every
// mesh whose object and ancestors hold nothing but meshes and colliders (no
// body, script or template that could move or replace them).
void markStill(Json& o) {
  if (o.contains("template")) return;
  if (o.contains("components")) {
    for (const Json& c : o["components"]) {
      const std::string t = c.value("type", "");
      if (t != "MeshRenderer" && t != "BoxCollider" && t != "SphereCollider" && t != "CapsuleCollider") return;
    }
    for (Json& c : o["components"])
      if (c.value("type", "") == "MeshRenderer") c["static"] = true;
  }
  if (o.contains("children"))
    for (Json& k : o["children"]) markStill(k);
}

Json stage(Json o) {
  markStill(o);
  return o;
}

struct Spot {
  float x, z;
};

struct StageDef {
  std::vector<Spot> enemies;
  int decor;  // which dressing
};

Json ordinaryStage(int n, const StageDef& d) {
  Theme th;
  Json kids = Json::array({island(th, 8, -4.5f, 4.5f), mePoint()});
  for (size_t i = 0; i < d.enemies.size(); ++i) {
    std::string name = i == 0 ? "enemy_1" : "enemy_1_" + std::to_string(i);
    kids.push_back(enemyPlaceholder(name, d.enemies[i].x, d.enemies[i].z));
  }
  // Dressing along the sides and the far edge, clear of the enemies' paths.
  switch (d.decor % 5) {
    case 0:
      kids.push_back(tree("tree_a", -3.3f, 3.6f, 1.0f));
      kids.push_back(tree("tree_b", 3.4f, 2.4f, 0.85f));
      kids.push_back(bush("bush_a", -3.4f, -1.0f, 1.0f));
      kids.push_back(flowers("flowers_a", 2.8f, -3.6f, "flower"));
      kids.push_back(crate("crate_a", 3.2f, 0, -1.6f, 20));
      break;
    case 1:
      kids.push_back(pine("pine_a", 3.3f, 3.8f, 1.0f, "grass_dark"));
      kids.push_back(pine("pine_b", -3.4f, 2.0f, 0.8f, "grass_dark"));
      kids.push_back(rock("rock_a", -3.1f, -2.2f, 1.2f));
      kids.push_back(fence("fence_a", -3.6f, -4.0f, 0, 4));
      kids.push_back(crate("crate_a", -3.2f, 0, 0.2f, -15));
      kids.push_back(crate("crate_b", -3.15f, 0.6f, 0.2f, 10));
      break;
    case 2:
      kids.push_back(tree("tree_a", 3.3f, 3.7f, 1.1f, "leaf_orange"));
      kids.push_back(bush("bush_a", -3.3f, 3.6f, 1.2f));
      kids.push_back(bush("bush_b", 3.4f, -1.8f, 0.9f));
      kids.push_back(flowers("flowers_a", -2.6f, -3.5f, "flower_pink"));
      kids.push_back(flowers("flowers_b", 1.8f, -3.9f, "flower"));
      kids.push_back(crate("crate_a", -3.2f, 0, -1.4f, 35));
      break;
    case 3:
      kids.push_back(rock("rock_a", 3.2f, 3.5f, 1.5f));
      kids.push_back(rock("rock_b", -3.3f, 1.2f, 1.0f));
      kids.push_back(tree("tree_a", -3.3f, 3.8f, 0.9f));
      kids.push_back(fence("fence_a", 1.4f, -4.1f, 0, 4));
      kids.push_back(crate("crate_a", 3.3f, 0, -0.8f, 5));
      break;
    default:
      kids.push_back(pine("pine_a", -3.3f, 3.7f, 1.1f, "grass_dark"));
      kids.push_back(tree("tree_a", 3.3f, 3.6f, 0.95f));
      kids.push_back(bush("bush_a", 3.4f, 0.6f, 1.0f));
      kids.push_back(rock("rock_a", -3.4f, -2.6f, 0.9f));
      kids.push_back(crate("crate_a", -3.2f, 0, 0.4f, 25));
      kids.push_back(crate("crate_b", 3.2f, 0, -2.2f, -20));
      break;
  }
  return stage({{"_", "Generated by tools/gen_balloongun_content.cpp; edit the tool, not this file."},
               {"name", "stage_" + std::to_string(n)},
               {"children", kids}});
}

struct BossTheme {
  const char* title;
  Theme ground;
};

Json bossStage(int n) {
  static const BossTheme themes[] = {
      {"desert", {"sand", "dirt", "dirt_dark"}},
      {"snow", {"snow", "ice", "rock"}},
      {"volcano", {"lava_rock", "dirt_dark", "lava_rock"}},
      {"candy", {"candy", "candy_pink", "eye_white"}},
      {"forest", {"forest", "dirt", "dirt_dark"}},
  };
  const BossTheme& t = themes[n % 5];
  Json kids = Json::array({island(t.ground, 8, -4.5f, 4.5f), mePoint()});
  // The boss stays as placed ("enemy_2" children are not replaced); a minion walks beside it.
  Json boss = {{"name", "enemy_2"}, {"template", "prefabs/balloongun/enemy_2"}, {"position", vec(0, 0, 3.0f)},
               {"rotation", vec(0, 180, 0)}};
  kids.push_back(boss);
  kids.push_back(enemyPlaceholder("enemy_1", n % 2 ? 2.2f : -2.2f, 1.4f));
  switch (n % 5) {
    case 0:  // desert: cacti and sandstone
      for (int i = 0; i < 3; ++i) {
        float x = i == 1 ? 3.3f : -3.3f, z = i == 0 ? 3.4f : (i == 1 ? 2.6f : -1.5f);
        kids.push_back(withKids(placed("cactus_" + std::to_string(i), x, z, i * 40.0f, 1.0f - 0.15f * i),
                                Json::array({part("stem", "capsule", "grass_dark", vec(0, 0.8f, 0), vec(0.35f, 0.8f, 0.35f)),
                                             part("arm", "capsule", "grass_dark", vec(0.3f, 0.9f, 0), vec(0.2f, 0.3f, 0.2f),
                                                  vec(0, 0, -50))})));
      }
      kids.push_back(rock("rock_a", 3.2f, -2.4f, 1.2f, "sand"));
      break;
    case 1:  // snow: white pines and ice crystals
      kids.push_back(pine("pine_a", -3.3f, 3.5f, 1.1f, "snow"));
      kids.push_back(pine("pine_b", 3.3f, 3.2f, 0.9f, "snow"));
      for (int i = 0; i < 3; ++i)
        kids.push_back(part("crystal_" + std::to_string(i), "cube", "ice", vec(i == 1 ? 3.2f : -3.3f, 0.45f, -1.0f - i * 0.8f),
                            vec(0.35f, 0.9f, 0.35f), vec(10.0f * i, 30.0f * i, 12)));
      break;
    case 2: {  // volcano: glowing cracks and embers
      for (int i = 0; i < 4; ++i)
        kids.push_back(part("crack_" + std::to_string(i), "cube", "lava",
                            vec(i % 2 ? 2.4f : -2.6f, 0.02f, -2.0f + i * 1.6f), vec(1.2f, 0.04f, 0.18f),
                            vec(0, 25.0f + 40.0f * i, 0), false));
      kids.push_back(rock("rock_a", -3.2f, 3.4f, 1.6f, "lava_rock"));
      kids.push_back(rock("rock_b", 3.3f, 3.0f, 1.2f, "lava_rock"));
      Json embers = {{"name", "embers"}, {"position", vec(0, 0.1f, 1.0f)}, {"rotation", vec(-90, 0, 0)}};
      embers["components"] = Json::array({{{"type", "ParticleSystem"}, {"material", "materials/spark"}, {"simulationSpace", 1},
                                           {"emissionRate", 6}, {"maxParticles", 30}, {"startLifetime", Json::array({1.5, 2.5})},
                                           {"startSpeed", Json::array({0.4, 0.9})}, {"startSize", Json::array({0.08, 0.16})},
                                           {"shape", 3}, {"shapeBoxSize", vec(7, 8, 0.1f)},
                                           {"startColor", Json::array({"#FFE066", "#FF9F1C"})},
                                           {"castShadows", false}}});
      kids.push_back(embers);
      break;
    }
    case 3:  // candy: lollipops and gumdrops
      for (int i = 0; i < 3; ++i) {
        float x = i == 1 ? 3.2f : -3.3f, z = i == 0 ? 3.3f : (i == 1 ? 2.8f : -1.6f);
        kids.push_back(withKids(placed("lollipop_" + std::to_string(i), x, z, 0),
                                Json::array({part("stick", "cylinder", "eye_white", vec(0, 0.6f, 0), vec(0.08f, 0.6f, 0.08f)),
                                             part("candy", "sphere", i == 1 ? "candy_pink" : "flower", vec(0, 1.35f, 0),
                                                  vec(0.75f, 0.75f, 0.3f))})));
      }
      kids.push_back(part("gumdrop", "sphere", "candy_pink", vec(3.2f, 0.2f, -2.4f), vec(0.6f, 0.45f, 0.6f)));
      break;
    default:  // forest: autumn trees and mushrooms
      kids.push_back(tree("tree_a", -3.3f, 3.5f, 1.2f, "leaf_orange"));
      kids.push_back(tree("tree_b", 3.3f, 3.2f, 1.0f, "grass_dark"));
      kids.push_back(tree("tree_c", -3.4f, -1.2f, 0.8f, "leaf_orange"));
      kids.push_back(withKids(placed("mushroom", 3.2f, -2.2f, 0),
                              Json::array({part("stem", "cylinder", "eye_white", vec(0, 0.2f, 0), vec(0.15f, 0.2f, 0.15f)),
                                           part("cap", "sphere", "enemy_red", vec(0, 0.42f, 0), vec(0.55f, 0.3f, 0.55f))})));
      break;
  }
  return stage({{"_", std::string("Generated by tools/gen_balloongun_content.cpp. Boss island: ") + t.title + "."},
                {"name", "stage_boss_" + std::to_string(n)},
                {"children", kids}});
}

// The bonus stage. Enemies carried off earlier float up under an invisible
// lid that stops balloons climbing and drift on to "global_collider", a gate
// over the front of the cage that holds them back. When the figure arrives
// the gate's tween slides it slowly along the cage and on past "end_point",
// and the catch drifts after it; arrows pop their balloons and the enemies
// drop into the cage's sensor, which spans the whole island below the path.
// The cage runs the length of the island and "end_point" lies just past its
// far end: an enemy counts as gone only once nothing can drop it in any more.
Json bonusStage() {
  Theme th;
  th.top = "grass";
  // The figure stands back a little, so the catch drifting over the cage stays in view.
  const float zFrom = -5.5f, zTo = 15.0f;  // ends where the boss island ends: the cage's sensor stays off it
  Json kids = Json::array({island(th, 12, zFrom, zTo), mePoint(-4.5f)});
  kids.push_back({{"name", "end_point"}, {"position", vec(0, 0, zTo + 0.5f)}});
  kids.push_back({{"name", "me_point_end"}, {"position", vec(0, 0, 5)}});

  // The cage: bars round a golden floor, open on top; the sensor covers the island and below.
  Json cageKids = Json::array();
  const float hx = 3.6f, hz = 6.6f, h = 2.4f;
  cageKids.push_back(part("floor", "cube", "bonus_pad", vec(0, 0.03f, 0), vec(2 * hx, 0.06f, 2 * hz), nullptr, false));
  int bar = 0;
  auto addBar = [&](float x, float z) {
    cageKids.push_back(part("bar_" + std::to_string(bar++), "cylinder", "metal", vec(x, h / 2, z), vec(0.1f, h / 2, 0.1f)));
  };
  for (int i = 0; i <= 9; ++i) {
    float x = -hx + 2 * hx * i / 9;
    addBar(x, -hz);
    addBar(x, hz);
  }
  for (int i = 1; i < 17; ++i) {
    float z = -hz + 2 * hz * i / 17;
    addBar(-hx, z);
    addBar(hx, z);
  }
  for (float z : {-hz, hz}) {
    cageKids.push_back(part(z < 0 ? "rim_front" : "rim_back", "cube", "gold", vec(0, h, z), vec(2 * hx + 0.2f, 0.16f, 0.16f)));
    cageKids.push_back(part(z < 0 ? "base_front" : "base_back", "cube", "gold", vec(0, 0.08f, z), vec(2 * hx + 0.2f, 0.16f, 0.16f)));
  }
  for (float x : {-hx, hx}) {
    cageKids.push_back(part(x < 0 ? "rim_left" : "rim_right", "cube", "gold", vec(x, h, 0), vec(0.16f, 0.16f, 2 * hz + 0.2f)));
    cageKids.push_back(part(x < 0 ? "base_left" : "base_right", "cube", "gold", vec(x, 0.08f, 0), vec(0.16f, 0.16f, 2 * hz + 0.2f)));
  }
  const float cageZ = 7.6f;  // the cage spans 1 … 14.2, up to the board
  Json cage = {{"name", "cage"}, {"layer", "sensor"}, {"position", vec(0, 0, cageZ)}};
  cage["components"] = Json::array({{{"type", "CageSensor"}},
                                    {{"type", "BoxCollider"}, {"isTrigger", true},
                                     {"center", vec(0, -5.25f, (zFrom + zTo) / 2 - cageZ)},
                                     {"size", vec(12, 13.5f, zTo - zFrom)}}});
  cage["children"] = cageKids;
  kids.push_back(cage);

  Json confetti = {{"name", "confetti"}, {"active", false}, {"position", vec(0, 4.5f, cageZ)}};
  confetti["components"] = Json::array({{{"type", "ParticleSystem"}, {"material", "materials/confetti"},
                                         {"looping", false}, {"duration", 3}, {"emissionRate", 20},
                                         {"bursts", Json::array({Json::array({0, 80})})}, {"maxParticles", 160},
                                         {"startLifetime", Json::array({2.0, 3.0})}, {"startSpeed", Json::array({3, 7})},
                                         {"startSize", Json::array({0.15, 0.3})}, {"startRotation", Json::array({0, 360})},
                                         {"angularVelocity", Json::array({-360, 360})}, {"gravityModifier", 0.35},
                                         {"drag", 1.2}, {"shape", 2}, {"shapeRadius", 1.5}, {"simulationSpace", 1},
                                         {"startColor", Json::array({"#FF4D4D", "#FFE066"})}, {"castShadows", false}}});
  kids.push_back(confetti);

  // The score board behind the cage: caught count and a fill bar.
  const float boardZ = 14.7f;
  Json board = {{"name", "ui"}, {"position", vec(0, 2.6f, boardZ)}, {"scale", 0.01f},
                {"rect", {{"sizeDelta", Json::array({360, 230})}}}};
  board["components"] = Json::array({{{"type", "Canvas"}, {"renderMode", 2}}});
  board["children"] = Json::array({
      {{"name", "panel"}, {"rect", {{"sizeDelta", Json::array({360, 230})}}},
       {"components", Json::array({{{"type", "Image"}, {"sprite", "sprites/panel"}, {"imageType", 1},
                                    {"border", Json::array({40, 40, 40, 40})}, {"color", "#FFFFFFEE"}}})}},
      {{"name", "icon"}, {"rect", {{"sizeDelta", Json::array({90, 90})}, {"anchoredPosition", Json::array({-90, 40})}}},
       {"components", Json::array({{{"type", "Image"}, {"sprite", "sprites/enemy"}, {"preserveAspect", true}}})}},
      {{"name", "title"}, {"rect", {{"sizeDelta", Json::array({200, 120})}, {"anchoredPosition", Json::array({40, 40})}}},
       {"components", Json::array({{{"type", "Text"}, {"text", "0"}, {"fontSize", 96}, {"color", "#FFFFFF"},
                                    {"outlineDistance", 6}, {"outlineColor", "#2F3A56"}}})}},
      {{"name", "progress_bg"}, {"rect", {{"sizeDelta", Json::array({300, 44})}, {"anchoredPosition", Json::array({0, -60})}}},
       {"components", Json::array({{{"type", "Image"}, {"sprite", "sprites/progress_bg"}, {"imageType", 1},
                                    {"border", Json::array({20, 20, 20, 20})}, {"color", "#2F3A56"}}})}},
      {{"name", "progress"}, {"rect", {{"sizeDelta", Json::array({290, 34})}, {"anchoredPosition", Json::array({0, -60})}}},
       {"components", Json::array({{{"type", "Image"}, {"sprite", "sprites/progress_fill"}, {"imageType", 2},
                                    {"fillMethod", 0}, {"fillAmount", 0}, {"color", "#FFD23F"}}})}},
  });
  kids.push_back(board);
  for (float x : {-1.4f, 1.4f})
    kids.push_back(part(x < 0 ? "board_post_l" : "board_post_r", "cylinder", "wood", vec(x, 0.8f, boardZ + 0.05f),
                        vec(0.14f, 0.8f, 0.14f)));

  // The invisible lid (see above): high over the stages, so that a lifted
  // enemy always rises its 4 units first, and lower past the gate, so the
  // catch floats in view over the cage. Its two volumes report to the
  // BalloonLid on their (still) body.
  // The gate waits over the middle of the cage, the lid drops 5 before it.
  const float lidHigh = 14.5f, lidLow = 8.0f, gateZ = 6.0f, lidSplit = 1.0f;
  auto lidVolume = [](const std::string& n, float bottom, float z0, float z1) {
    return Json{{"name", n}, {"layer", "Ignore Raycast"}, {"position", vec(0, bottom + 15, (z0 + z1) / 2)},
                {"components", Json::array({{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", vec(16, 30, z1 - z0)}}})}};
  };
  Json lid = {{"name", "lid"}, {"layer", "Ignore Raycast"}};
  lid["components"] = Json::array({{{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}},
                                   {{"type", "BalloonLid"}}});
  lid["children"] = Json::array({lidVolume("high", lidHigh, -50, lidSplit), lidVolume("low", lidLow, lidSplit, 40)});
  kids.push_back(lid);
  // The gate holds the catch back until the figure arrives; then its tween
  // slides it along the cage, slowly at first, to well past "end_point".
  Json gc = {{"name", "global_collider"}, {"position", vec(0, 0, 0)}};
  gc["components"] = Json::array({{{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}},
                                  {{"type", "Actions"}, {"actionType", "MoveTo"}, {"moveFromPosition", vec(0, 0, 0)},
                                   {"moveToPosition", vec(0, 0, 14)}, {"duration", 11.0f},
                                   {"_", "a slow start lets the catch linger over the cage, then it hurries on"},
                                   {"sinOffset", vec(0, 0, -3.0f)}}});
  gc["children"] = Json::array({
      {{"name", "gate"}, {"_", "stops the balloons and the enemies hanging below them"},
       {"position", vec(0, 9.0f, gateZ)},
       {"components", Json::array({{{"type", "BoxCollider"}, {"size", vec(16, 16, 0.6f)}}})}},
  });
  kids.push_back(gc);

  // Balloons tied round the cage, for the arrows.
  int b = 0;
  for (float x : {-4.6f, 4.6f})
    for (float z : {1.5f, 4.0f, 6.5f, 9.0f}) {
      float y = 3.2f + 0.5f * static_cast<float>((b * 7) % 3);
      kids.push_back({{"name", "bonus_balloon_" + std::to_string(b++)}, {"template", "prefabs/balloongun/bonus_balloon"},
                      {"position", vec(x, 0, z)}, {"overrides", {{"balloon", {{"position", vec(0, y, 0)}}}}}});
    }
  kids.push_back(tree("tree_a", -5.0f, 13.5f, 1.2f));
  kids.push_back(tree("tree_b", 5.1f, 12.8f, 1.0f, "leaf_orange"));
  kids.push_back(bush("bush_a", -5.2f, -3.2f, 1.0f));
  kids.push_back(bush("bush_b", 5.2f, -2.4f, 1.1f));
  kids.push_back(flowers("flowers_a", -2.5f, -3.8f, "flower"));
  kids.push_back(flowers("flowers_b", 2.2f, -3.6f, "flower_pink"));
  return stage({{"_", "Generated by tools/gen_balloongun_content.cpp; edit the tool, not this file."},
               {"name", "stage_bonus"},
               {"children", kids}});
}

void write(const std::string& dir, const std::string& name, const Json& j) {
  std::string path = dir + "/" + name + ".json";
  std::ofstream f(path);
  if (!f) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
  f << j.dump(1) << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s assets/prefabs/balloongun\n", argv[0]);
    return 2;
  }
  std::string out = argv[1];
  write(out, "enemy_1", enemyTemplate("enemy_1", 1.0f, Look{}));
  Look boss;
  boss.body = "boss_red";
  boss.crown = true;
  boss.massScale = 2.2f;
  write(out, "enemy_2", enemyTemplate("enemy_2", 1.45f, boss));

  // Ordinary stages: more enemies, spread wider, as the digit grows.
  const StageDef stages[10] = {
      {{{-1.2f, 2.6f}, {1.4f, 3.4f}}, 0},
      {{{0.0f, 3.0f}, {-2.0f, 1.6f}}, 1},
      {{{-1.8f, 2.8f}, {1.6f, 2.4f}, {0.0f, 3.9f}}, 2},
      {{{1.2f, 2.2f}, {-1.0f, 3.6f}}, 3},
      {{{-2.2f, 3.2f}, {0.2f, 2.0f}, {2.2f, 3.6f}}, 4},
      {{{-1.0f, 1.8f}, {1.0f, 1.8f}, {0.0f, 3.8f}}, 0},
      {{{-2.4f, 2.0f}, {2.4f, 2.0f}, {0.0f, 3.4f}}, 1},
      {{{-1.5f, 3.8f}, {1.5f, 3.8f}, {0.0f, 1.6f}}, 2},
      {{{-2.3f, 2.4f}, {-0.8f, 3.8f}, {0.8f, 1.9f}, {2.3f, 3.4f}}, 3},
      {{{-2.0f, 1.6f}, {2.0f, 1.6f}, {-1.0f, 3.7f}, {1.0f, 3.7f}}, 4},
  };
  std::string lv = out + "/levels_element";
  for (int i = 0; i < 10; ++i) write(lv, "stage_" + std::to_string(i), ordinaryStage(i, stages[i]));
  for (int i = 0; i < 5; ++i) write(lv, "stage_boss_" + std::to_string(i), bossStage(i));
  write(lv, "stage_bonus", bonusStage());
  return 0;
}
