// Writes the garbage truck's content under assets/goshopping/: its materials, the worker,
// the impact effect, the truck, the bridge and the five streets nlevel_0 … nlevel_4.
// A street runs along +z from the truck's stop at the origin; houses of box-shaped parts
// stand on both sides, the road bends to the west at the far end past the unloading
// bridge. Later streets have more and bigger houses, so more pieces.
// Usage: tools/gen_goshopping_content.sh (builds this file and runs it).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace {

// Root that every rel path in write() is joined to. main() sets it before any generator runs. The
// references inside the written content start with goshopping/, so this directory has to be the
// one the loader knows by that name.
std::string g_out;
constexpr float kPi = 3.14159265f;

// Replaces the file if it exists and creates its folders first, since an ofstream does not make
// directories. ordered_json keeps keys in insertion order, so an unchanged tool writes the same
// text each run and a diff shows only real changes.
void write(const std::string& rel, const Json& j) {
  const std::filesystem::path path = g_out + "/" + rel;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream f(path);
  f << j.dump(1) << "\n";
}

// Rounds to three decimals, for example 2.41734 to 2.417, so that computed positions do not fill
// the files with arithmetic noise.
float r2(float v) { return std::round(v * 1000.0f) / 1000.0f; }
Json v3(float x, float y, float z) { return Json::array({r2(x), r2(y), r2(z)}); }

// castShadows is written only when shadows are off; an absent key leaves the choice to the
// loader's default.
Json mesh(const char* shape, const std::string& material, bool shadows = true) {
  Json c = {{"type", "MeshRenderer"}, {"mesh", shape}, {"material", material}};
  if (!shadows) c["castShadows"] = false;
  return c;
}

// A null scale or rot leaves its key out instead of writing a null. To give a rotation without a
// scale, pass nullptr for the scale, as garbage_parent and smoke do.
Json obj(const std::string& name, Json pos, Json scale = nullptr, Json rot = nullptr) {
  Json o = {{"name", name}, {"position", pos}};
  if (!rot.is_null()) o["rotation"] = rot;
  if (!scale.is_null()) o["scale"] = scale;
  return o;
}

// The mesh is the first entry in components. Callers rely on this: they switch shadows off through
// components[0] and push colliders or other components after it, so nothing may be inserted in
// front.
Json visual(const std::string& name, const char* shape, const std::string& mat, Json pos, Json scale, Json rot = nullptr) {
  Json o = obj(name, pos, scale, rot);
  // Json::array is needed for such lists: the library turns a braced list whose entries are all
  // pairs starting with a string into an object, and this call forces an array.
  o["components"] = Json::array({mesh(shape, mat)});
  return o;
}

// Writes one lit material per table row, then four with their own shader settings. They are
// referred to elsewhere as goshopping/materials/ plus the name, so renaming a row means changing
// those strings too. Paths that start with plain materials/ point to content this tool does not
// write.
void materials() {
  struct M {
    const char* name;
    const char* color;
    float gloss;
  } ms[] = {{"wall_pink", "#FFB4A2", 0.1f}, {"wall_mint", "#A0E7E5", 0.1f}, {"door", "#2F3A56", 0.2f},
            {"worker_yellow", "#FFC83D", 0.35f}, {"worker_navy", "#2F3A56", 0.3f}, {"skin", "#FFD9B8", 0.2f},
            {"truck_green", "#3BB273", 0.45f}, {"truck_white", "#F5F7FA", 0.4f}, {"tyre", "#2F3A56", 0.1f},
            {"bed", "#5B6275", 0.2f}, {"water", "#3A86FF", 0.8f}, {"bridge_stone", "#B9855A", 0.1f},
            {"bridge_rail", "#E76F51", 0.3f}, {"trunk", "#9C6B3E", 0.1f}, {"leaves", "#2EC4B6", 0.15f},
            {"pavement", "#E3DED6", 0.05f}, {"mall_sign", "#FF9F1C", 0.4f}, {"launcher", "#2F3A56", 0.5f}};
  for (const M& m : ms) {
    // The inner braces hold one pair that starts with a string, so floats becomes an object with a
    // single key, not an array.
    Json j = {{"shader", "standard"}, {"color", m.color}, {"floats", {{"_Glossiness", m.gloss}}}};
    write(std::string("materials/") + m.name + ".json", j);
  }
  write("materials/ground_area.json", {{"shader", "unlit"}, {"mode", "fade"}, {"color", "#FFFFFF40"}});
  write("materials/emoji.json",
        {{"shader", "unlit"}, {"mode", "fade"}, {"texture", "sprites/emoji_sad"}, {"floats", {{"_Cull", 0}}}});
  write("materials/dust.json", {{"shader", "particles"}, {"mode", "fade"}, {"texture", "sprites/smoke"}});
  write("materials/spark.json", {{"shader", "particles"}, {"mode", "fade"}, {"texture", "sprites/spark"}});
}

// ---- The worker ----------------------------------------------------------

Json limb(const std::string& name, Json pivot, float len, float thick, const std::string& mat, bool hand) {
  // The node sits at the joint and the mesh hangs below it, so turning the node swings the whole
  // limb from its upper end. Centre offset and y scale are both half of len, which suits a capsule
  // two units tall. A leg has its pivot at 0.72 and length 0.66, so it runs from 0.72 down to
  // 0.06.
  Json l = obj(name, pivot);
  Json kids = Json::array({visual("mesh", "capsule", mat, v3(0, -len * 0.5f, 0), v3(thick, len * 0.5f, thick))});
  if (hand) kids.push_back(visual("hand", "sphere", "goshopping/materials/worker_navy", v3(0, -len, 0), v3(0.2f, 0.2f, 0.2f)));
  l["children"] = kids;
  return l;
}

// Builds the body shared by the worker and the truck's sample figure, facing +z, where the eyes
// are. The animator is optional because its carryPoint, body/walkman_pos, lies outside the figure
// and exists only in the worker prefab. Its other paths repeat the node names given here,
// including the spelling charactor, and must change together with them.
Json figure(bool animated) {
  const std::string y = "goshopping/materials/worker_yellow", n = "goshopping/materials/worker_navy";
  Json kids = Json::array({
      visual("torso", "capsule", y, v3(0, 1.08f, 0), v3(0.66f, 0.42f, 0.5f)),
      visual("belt", "cylinder", n, v3(0, 0.8f, 0), v3(0.6f, 0.05f, 0.46f)),
      visual("stripe", "cube", "materials/road_line", v3(0, 1.12f, -0.24f), v3(0.5f, 0.08f, 0.04f)),
  });
  Json head = obj("head", v3(0, 1.55f, 0));
  head["children"] = Json::array({
      visual("face", "sphere", "goshopping/materials/skin", v3(0, 0.1f, 0), v3(0.5f, 0.5f, 0.5f)),
      visual("helmet", "sphere", y, v3(0, 0.2f, 0), v3(0.56f, 0.36f, 0.56f)),
      visual("brim", "cylinder", y, v3(0, 0.16f, 0.06f), v3(0.62f, 0.03f, 0.66f)),
      visual("eye_l", "sphere", n, v3(-0.1f, 0.1f, 0.24f), v3(0.07f, 0.09f, 0.05f)),
      visual("eye_r", "sphere", n, v3(0.1f, 0.1f, 0.24f), v3(0.07f, 0.09f, 0.05f)),
  });
  // push_back stores a copy, so a node has to be complete, children included, before it is added
  // to its parent.
  kids.push_back(head);
  kids.push_back(limb("leg_l", v3(-0.16f, 0.72f, 0), 0.66f, 0.24f, n, false));
  kids.push_back(limb("leg_r", v3(0.16f, 0.72f, 0), 0.66f, 0.24f, n, false));
  kids.push_back(limb("arm_l", v3(-0.4f, 1.32f, 0), 0.5f, 0.18f, y, true));
  kids.push_back(limb("arm_r", v3(0.4f, 1.32f, 0), 0.5f, 0.18f, y, true));
  Json f = obj("charactor", v3(0, 0, 0));
  if (animated)
    f["components"] = Json::array({{{"type", "WorkerAnimator"}, {"legL", "charactor/leg_l"}, {"legR", "charactor/leg_r"},
                                    {"armL", "charactor/arm_l"}, {"armR", "charactor/arm_r"}, {"head", "charactor/head"},
                                    {"carryPoint", "body/walkman_pos"}}});
  f["children"] = kids;
  return f;
}

void worker() {
  // The body is a sibling of the figure, so its scaling does not deform the figure, only what
  // hangs under body. Scaling from 1 to 1 leaves just the sinOffset as a repeating wobble.
  // walkman_pos ends up at 1.1 + 1.05 = 2.15, above the head.
  Json body = obj("body", v3(0, 1.1f, 0));
  body["components"] = Json::array({{{"type", "Actions"}, {"actionType", "ScaleTo"}, {"scaleFrom", v3(1, 1, 1)},
                                     {"scaleTo", v3(1, 1, 1)}, {"sinOffset", v3(0.04f, -0.08f, 0.04f)},
                                     {"repeat", -1}, {"duration", 0.2f}, {"_runAfterLoad", true}}});
  body["children"] = Json::array({obj("walkman_pos", v3(0, 1.05f, 0))});
  // Height 1.8 centred at 0.9 makes the capsule stand on y = 0 and reach 1.8. The tag and layer
  // sit on this child because it carries the collider.
  Json collider = obj("collider", v3(0, 0.9f, 0));
  collider["tag"] = "worker";
  collider["layer"] = "worker";
  collider["components"] = Json::array({{{"type", "CapsuleCollider"}, {"radius", 0.42f}, {"height", 1.8f}}});
  Json emoji = visual("emoji", "quad", "goshopping/materials/emoji", v3(0, 2.7f, 0), v3(1.1f, 1.1f, 1.1f));
  emoji["components"][0]["castShadows"] = false;
  emoji["components"].push_back({{"type", "FaceCamera"}});
  // Starts hidden; it has to be activated at run time to be seen.
  emoji["active"] = false;
  Json w = {{"_", "A worker in a yellow suit: flies with its figure centred on the body, stands up on its feet, "
                  "carries pieces over its head at body/walkman_pos and shows the sad emoji when stuck."},
            {"name", "worker"},
            {"layer", "worker"},
            {"components",
             Json::array({{{"type", "Rigidbody"}, {"mass", 1}, {"angularDrag", 0.8f}, {"collisionDetectionMode", 3}},
                          {{"type", "YellowWorker"}},
                          {{"type", "AnimatorUpdate"}, {"animator", "charactor"}}})},
            {"children", Json::array({collider, figure(true), body, emoji})}};
  write("prefabs/worker.json", w);

  // With looping off and emissionRate 0, all particles come from the single burst at time 0: ten
  // of dust and eight sparks. maxParticles equals the burst size in both systems, so raise the two
  // numbers together.
  Json fx = {{"_", "Dust and sparks where a worker lands."},
             {"name", "impact_effect"},
             {"components",
              Json::array({{{"type", "ParticleSystem"}, {"material", "goshopping/materials/dust"}, {"castShadows", false},
                            {"duration", 0.5f}, {"looping", false}, {"emissionRate", 0}, {"bursts", {{0, 10}}},
                            {"maxParticles", 10}, {"startLifetime", {0.35f, 0.6f}}, {"startSpeed", {2, 4}},
                            {"startSize", {0.5f, 0.9f}}, {"startColor", {"#FFFFFF", "#F2D492"}},
                            {"colorOverLifetime", {{{"t", 0}, {"color", "#FFFFFFD0"}}, {{"t", 1}, {"color", "#FFFFFF00"}}}},
                            {"drag", 3}, {"shape", 1}, {"shapeAngle", 60}, {"shapeRadius", 0.3f}, {"simulationSpace", 1}}})},
             {"children", Json::array({{{"name", "sparks"},
                                        {"components",
                                         Json::array({{{"type", "ParticleSystem"}, {"material", "goshopping/materials/spark"},
                                                       {"castShadows", false}, {"duration", 0.5f}, {"looping", false},
                                                       {"emissionRate", 0}, {"bursts", {{0, 8}}}, {"maxParticles", 8},
                                                       {"startLifetime", {0.2f, 0.4f}}, {"startSpeed", {4, 7}},
                                                       {"startSize", {0.2f, 0.35f}}, {"startColor", {"#FFE066", "#FF9F1C"}},
                                                       {"gravityModifier", 1}, {"shape", 1}, {"shapeAngle", 50},
                                                       {"simulationSpace", 1}}})}}})}};
  write("prefabs/impact_effect.json", fx);
}

// ---- The truck -------------------------------------------------------------

void truck() {
  const std::string g = "goshopping/materials/truck_green", wh = "goshopping/materials/truck_white",
                    t = "goshopping/materials/tyre", bed = "goshopping/materials/bed";
  // Makes a solid part of the truck: a visual with the bus tag, the vehicle layer and a box
  // collider. Windscreen, stripe, bed floor and wheels use plain visual() and so have no collider
  // of their own.
  auto busPart = [&](const std::string& name, Json pos, Json scale) {
    Json o = visual(name, "cube", g, pos, scale);
    o["tag"] = "bus";
    o["layer"] = "vehicle";
    o["components"].push_back({{"type", "BoxCollider"}});
    return o;
  };
  Json kids = Json::array();
  kids.push_back(busPart("chassis", v3(0, 1.0f, -0.2f), v3(3.2f, 0.8f, 8.6f)));
  kids.push_back(busPart("cab", v3(0, 2.3f, 2.9f), v3(3.2f, 1.9f, 2.2f)));
  // The cab's front face is at 2.9 + 1.1 = 4.0, so a pane centred at 4.01 stands slightly proud of
  // it. The stripe is 0.02 larger than the cab in x and z for the same reason: faces in one plane
  // would flicker.
  kids.push_back(visual("windscreen", "cube", "materials/glass", v3(0, 2.6f, 4.01f), v3(2.7f, 0.9f, 0.05f)));
  kids.push_back(visual("cab_stripe", "cube", wh, v3(0, 1.7f, 2.9f), v3(3.22f, 0.25f, 2.22f)));
  kids.push_back(busPart("bed_left", v3(-1.55f, 1.75f, -1.6f), v3(0.1f, 0.7f, 5.8f)));
  kids.push_back(busPart("bed_right", v3(1.55f, 1.75f, -1.6f), v3(0.1f, 0.7f, 5.8f)));
  kids.push_back(busPart("bed_back", v3(0, 1.75f, -4.45f), v3(3.2f, 0.7f, 0.1f)));
  kids.push_back(visual("bed_floor", "cube", bed, v3(0, 1.42f, -1.6f), v3(3.0f, 0.05f, 5.8f)));
  for (int i = 0; i < 3; ++i)
    for (int s = -1; s <= 1; s += 2) {
      // One front axle and two under the bed. The 90 degree turn about z lays the cylinder's axis
      // across the truck, and a centre height of 0.55 equals the wheel's radius, so the tyres just
      // touch the ground.
      const float z = i == 0 ? 2.7f : (i == 1 ? -1.6f : -3.3f);
      kids.push_back(visual("wheel_" + std::to_string(i) + (s < 0 ? "l" : "r"), "cylinder", t, v3(1.55f * s, 0.55f, z),
                            v3(1.1f, 0.25f, 1.1f), v3(0, 0, 90)));
    }
  // The quarter turn about y makes local x run towards the rear and local z run across the bed to
  // the right. The origin is therefore the front left corner: x = -1.0, and z = 1.05 just behind
  // the bed's front end at -1.6 + 2.9 = 1.3.
  Json garbage = obj("garbage_parent", v3(-1.0f, 1.6f, 1.05f), nullptr, v3(0, 90, 0));
  garbage["_"] = "Stacked pieces: 11 rows of 3 a layer, x backwards along the bed.";
  kids.push_back(garbage);
  Json launcher = obj("launcher", v3(0, 4.6f, 2.6f));
  launcher["components"] = Json::array({{{"type", "Projectile"}, {"minSpeed", 8}, {"maxSpeed", 20}, {"startSpeed", 13}, {"ballCount", 14},
                                         {"timeInterval", 0.11f}, {"color", "#FF9F1C"}}});
  launcher["children"] = Json::array({visual("base", "cylinder", "goshopping/materials/launcher", v3(0, -0.9f, 0),
                                             v3(0.9f, 0.35f, 0.9f)),
                                      visual("barrel", "cylinder", "goshopping/materials/launcher", v3(0, -0.55f, 0.3f),
                                             v3(0.55f, 0.6f, 0.55f), v3(45, 0, 0))});
  kids.push_back(launcher);
  // Sits just behind the chassis, whose rear face is at -0.2 - 4.3 = -4.5. Turning by -160 degrees
  // about x points the node's +z backwards and about 20 degrees upwards. playOnAwake is off, so
  // something else has to start it.
  Json smoke = obj("smoke", v3(1.3f, 0.6f, -4.6f), nullptr, v3(-160, 0, 0));
  smoke["components"] = Json::array({{{"type", "ParticleSystem"}, {"material", "materials/smoke"}, {"castShadows", false},
                                      {"playOnAwake", false}, {"emissionRate", 14}, {"maxParticles", 40},
                                      {"startLifetime", {0.6f, 1.0f}}, {"startSpeed", {1.5f, 2.5f}},
                                      {"startSize", {0.5f, 0.9f}}, {"startColor", {"#D8DEE9C0", "#AEB6C4A0"}},
                                      {"colorOverLifetime", {{{"t", 0}, {"color", "#FFFFFF"}}, {{"t", 1}, {"color", "#FFFFFF00"}}}},
                                      {"sizeOverLifetime", {{0, 0.6f}, {1, 1.8f}}},
                                      {"shape", 1}, {"shapeAngle", 15}, {"shapeRadius", 0.1f}, {"simulationSpace", 1}}});
  kids.push_back(smoke);
  // The canvas is laid out in its own units and shrunk by 0.012, so 300 by 120 becomes 3.6 by 1.44
  // world units. Both children stretch over the whole rect, and bg comes first so that the title
  // is drawn on top of it.
  Json ui = {{"name", "ui"}, {"position", v3(0, 5.0f, -1.2f)}, {"scale", 0.012f}, {"rect", {{"sizeDelta", {300, 120}}}},
             {"components", Json::array({{{"type", "Canvas"}, {"renderMode", 2}}, {{"type", "FaceCamera"}}})}};
  ui["children"] = Json::array(
      {{{"name", "bg"}, {"rect", {{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}}},
        {"components", Json::array({{{"type", "Image"}, {"sprite", "sprites/button"}, {"imageType", 1},
                                     {"border", {48, 66, 48, 48}}, {"borderScale", 0.6f}, {"color", "#2F3A56C0"},
                                     {"raycastTarget", false}}})}},
       {{"name", "title"}, {"rect", {{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}}},
        {"components", Json::array({{{"type", "Text"}, {"text", "$0"}, {"fontSize", 80}, {"color", "#FFE066"},
                                     {"outlineDistance", 5}, {"outlineColor", "#2F3A56"}}})}}});
  kids.push_back(ui);
  // Renamed because figure() names its root charactor. It is built without the animator and left
  // inactive, to serve as a model only.
  Json sample = figure(false);
  sample["name"] = "worker_sample";
  sample["active"] = false;
  sample["_"] = "Model of the waiting crew figures (no colliders).";
  kids.push_back(sample);
  // The SplinePathFollower names no spline here because the road belongs to a street; level()
  // fills it in through an override when it places the truck.
  Json truckJ = {{"_", "The garbage truck: a green kinematic body whose parts are tagged \"bus\"; the bed holds "
                       "garbage_parent, the launcher sits over the cab, the $ label floats above."},
                 {"name", "truck"},
                 {"layer", "vehicle"},
                 {"components", Json::array({{{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}},
                                             {{"type", "ShoppingBus"}, {"projectile", "launcher"}},
                                             {{"type", "SplinePathFollower"}, {"followSpeed", 14}},
                                             {{"type", "AudioSource"}, {"playOnAwake", false}, {"loop", true}, {"mute", true}}})},
                 {"children", kids}};
  write("prefabs/truck.json", truckJ);
}

// ---- Bridge ----------------------------------------------------------------

void bridge() {
  const std::string stone = "goshopping/materials/bridge_stone", rail = "goshopping/materials/bridge_rail";
  // The deck spans z from -0.5 to 16.5 and its top is at 0.5. level() places the bridge at z = 63,
  // so the deck covers 62.5 to 79.5 and crosses the river, which lies between 64.5 and 73.5. Move
  // the two together.
  Json deck = visual("deck", "cube", stone, v3(0, 0.25f, 8), v3(6, 0.5f, 17));
  deck["layer"] = "ground";
  deck["components"].push_back({{"type", "BoxCollider"}});
  Json kids = Json::array({deck});
  for (int s = -1; s <= 1; s += 2) {
    kids.push_back(visual(std::string("rail_") + (s < 0 ? "l" : "r"), "cube", rail, v3(2.85f * s, 1.0f, 8),
                          v3(0.3f, 0.25f, 17)));
    // Posts stand at z = 0.5, 3.7 and so on up to 16.5. They reach from 0.4 to 1.0, so they sink a
    // little into the deck below and into the rail above and leave no gap.
    for (int i = 0; i < 6; ++i)
      kids.push_back(visual("post_" + std::to_string(i) + (s < 0 ? "l" : "r"), "cube", rail,
                            v3(2.85f * s, 0.7f, 0.5f + i * 3.2f), v3(0.3f, 0.6f, 0.3f)));
  }
  Json creator = obj("stations", v3(-1.5f, 0.65f, 1.0f));
  creator["components"] = Json::array({{{"type", "BridgeCreator"}}});
  kids.push_back(creator);
  Json b = {{"_", "The unloading bridge over the river; pieces are set down at \"stations\" (BridgeCreator)."},
            {"name", "bridge"},
            {"components", Json::array({{{"type", "Bridge"}, {"creator", "stations"}}})},
            {"children", kids}};
  write("prefabs/bridge.json", b);
}

// ---- Houses ----------------------------------------------------------------

struct HouseSpec {
  float x, z;      // centre of the footprint
  int cx, cz, ry;  // cells across (x), along the street (z), storeys
  int wall;        // 0 cream, 1 pink, 2 mint
  int roof;        // 0 red, 1 teal, 2 flat (mall)
  bool mall;
};

// Any value other than 0 or 1 gives mint.
const char* wallMat(int w) {
  return w == 0 ? "materials/wall" : w == 1 ? "goshopping/materials/wall_pink" : "goshopping/materials/wall_mint";
}

// One breakable part of a house. Unlike visual() it is always a cube and carries a collider, a
// FracturePiece and its own rigid body, which is kinematic so that the house stands still until
// something releases the piece.
Json piece(const std::string& name, const std::string& mat, Json pos, Json scale, Json rot = nullptr) {
  Json o = obj(name, pos, scale, rot);
  o["layer"] = "debris";
  o["components"] = Json::array({mesh("cube", mat), {{"type", "BoxCollider"}},
                                 {{"type", "Rigidbody"}, {"mass", 2}, {"isKinematic", true}},
                                 {{"type", "FracturePiece"}}});
  return o;
}

// Running total for the street being built: level() clears it, house() adds to it, and level()
// reads it once all houses are done.
int g_pieces = 0;

// Builds a house around its own origin at ground level, then places it at (x, 0, z). Every cell
// gives one block, every road-side cell one panel, and the roof two slabs, so the count is ry * cz
// * (cx + 1) + 2. A 2 by 2 house of two storeys has 8 + 4 + 2 = 14 pieces, a 3 by 4 mall of two
// storeys 34.
Json house(const HouseSpec& h, int index) {
  const float cw = 2.0f, ch = 1.6f, cd = 2.0f;
  const float W = h.cx * cw, D = h.cz * cd, H = h.ry * ch;
  // Houses west of the road (x < 0) face east and the others face west. Panels, bush, mailbox and
  // sign are all placed with this sign, so a house moved across the road turns round by itself.
  const int face = h.x < 0 ? 1 : -1;  // the side that looks at the road
  Json parts = Json::array();
  int n = 0;
  auto add = [&](Json p) {
    parts.push_back(p);
    ++n;
  };
  // Cells are centred on the origin: with cx = 2, W is 4 and the block centres lie at -1 and 1.
  // Blocks are 0.02 short in x and z, which leaves a slit between neighbours, but have full height
  // so that each storey rests on the one below.
  for (int k = 0; k < h.ry; ++k)
    for (int i = 0; i < h.cx; ++i)
      for (int j = 0; j < h.cz; ++j)
        add(piece("block_" + std::to_string(k) + "_" + std::to_string(i) + "_" + std::to_string(j), wallMat(h.wall),
                  v3(-W / 2 + cw * (i + 0.5f), ch * (k + 0.5f), -D / 2 + cd * (j + 0.5f)), v3(cw - 0.02f, ch, cd - 0.02f)));
  // Windows and the door on the road side, hanging on the blocks behind them.
  const int door = h.cz / 2;
  // A panel is 0.1 thick, so with its centre 0.06 beyond W/2 its back is at W/2 + 0.01 and it does
  // not overlap the block behind it.
  const float fx = face * (W / 2 + 0.06f);
  for (int k = 0; k < h.ry; ++k)
    for (int j = 0; j < h.cz; ++j) {
      const float z = -D / 2 + cd * (j + 0.5f);
      if (k == 0 && j == door)
        add(piece("door", "goshopping/materials/door", v3(fx, 0.65f, z), v3(0.1f, 1.3f, 0.9f)));
      else if (h.mall)
        add(piece("glass_" + std::to_string(k) + "_" + std::to_string(j), "materials/glass", v3(fx, ch * (k + 0.5f), z),
                  v3(0.1f, ch * 0.8f, cd * 0.85f)));
      else
        add(piece("window_" + std::to_string(k) + "_" + std::to_string(j), "materials/glass",
                  v3(fx, ch * (k + 0.55f), z), v3(0.1f, 0.8f, 0.9f)));
    }
  // The roof shape depends on roof alone, and the glass front, sign and Mall component on mall
  // alone. The two are set together in the tables, but nothing here ties them.
  if (h.roof == 2) {
    // A flat roof in two slabs, with the mall's sign on the road side.
    for (int s = 0; s < 2; ++s)
      add(piece("roof_" + std::to_string(s), "materials/roof_teal", v3(0, H + 0.15f, -D / 4 + s * D / 2),
                v3(W + 0.3f, 0.3f, D / 2 - 0.02f)));
  } else {
    // A gable in two slabs whose eaves rest on the wall tops.
    const float a = 32.0f * kPi / 180.0f, thick = 0.25f;
    // Length of a slab along the slope, so that its horizontal run is W/2 + 0.05. For W = 4 this
    // is 2.05 / cos 32°, about 2.417.
    const float half = (W / 2 + 0.05f) / std::cos(a);
    // Half the height of the tilted slab: the share of its length plus the share of its thickness.
    // Lifting the centre by this much puts the slab's lowest corner level with the wall top at H.
    // For W = 4 it is about 0.640 + 0.106 = 0.747.
    const float hy = half / 2 * std::sin(a) + thick / 2 * std::cos(a);
    const char* mat = h.roof == 0 ? "materials/roof_red" : "materials/roof_teal";
    for (int s = -1; s <= 1; s += 2)
      add(piece(std::string("roof_") + (s < 0 ? "w" : "e"), mat, v3(s * (W / 2 + 0.05f) / 2, H + hy, 0),
                v3(half, thick, D + 0.1f), v3(0, 0, s * 32.0f)));
  }
  g_pieces += n;
  // Only the breakable pieces go under main, next to the FractureGroup. The exterior and the sign
  // are siblings, so they are neither part of the group nor in the piece count.
  Json main = {{"name", "main"}, {"components", Json::array({{{"type", "FractureGroup"}, {"collapseShare", 0.2f}}})},
               {"children", parts}};
  Json kids = Json::array({main});
  // The mailbox and the garden bush are decoration: no colliders (HouseExterior).
  Json ext = {{"name", "exterior"}, {"components", Json::array({{{"type", "HouseExterior"}}})}};
  ext["children"] = Json::array(
      {visual("bush", "sphere", "goshopping/materials/leaves", v3(face * (W / 2 + 1.0f), 0.5f, D / 2 - 0.6f), v3(1.3f, 1.0f, 1.3f)),
       visual("mailbox", "cube", "goshopping/materials/bridge_rail", v3(face * (W / 2 + 1.4f), 0.6f, -D / 2 + 0.5f),
              v3(0.35f, 1.2f, 0.35f))});
  for (auto& c : ext["children"]) c["components"].push_back({{"type", "BoxCollider"}});
  kids.push_back(ext);
  if (h.mall)
    kids.push_back(visual("sign", "cube", "goshopping/materials/mall_sign", v3(face * (W / 2 + 0.25f), H + 0.9f, 0),
                          v3(0.2f, 0.9f, D * 0.6f)));
  Json comps = Json::array({{{"type", "House"}, {"life", 50}}});
  if (h.mall) comps.push_back({{"type", "Mall"}});
  return {{"name", (h.mall ? "mall_" : "house_") + std::to_string(index)},
          {"position", v3(h.x, 0, h.z)},
          {"components", comps},
          {"children", kids}};
}

// s scales trunk and crown alike from the foot of the tree, so the trunk stays on the ground at
// any size. Trees have no colliders.
Json tree(float x, float z, float s) {
  Json t = obj("tree", v3(x, 0, z), v3(s, s, s));
  t["children"] = Json::array({visual("trunk", "cylinder", "goshopping/materials/trunk", v3(0, 0.8f, 0), v3(0.35f, 0.8f, 0.35f)),
                               visual("crown", "sphere", "goshopping/materials/leaves", v3(0, 2.2f, 0), v3(1.8f, 1.8f, 1.8f))});
  return t;
}

// ---- Streets ---------------------------------------------------------------

struct Street {
  const char* title;
  std::vector<HouseSpec> houses;
};

// One row per house, in HouseSpec order. Two-cell houses stand at x = ±8 and three-cell ones at
// ±9, which puts every front wall at ±6: 8 - 2 and 9 - 3. Nothing checks for overlap, so leave
// room along z when adding a row: a house covers z ± cz, and the tightest neighbours here are 1
// apart. The position in the list becomes the level number.
std::vector<Street> streets() {
  return {
      {"Quiet lane", {{-8, 14, 2, 2, 2, 0, 0, false}, {8, 20, 2, 3, 2, 1, 1, false}, {-8, 26, 2, 2, 2, 2, 1, false}}},
      {"Corner shops",
       {{-8, 13, 2, 2, 2, 1, 0, false}, {8, 15, 2, 3, 2, 0, 1, false}, {-8, 22, 2, 3, 2, 2, 0, false},
        {8, 26, 2, 2, 3, 1, 0, false}}},
      {"Market street",
       {{-8, 12, 2, 2, 2, 0, 1, false}, {8, 14, 2, 2, 2, 2, 0, false}, {-9, 22, 3, 4, 2, 2, 2, true},
        {8, 22, 2, 3, 2, 1, 1, false}}},
      {"High street",
       {{-8, 12, 2, 2, 2, 1, 0, false}, {8, 13, 2, 3, 2, 0, 1, false}, {-9, 21, 3, 4, 2, 0, 2, true},
        {8, 21, 2, 2, 3, 2, 0, false}, {-8, 29, 2, 3, 2, 2, 1, false}}},
      {"Town centre",
       {{-8, 11, 2, 2, 3, 2, 0, false}, {8, 12, 2, 3, 2, 1, 1, false}, {-9, 19, 3, 4, 2, 1, 2, true},
        {9, 20, 3, 3, 2, 0, 2, true}, {-8, 27, 2, 3, 2, 0, 1, false}, {8, 28, 2, 2, 2, 2, 0, false},
        {-8, 33, 2, 2, 2, 1, 1, false}}},
  };
}

void level(int index, const Street& s) {
  // Must come before the house() calls, or the total would include the previous street's pieces.
  g_pieces = 0;
  // The z value from which the far end is laid out. The road's bend, the river and the bridge are
  // all offset from it, so changing it moves them together.
  const float bend = 50.0f;
  Json road = {{"name", "road"},
               {"components", Json::array({{{"type", "SplinePath"},
                                            {"points", Json::array({v3(0, 0, -46), v3(0, 0, -20), v3(0, 0, 0), v3(0, 0, 20),
                                                                    v3(0, 0, 40), v3(-3, 0, bend + 4), v3(-14, 0, bend + 9),
                                                                    v3(-30, 0, bend + 10), v3(-60, 0, bend + 10),
                                                                    v3(-100, 0, bend + 10)})}}})}};
  // Builds one stretch of road along the shared spline, between two fractions of it. The lines
  // path is spelled from the level's root and must match the names road, the part and lines.
  auto roadPart = [&](const char* name, double from, double to) {
    Json r = {{"name", name},
              {"components", Json::array({mesh("cube", "materials/asphalt"),
                                          {{"type", "SplineRoad"}, {"spline", "road"}, {"width", 7}, {"clipFrom", from},
                                           {"clipTo", to}, {"lines", std::string("road/") + name + "/lines"}}})}};
    r["components"][0]["castShadows"] = false;
    Json lines = {{"name", "lines"}, {"components", Json::array({mesh("cube", "materials/road_line", false)})}};
    r["children"] = Json::array({lines});
    return r;
  };
  // Both parts use 0.82 as their common border; if the two values differed there would be a gap or
  // an overlap in the road.
  road["children"] = Json::array({roadPart("road_0", 0, 0.82), roadPart("road_1", 0.82, 1)});

  Json kids = Json::array();
  // A slab one unit thick centred at -0.5, so its top is exactly y = 0. It reaches from x = -120
  // to 80 and z = -80 to 120, enough to lie under the whole spline, which ends at x = -100. River,
  // pavements and the marked area rise a few hundredths above it so that they are not hidden.
  Json ground = visual("ground", "cube", "materials/grass", v3(-20, -0.5f, 20), v3(200, 1, 200));
  ground["layer"] = "ground";
  ground["components"][0]["castShadows"] = false;
  ground["components"].push_back({{"type", "BoxCollider"}});
  kids.push_back(ground);
  Json area = visual("available_ground", "cube", "goshopping/materials/ground_area", v3(0, 0.03f, 22), v3(30, 0.02f, 34));
  area["_"] = "The ground workers may use; a design aid, hidden when the level is built.";
  kids.push_back(area);
  kids.push_back(road);
  for (int side = -1; side <= 1; side += 2) {
    // With centre 4.3 and width 1.6 the inner edge is at 3.5, half of the road's width of 7, so
    // pavement and asphalt meet. A change of road width needs a new offset here.
    Json walk = visual(side < 0 ? "pavement_w" : "pavement_e", "cube", "goshopping/materials/pavement",
                       v3(side * 4.3f, 0.03f, 3), v3(1.6f, 0.06f, 86));
    walk["components"][0]["castShadows"] = false;
    kids.push_back(walk);
  }
  Json river = visual("river", "cube", "goshopping/materials/water", v3(-20, 0.02f, bend + 19), v3(200, 0.04f, 9));
  river["components"][0]["castShadows"] = false;
  kids.push_back(river);
  kids.push_back({{"name", "truck_position"}, {"position", v3(0, 0, 0)}});
  // Placed by reference to the prefab that truck() writes. The nested braces make objects all the
  // way down, and the override gives the truck's root component the spline of this level's road.
  kids.push_back({{"template", "goshopping/prefabs/truck"},
                  {"position", v3(0, 0, 0)},
                  {"overrides", {{".", {{"components", {{"SplinePathFollower", {{"spline", "road"}}}}}}}}}});
  kids.push_back({{"name", "body_parent"}, {"position", v3(5.6f, 0, 3.5f)}, {"scale", 0.45f}});
  kids.push_back({{"template", "goshopping/prefabs/bridge"}, {"position", v3(-16, 0, bend + 13)}});
  Json houses = {{"name", "houses"}, {"children", Json::array()}};
  int i = 0;
  // Houses and malls share one running index, so their names stay unique within a street, as in
  // house_1 followed by mall_2.
  for (const HouseSpec& h : s.houses) houses["children"].push_back(house(h, i++));
  kids.push_back(houses);
  Json trees = {{"name", "trees"}, {"children", Json::array()}};
  // Each row is x, z and scale. The table does not depend on the street, so a wider house layout
  // has to keep clear of these spots.
  const float tz[][3] = {{-15, 8, 1.1f}, {15, 10, 1.0f}, {-16, 24, 1.2f}, {16, 27, 0.9f}, {-13, 38, 1.0f},
                         {13, 40, 1.3f}, {-20, 16, 1.0f}, {20, 18, 1.1f}, {10, 46, 1.0f}, {-4, -12, 0.9f}, {5, -20, 1.1f}};
  for (auto& t : tz) trees["children"].push_back(tree(t[0], t[1], t[2]));
  kids.push_back(trees);
  // Put together after the houses because the text contains g_pieces, which is complete only now.
  Json lvl = {{"_comment", std::string("Street ") + std::to_string(index + 1) + " \"" + s.title + "\", " +
                               std::to_string(g_pieces) +
                               " pieces. Generated by tools/gen_goshopping_content.sh: change the tool and run it again."},
              {"name", "nlevel_" + std::to_string(index)},
              {"children", kids}};
  write("prefabs/nlevel_" + std::to_string(index) + ".json", lvl);
  std::printf("nlevel_%d: %d pieces\n", index, g_pieces);
}

}  // namespace

// Without an output directory it prints the usage and returns 2 before writing anything. The order
// of the generators is free, since the files refer to each other only by path, but g_out has to be
// set first.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  g_out = argv[1];
  materials();
  worker();
  truck();
  bridge();
  auto all = streets();
  for (size_t i = 0; i < all.size(); ++i) level(static_cast<int>(i), all[i]);
  return 0;
}
