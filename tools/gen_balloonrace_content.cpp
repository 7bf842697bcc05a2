// Writes the balloon race's repetitive content: the runner figure with its four skins
// (assets/prefabs/balloon_race/runner.json) and the five courses
// (assets/balloon_race/prefabs/level_0 … level_4.json), and the three extra
// stretches later loops add (section_0 … section_2.json).
// A course runs along +z in the y–z plane: road slabs (layer "road", top at y = 0) with pits
// between them (water on "obstacle" at the bottom), barriers on "obstacle", rows of parked cars
// on "vehicle" (their roofs are road), rows of balloons waiting in all four lanes, and the
// finish stage of parts "0" … "9" on "sensor". Later courses are longer, with wider pits.
// Usage: tools/gen_balloonrace_content.sh (builds this file and runs it).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace {

// The array index is also the figure's number in course() and picks the car paint in carsAt().
// Lanes are 1.6 apart, and roadSlab() has the dividing lines written in as 1.6, 0 and -1.6, the
// midpoints between neighbours, so both must change together.
constexpr float kLanes[4] = {2.4f, 0.8f, -0.8f, -2.4f};  // the player's lane first
constexpr float kRoadHalfWidth = 4.0f;
constexpr float kRoadDepth = 0.5f;
// The sand reaches from -0.5 down to -5.5, below the water's surface at -4.4, so no gap shows
// under a bank at the edge of a pit.
constexpr float kEmbankment = 5.0f;  // sand below the asphalt, down to the water
constexpr float kWaterY = -4.6f;
// stage() has a table of ten materials indexed by part, so this count must not grow without adding
// entries there.
constexpr int kStageParts = 10;
constexpr float kStagePart = 5.0f;

// The floats widen to double inside the JSON value, so a number such as 0.1f is written out with a
// long tail of digits. That is expected in the generated files.
Json vec(float x, float y, float z) { return Json::array({x, y, z}); }

// castShadows is written only to switch shadows off; otherwise the key is left out and the
// loader's default applies.
Json mesh(const std::string& m, const std::string& mat, bool shadows = true) {
  Json c = {{"type", "MeshRenderer"}, {"mesh", m}, {"material", mat}};
  if (!shadows) c["castShadows"] = false;
  return c;
}

// The position is the centre of the box, so a box standing on the road needs y at half its height.
// The order of components matters: the mesh is entry 0 and the collider entry 1, and roadSlab()
// and roof() set friction through index 1. Call them with the collider on if you need that entry.
Json box(const std::string& name, const std::string& layer, Json pos, Json size, const std::string& mat,
         bool collider = true) {
  Json o = {{"name", name}, {"layer", layer}, {"position", pos}, {"scale", size}};
  o["components"] = Json::array({mesh("cube", mat)});
  if (collider) o["components"].push_back({{"type", "BoxCollider"}});
  return o;
}

// ---------------------------------------------------------------- the runner

struct Skin {
  const char* body;
  const char* detail;
};
// The index is the skin's number and its child name under Geometry. Entries are bare material
// names; piece() puts the "materials/balloon_race/" folder in front.
const Skin kSkins[4] = {{"skin_yellow", "skin_navy"}, {"skin_red", "skin_white"}, {"skin_blue", "skin_white"},
                        {"skin_purple", "skin_yellow"}};

// The piece has a scale but no position of its own: offset and rotation go to BoneFollow, which
// places it relative to the named bone. The bone path must match the tree built in runner(), so
// renaming a bone there means changing the paths here too.
Json piece(const std::string& name, const std::string& bone, Json offset, Json scale, const std::string& m,
           const std::string& mat, Json rot = vec(0, 0, 0)) {
  return {{"name", name},
          {"scale", scale},
          {"components", Json::array({mesh(m, "materials/balloon_race/" + mat),
                                      {{"type", "BoneFollow"}, {"bone", bone}, {"offset", offset}, {"rotation", rot}}})}};
}

// Body colour b goes on torso, upper arms and most headwear, detail colour d on shorts and legs,
// while face, hands and shoes share the same materials in all four skins. The pieces sit flat in
// one list, because the bones and not the nesting move them.
Json skin(int i) {
  const std::string b = kSkins[i].body, d = kSkins[i].detail;
  const std::string ch = "character/hips/spine/";
  Json kids = Json::array({
      piece("torso", "character/hips/spine", vec(0, 0.27f, 0), vec(0.5f, 0.3f, 0.36f), "capsule", b),
      piece("shorts", "character/hips", vec(0, 0.02f, 0), vec(0.46f, 0.12f, 0.34f), "cylinder", d),
      piece("head", ch + "head", vec(0, 0.1f, 0), vec(0.5f, 0.5f, 0.5f), "sphere", "skin_face"),
      piece("eye_l", ch + "head", vec(-0.1f, 0.14f, 0.22f), vec(0.08f, 0.11f, 0.06f), "sphere", "skin_navy"),
      piece("eye_r", ch + "head", vec(0.1f, 0.14f, 0.22f), vec(0.08f, 0.11f, 0.06f), "sphere", "skin_navy"),
      piece("arm_l", ch + "arm_l", vec(0, -0.15f, 0), vec(0.15f, 0.17f, 0.15f), "capsule", b),
      piece("arm_r", ch + "arm_r", vec(0, -0.15f, 0), vec(0.15f, 0.17f, 0.15f), "capsule", b),
      piece("forearm_l", ch + "arm_l/forearm_l", vec(0, -0.14f, 0), vec(0.13f, 0.16f, 0.13f), "capsule", "skin_face"),
      piece("forearm_r", ch + "arm_r/forearm_r", vec(0, -0.14f, 0), vec(0.13f, 0.16f, 0.13f), "capsule", "skin_face"),
      piece("hand_l", ch + "arm_l/forearm_l/hand_l", vec(0, -0.02f, 0), vec(0.15f, 0.15f, 0.15f), "sphere", "skin_face"),
      piece("hand_r", ch + "arm_r/forearm_r/hand_r", vec(0, -0.02f, 0), vec(0.15f, 0.15f, 0.15f), "sphere", "skin_face"),
      piece("leg_l", "character/hips/leg_l", vec(0, -0.38f, 0), vec(0.19f, 0.4f, 0.19f), "capsule", d),
      piece("leg_r", "character/hips/leg_r", vec(0, -0.38f, 0), vec(0.19f, 0.4f, 0.19f), "capsule", d),
      piece("shoe_l", "character/hips/leg_l", vec(0, -0.84f, 0.06f), vec(0.2f, 0.12f, 0.3f), "cube", "skin_shoe"),
      piece("shoe_r", "character/hips/leg_r", vec(0, -0.84f, 0.06f), vec(0.2f, 0.12f, 0.3f), "cube", "skin_shoe"),
  });
  // Each skin has its own headwear, so the four read apart at a glance.
  switch (i) {
    case 0:
      kids.push_back(piece("band", ch + "head", vec(0, 0.2f, 0), vec(0.52f, 0.06f, 0.52f), "cylinder", d));
      break;
    case 1:
      kids.push_back(piece("cap", ch + "head", vec(0, 0.24f, 0), vec(0.52f, 0.1f, 0.52f), "cylinder", b));
      kids.push_back(piece("peak", ch + "head", vec(0, 0.2f, 0.26f), vec(0.36f, 0.04f, 0.26f), "cube", b));
      break;
    case 2:
      kids.push_back(piece("bun", ch + "head", vec(0, 0.3f, -0.12f), vec(0.24f, 0.24f, 0.24f), "sphere", b));
      break;
    // This is skin 3, the last one; the tuft is the one piece that passes a rotation, a tilt of 20
    // about x.
    default:
      kids.push_back(piece("tuft", ch + "head", vec(0, 0.3f, 0.05f), vec(0.1f, 0.2f, 0.3f), "cube", b,
                           vec(20, 0, 0)));
      break;
  }
  // Just skin 0 starts active, so a fresh figure shows one skin and not four on top of each other.
  return {{"name", std::to_string(i)}, {"active", i == 0}, {"children", kids}};
}

// A null collider or an empty child list leaves its key out altogether. The forearms and hands use
// this: they are plain joints for the skin and the arm IK, with no collider.
Json bone(const std::string& name, Json pos, Json collider, Json children = Json::array()) {
  Json o = {{"name", name}, {"layer", "person"}, {"position", pos}};
  if (!collider.is_null()) o["components"] = Json::array({collider});
  if (!children.empty()) o["children"] = children;
  return o;
}

// A bone with a body of the limp ragdoll (kinematic while the figure runs),
// tied to its parent bone's body at its own origin and free to turn.
Json limb(const std::string& name, Json pos, float mass, Json collider, const std::string& parentPath,
          Json children = Json::array()) {
  // bone() has already put the collider first in the component list; the body and the joint are
  // appended after it. Had the collider been null, push_back would still work, since it turns a
  // missing entry into an array.
  Json o = bone(name, pos, collider, children);
  o["components"].push_back({{"type", "Rigidbody"}, {"mass", mass}, {"isKinematic", true}, {"drag", 0.3f},
                             {"angularDrag", 2.0f}});
  // An empty parent path marks the root of the ragdoll. The hips pass one, so they get a body but
  // no joint, and the other limbs hang from them directly or through the spine.
  if (!parentPath.empty())
    o["components"].push_back({{"type", "ConfigurableJoint"}, {"connectedBody", parentPath}, {"xMotion", 0},
                               {"yMotion", 0}, {"zMotion", 0}, {"angularXMotion", 2}, {"angularYMotion", 2},
                               {"angularZMotion", 2}});
  return o;
}

Json runner() {
  Json hipc = {{"type", "BoxCollider"}, {"center", vec(0, 0.0f, 0)}, {"size", vec(0.44f, 0.22f, 0.3f)}};
  Json boxc = {{"type", "BoxCollider"}, {"center", vec(0, 0.3f, 0)}, {"size", vec(0.46f, 0.5f, 0.32f)}};
  Json headc = {{"type", "SphereCollider"}, {"center", vec(0, 0.1f, 0)}, {"radius", 0.24f}};
  // One capsule covers the whole arm: it runs from 0.01 above the shoulder to 0.55 below it, and
  // the hand bone sits at 0.3 + 0.28 = 0.58. That is why the forearm and hand need no collider.
  Json armc = {{"type", "CapsuleCollider"}, {"center", vec(0, -0.27f, 0)}, {"radius", 0.07f}, {"height", 0.56f}};
  Json legc = {{"type", "CapsuleCollider"}, {"center", vec(0, -0.45f, 0)}, {"radius", 0.09f}, {"height", 0.86f}};
  // These paths start at the runner's root and name the bodies the joints connect to, so they must
  // follow the bone names used below.
  const std::string hipsPath = "character/hips", spinePath = "character/hips/spine";
  // The shoulder sits 0.95 + 0.12 + 0.52 = 1.59 above the feet, and the arm is 0.58 long. The hand
  // targets further down have to stay within that reach: right_arm_target, at height 2.12, is
  // about 0.55 from the right shoulder. Check this distance when changing an arm length, a
  // shoulder or a target.
  auto arm = [&](const std::string& s, float x) {
    return limb("arm_" + s, vec(x, 0.52f, 0), 0.4f, armc, spinePath,
                Json::array({bone("forearm_" + s, vec(0, -0.3f, 0), Json(),
                                  Json::array({bone("hand_" + s, vec(0, -0.28f, 0), Json())}))}));
  };
  Json spine = limb("spine", vec(0, 0.12f, 0), 2.0f, boxc, hipsPath,
                    Json::array({limb("head", vec(0, 0.68f, 0), 0.8f, headc, spinePath), arm("l", -0.3f),
                                 arm("r", 0.3f)}));
  Json hips = limb("hips", vec(0, 0.95f, 0), 2.0f, hipc, "",
                   Json::array({spine, limb("leg_l", vec(-0.13f, -0.04f, 0), 1.0f, legc, hipsPath),
                                limb("leg_r", vec(0.13f, -0.04f, 0), 1.0f, legc, hipsPath)}));
  Json geometry = {{"name", "Geometry"}, {"children", Json::array()}};
  for (int i = 0; i < 4; ++i) geometry["children"].push_back(skin(i));

  const std::string sp = "character/hips/spine/";
  // The character is shifted down by 1 because its bones are measured from the feet while the root
  // is the body's centre. The IK starts with weight 0, so the hands follow the animation until
  // something raises it. The children are filled in below, once the targets are listed.
  Json character = {
      {"name", "character"},
      {"position", vec(0, -1, 0)},
      {"components",
       Json::array({{{"type", "RagdollAnimator"}, {"hips", "character/hips"}, {"spine", "character/hips/spine"}, {"head", sp + "head"},
                     {"armL", sp + "arm_l"}, {"armR", sp + "arm_r"}, {"legL", "character/hips/leg_l"}, {"legR", "character/hips/leg_r"},
                     {"strideTime", 0.5f}, {"legSwing", 30}, {"armSwing", 26}, {"crossFade", 0.15f}},
                    {{"type", "FullBodyIK"}, {"positionWeight", 0}, {"leftUpperArm", sp + "arm_l"},
                     {"leftForearm", sp + "arm_l/forearm_l"}, {"leftHand", sp + "arm_l/forearm_l/hand_l"},
                     {"rightUpperArm", sp + "arm_r"}, {"rightForearm", sp + "arm_r/forearm_r"},
                     {"rightHand", sp + "arm_r/forearm_r/hand_r"}, {"leftHandTarget", "character/left_arm_target"},
                     {"rightHandTarget", "character/right_arm_target"}}})},
      {"children", Json::array()}};
  // The hand goals: both hands up on the strings (right_arm_target), or the right
  // hand alone, raised at the shoulder while running (right_arm_target_1).
  character["children"] = Json::array({hips, {{"name", "right_arm_target"}, {"position", vec(0.16f, 2.12f, 0.08f)}},
                                       {{"name", "right_arm_target_1"}, {"position", vec(0.42f, 1.78f, 0.22f)}},
                                       {{"name", "left_arm_target"}, {"position", vec(-0.16f, 2.08f, 0.08f)}},
                                       geometry});

  // The name fits its lane (1.4 of the 1.6 between lanes): it shrinks, and the
  // runner cuts a name too long even then.
  Json text = [](const std::string& name, const std::string& t, int size, Json pos, Json sz) {
    // The width comes from the canvas scale: 215 units times 0.0065 is about 1.4 in the world.
    // Change the size here and the scale of "ui" together, or names will run into the next lane.
    return Json{{"name", name},
                {"rect", {{"anchoredPosition", pos}, {"sizeDelta", sz}}},
                {"components", Json::array({{{"type", "Text"}, {"text", t}, {"fontSize", size}, {"color", "#FFFFFF"},
                                             {"outlineDistance", 5}, {"outlineColor", "#2F3A56"}, {"bestFit", true},
                                             {"minFontSize", 30}}})}};
  }("title", "You", 64, Json::array({0, 40}), Json::array({215, 90}));
  // The Runner component finds the number by the path "ui/count/label", so the names "count" and
  // "label" must stay as they are. The icon and the label sit side by side, left and right of the
  // centre.
  Json count = {{"name", "count"},
                {"rect", {{"anchoredPosition", Json::array({0, -40})}, {"sizeDelta", Json::array({200, 80})}}},
                {"children",
                 Json::array({{{"name", "icon"},
                               {"rect", {{"anchoredPosition", Json::array({-45, 0})}, {"sizeDelta", Json::array({52, 64})}}},
                               {"components", Json::array({{{"type", "Image"}, {"sprite", "sprites/round"},
                                                            {"color", "#FF4D4D"}, {"raycastTarget", false}}})}},
                              {{"name", "label"},
                               {"rect", {{"anchoredPosition", Json::array({25, 0})}, {"sizeDelta", Json::array({90, 80})}}},
                               {"components", Json::array({{{"type", "Text"}, {"text", "0"}, {"fontSize", 60},
                                                            {"color", "#FFFFFF"}, {"outlineDistance", 5},
                                                            {"outlineColor", "#2F3A56"}}})}}})}};
  // The canvas is laid out in large units and scaled down by 0.0065. It hangs 1.45 above the root,
  // with the title 40 units (0.26) above that centre and the count the same distance below.
  Json ui = {{"name", "ui"},
             {"position", vec(0, 1.45f, 0)},
             {"scale", vec(0.0065f, 0.0065f, 0.0065f)},
             {"rect", {{"sizeDelta", Json::array({420, 200})}}},
             {"components", Json::array({{{"type", "Canvas"}, {"renderMode", 2}}})},
             {"children", Json::array({text, count})}};
  // Starts inactive and is named in the Runner's "crown" field. It follows the head bone from
  // outside the character tree, so it stays the same whichever skin is active.
  Json crown = {{"name", "crown"},
                {"active", false},
                {"components", Json::array({{{"type", "BoneFollow"}, {"bone", "character/hips/spine/head"},
                                             {"offset", vec(0, 0.4f, 0)}}})},
                {"children", Json::array({
                                 {{"name", "band"}, {"scale", vec(0.42f, 0.09f, 0.42f)},
                                  {"components", Json::array({mesh("cylinder", "materials/balloon_race/gold")})}},
                             })}};
  for (int k = 0; k < 5; ++k) {
    // Five spikes 72 degrees apart close the circle. Spike 0 is at the front (x 0, z 0.17); spike
    // 1 is at 72 degrees, giving x = 0.17 * 0.951 = 0.162 and z = 0.17 * 0.309 = 0.053. The
    // conversion to radians is needed by sin and cos.
    float a = static_cast<float>(k) * 72.0f;
    float rad = a * 3.14159265f / 180.0f;
    crown["children"].push_back({{"name", "spike_" + std::to_string(k)},
                                 {"position", vec(0.17f * std::sin(rad), 0.14f, 0.17f * std::cos(rad))},
                                 {"scale", vec(0.09f, 0.14f, 0.09f)},
                                 {"components", Json::array({mesh("sphere", "materials/balloon_race/gold")})}});
  }
  // Inactive, not looping and set to play on awake, so it is ready to fire when the object is
  // switched on. With an emission rate of 0 the particles come from the burst alone; its 70 equals
  // maxParticles, so a bigger burst needs both raised.
  Json confetti = {
      {"name", "confetti"},
      {"active", false},
      {"position", vec(0, 1.5f, 0)},
      {"rotation", vec(-90, 0, 0)},
      {"components",
       Json::array({{{"type", "ParticleSystem"}, {"material", "materials/confetti"}, {"castShadows", false},
                     {"receiveShadows", false}, {"duration", 1}, {"looping", false}, {"playOnAwake", true},
                     {"emissionRate", 0}, {"bursts", Json::array({Json::array({0, 70})})}, {"maxParticles", 70},
                     {"startLifetime", Json::array({1.6f, 2.4f})}, {"startSpeed", Json::array({6, 10})},
                     {"startSize", Json::array({0.15f, 0.25f})}, {"startRotation", Json::array({0, 360})},
                     {"angularVelocity", Json::array({-360, 360})}, {"gravityModifier", 0.5f}, {"drag", 1.0f},
                     {"startColor", Json::array({"#FF4D4D", "#FF9F1C", "#FFE066", "#2EC4B6", "#3A86FF", "#9B5DE5",
                                                 "#F15BB5"})},
                     {"shape", 1}, {"shapeAngle", 35}, {"shapeRadius", 0.5f}, {"simulationSpace", 1}}})}};
  // The capsule is 2 high around the root, which is why course() places the figures at y = 1. Its
  // width of 0.8 is half the lane spacing, so figures in neighbouring lanes run clear of each
  // other.
  return {{"_", "A balloon race figure (generated by tools/gen_balloonrace_content.sh). The root is the body's "
                "centre, 1 above the feet; it runs along +z. Skins \"0\" … \"3\" under character/Geometry follow "
                "the bones; the bones' colliders and the hips' body are the limp ragdoll of a crash."},
          {"name", "runner"},
          {"layer", "person"},
          {"components",
           Json::array({{{"type", "Rigidbody"}, {"mass", 1}, {"drag", 0}, {"angularDrag", 0.05f},
                         {"constraints", 112}, {"collisionDetectionMode", 1}},
                        {{"type", "CapsuleCollider"}, {"radius", 0.4f}, {"height", 2.0f}},
                        {{"type", "Runner"}, {"text", "ui/count/label"}, {"crown", "crown"}}})},
          {"children", Json::array({ui, character, crown, confetti})}};
}

// ---------------------------------------------------------------- courses

enum class Kind { Road, Pit, Barrier, Cars, Balloons, Stage };
// One step of a course, read in order by lay(). Barriers and cars carry length 0 because their
// lengths, 0.6 and 3.6, are fixed in lay().
struct Feature {
  Kind kind;
  float length;  // road / pit length; for balloons the number of rows
};

// The title goes only into the note at the top of the generated file; the order of the features is
// the course itself.
struct Course {
  const char* title;
  std::vector<Feature> features;
};

Feature road(float l) { return {Kind::Road, l}; }
Feature pit(float l) { return {Kind::Pit, l}; }
Feature barrier() { return {Kind::Barrier, 0}; }
Feature cars() { return {Kind::Cars, 0}; }
// The row count is kept as a float to share the length field; lay() casts it back, which is exact
// for such small whole numbers.
Feature balloons(int rows) { return {Kind::Balloons, static_cast<float>(rows)}; }

// Each hazard comes after a stretch of road with balloons on it; a course ends with
// balloons for the flight over the finish stage.
std::vector<Course> courses() {
  // The position in this list becomes the level number in the file name. Each list must begin and
  // end with road: the first 14 units run from z = -6 to 8 and carry the start line and the
  // figures, and the last stretch is the slab that meets the stage. A pit as the last entry would
  // leave that slab with no length. "First flight" adds up to 142.6 units, so its stage begins at
  // 136.6.
  return {
      {"First flight",
       {road(14), balloons(2), road(10), pit(7), road(14), balloons(2), road(10), barrier(), road(12), balloons(3),
        road(12), pit(9), road(12), balloons(3), road(12)}},
      {"Over the wall",
       {road(14), balloons(2), road(10), pit(8), road(12), balloons(2), road(10), barrier(), road(10), balloons(2),
        road(10), barrier(), road(12), balloons(3), road(12), pit(10), road(12), balloons(3), road(12)}},
      {"Traffic jam",
       {road(14), balloons(2), road(10), pit(9), road(12), balloons(3), road(12), cars(), road(12), balloons(2),
        road(10), barrier(), road(12), balloons(3), road(12), pit(11), road(12), balloons(3), road(12)}},
      {"Long jumps",
       {road(14), balloons(3), road(12), pit(11), road(12), balloons(2), road(10), barrier(), road(10),
        balloons(3), road(12), cars(), road(12), balloons(3), road(12), pit(12), road(12), balloons(2), road(10),
        barrier(), road(12), balloons(3), road(12)}},
      {"Grand prix",
       {road(14), balloons(3), road(12), pit(12), road(12), balloons(3), road(12), cars(), road(10), balloons(2),
        road(10), barrier(), road(10), balloons(3), road(12), pit(13), road(12), balloons(2), road(10), barrier(),
        road(12), balloons(3), road(12), cars(), road(12), balloons(3), road(12), pit(12), road(12), balloons(3),
        road(12)}},
  };
}

// Collects the objects of one course or section in a flat list, at positions measured from the
// level's origin. The methods only append, so the features may be added in whatever order suits
// lay().
struct Builder {
  Json kids = Json::array();
  // One counter serves all kinds of objects, so a number is not repeated within a builder, though
  // the numbers of one kind have gaps.
  int n = 0;
  std::string id(const char* what) { return std::string(what) + "_" + std::to_string(n++); }

  // The slab's centre lies half its depth down, which keeps the running surface at y = 0. Dashes
  // are 2 long, start 1.5 after z0 and repeat every 5; one that would reach z1 is dropped. A slab
  // from -6 to 24 therefore has its last dash from 20.5 to 22.5. z1 must lie beyond z0.
  void roadSlab(float z0, float z1) {
    float len = z1 - z0, mid = (z0 + z1) / 2;
    Json slab = box(id("road"), "road", vec(0, -kRoadDepth / 2, mid), vec(2 * kRoadHalfWidth, kRoadDepth, len),
                    "materials/asphalt");
    // Slippery, so a figure keeps its running speed exactly; the stage holds it.
    slab["components"][1]["friction"] = 0;
    // The sand starts where the asphalt ends, at -0.5, and is 0.6 wider on each side. It has the
    // same length as the slab, so the pits stay open down to the water.
    Json bank = box(id("bank"), "ground", vec(0, -kRoadDepth - kEmbankment / 2, mid),
                    vec(2 * kRoadHalfWidth + 1.2f, kEmbankment, len), "materials/sand");
    kids.push_back(slab);
    kids.push_back(bank);
    // Dashed white lines between the lanes, and kerbs along the edges.
    for (float x : {1.6f, 0.0f, -1.6f})
      for (float z = z0 + 1.5f; z + 2 < z1; z += 5)
        kids.push_back(box(id("line"), "road", vec(x, 0.005f, z + 1), vec(0.12f, 0.01f, 2), "materials/road_line", false));
    // A kerb 0.3 wide centred 0.15 inside the edge ends flush with it, from 3.7 to 4.0. Lines and
    // kerbs have no collider, so their thin raised tops do not disturb the runners.
    for (float x : {kRoadHalfWidth - 0.15f, -kRoadHalfWidth + 0.15f})
      kids.push_back(box(id("kerb"), "road", vec(x, 0.01f, mid), vec(0.3f, 0.02f, len), "materials/road_line", false));
  }
  // The water is 2 longer than the pit, running 1 under the bank at either end so that no seam
  // shows: a pit from 24 to 31 gets water from 23 to 32.
  void water(float z0, float z1) {
    kids.push_back(box(id("water"), "obstacle", vec(0, kWaterY, (z0 + z1) / 2), vec(2 * kRoadHalfWidth + 6, 0.4f, z1 - z0 + 2),
                       "materials/balloon_race/water"));
    // Seen by the competitors' look-ahead (it hits any layer but the figures'), felt by nobody.
    Json marker = {{"name", id("pit_edge")},
                   {"position", vec(0, 1.2f, z0 + 0.25f)},
                   {"components", Json::array({{{"type", "BoxCollider"}, {"isTrigger", true},
                                                {"size", vec(2 * kRoadHalfWidth, 2.4f, 0.5f)}}})}};
    // The marker starts right at the edge of the road and covers the first 0.5 of the pit, over
    // the full width and from the road's level up to 2.4. It has no mesh, so it is not drawn.
    kids.push_back(marker);
  }
  // Here z is the middle of the wall, not its near face: it stands from z - 0.3 to z + 0.3, across
  // all lanes, and its 2.2 height starts at the road.
  void barrierAt(float z) {
    Json b = box(id("barrier"), "obstacle", vec(0, 1.1f, z), vec(2 * kRoadHalfWidth, 2.2f, 0.6f),
                 "materials/balloon_race/barrier");
    kids.push_back(b);
    // Five stripes, from -3.5 to 3.5 in steps of 1.75; the limit of 3.6 leaves slack so the last
    // one is not lost. They sit at z - 0.31, just in front of the face the runners approach, so
    // the two surfaces do not flicker.
    for (float x = -3.5f; x <= 3.6f; x += 1.75f)
      kids.push_back(box(id("stripe"), "obstacle", vec(x, 1.1f, z - 0.31f), vec(0.7f, 2.2f, 0.02f),
                         "materials/balloon_race/stripe", false));
  }
  // The roof is a thin plate from 1.93 to 2.03, resting on the cabin, whose top is at 1.925. It is
  // a separate object because it needs the "road" layer and no friction, while the rest of the car
  // stays on "vehicle". Its position is relative to the car.
  static Json roof(const char* paint) {
    Json r = box("roof", "road", vec(0, 1.98f, -0.2f), vec(1.3f, 0.1f, 2.0f), std::string("materials/balloon_race/") + paint);
    r["components"][1]["friction"] = 0;
    return r;
  }
  // Unlike barrierAt(), z is the near end of the row: the car's centre is at z + 1.8 and the body
  // is 3.6 long, which matches the step lay() takes. Each body is 1.45 wide, leaving 0.15 between
  // cars, so the row fills all four lanes.
  void carsAt(float z) {
    const char* paints[] = {"car_teal", "car_orange", "car_blue", "car_pink"};
    for (int i = 0; i < 4; ++i) {
      float x = kLanes[i];
      Json car = {{"name", id("car")}, {"layer", "vehicle"}, {"position", vec(x, 0, z + 1.8f)}};
      car["children"] = Json::array({
          box("body", "vehicle", vec(0, 0.75f, 0), vec(1.45f, 1.1f, 3.6f), std::string("materials/balloon_race/") + paints[i]),
          box("cabin", "vehicle", vec(0, 1.6f, -0.2f), vec(1.3f, 0.65f, 2.0f), "materials/glass"),
          roof(paints[i]),
      });
      // The turn of 90 about z lays each cylinder on its side with its axis across the car. The
      // wheels are for show and have no collider.
      for (float wx : {-0.72f, 0.72f})
        for (float wz : {-1.1f, 1.1f})
          car["children"].push_back({{"name", id("wheel")},
                                     {"position", vec(wx, 0.3f, wz)},
                                     {"rotation", vec(0, 0, 90)},
                                     {"scale", vec(0.6f, 0.12f, 0.6f)},
                                     {"components", Json::array({mesh("cylinder", "materials/balloon_race/tyre")})}});
      kids.push_back(car);
    }
  }
  // Each balloon refers to a shared template instead of repeating its contents, so a change to the
  // balloon needs no new courses. At 3.5 they hang above the barriers (2.2) and the car roofs
  // (2.03).
  void balloonRow(float z) {
    for (float x : kLanes)
      kids.push_back({{"template", "prefabs/balloon_race/balloon_trigger"}, {"name", id("balloon")},
                      {"position", vec(x, 3.5f, z)}});
  }
  // z0 must be the end of the last road slab, so that the first part joins it without a gap. Part
  // names are the bare index, not made by id(), so that they can be told apart by number. Their
  // colliders keep the default friction, unlike the road's.
  void stage(float z0) {
    const char* mats[] = {"stage_0", "stage_1", "stage_2", "stage_3", "stage_4",
                          "stage_5", "stage_6", "stage_7", "stage_8", "stage_9"};
    for (int i = 0; i < kStageParts; ++i) {
      // The half step gives the centre of the part: part 0 is at z0 + 2.5 and part 9 at z0 + 47.5.
      float zc = z0 + (static_cast<float>(i) + 0.5f) * kStagePart;
      Json part = box(std::to_string(i), "sensor", vec(0, -kRoadDepth / 2, zc), vec(2 * kRoadHalfWidth, kRoadDepth, kStagePart),
                      std::string("materials/balloon_race/") + mats[i]);
      kids.push_back(part);
      kids.push_back(box(id("bank"), "ground", vec(0, -kRoadDepth - kEmbankment / 2, zc),
                         vec(2 * kRoadHalfWidth + 1.2f, kEmbankment, kStagePart), "materials/sand"));
      char label[16];
      // The label grows by 0.2 a part, from "x1.2" on part 0 to "x3.0" on part 9. The JSON value
      // copies the text, so the buffer can be reused in the next round.
      std::snprintf(label, sizeof label, "x%.1f", 1.0 + 0.2 * (i + 1));
      // The label is a canvas laid flat on the part, 0.02 above it so the two do not flicker.
      // Scaled by 0.012 it measures 7.2 by 3.6, which fits the part's 8 by 5.
      kids.push_back({{"name", id("bonus_label")},
                      {"position", vec(0, 0.02f, zc)},
                      {"rotation", vec(90, 0, 0)},
                      {"scale", vec(0.012f, 0.012f, 0.012f)},
                      {"rect", {{"sizeDelta", Json::array({600, 300})}}},
                      {"components", Json::array({{{"type", "Canvas"}, {"renderMode", 2}}})},
                      {"children", Json::array({{{"name", "text"},
                                                 {"rect", {{"sizeDelta", Json::array({600, 300})}}},
                                                 {"components", Json::array({{{"type", "Text"}, {"text", label},
                                                                              {"fontSize", 170}, {"color", "#FFFFFF"},
                                                                              {"outlineDistance", 8},
                                                                              {"outlineColor", "#2F3A56"}}})}}})}});
    }
    // The wall is 1 thick and centred 0.5 past the last part, so its face stands exactly at the
    // end of the stage.
    float zEnd = z0 + kStageParts * kStagePart;
    kids.push_back(box(id("end_wall"), "ground", vec(0, 1.5f, zEnd + 0.5f), vec(2 * kRoadHalfWidth, 3, 1),
                       "materials/balloon_race/barrier"));
    // The finish arch over the first part.
    for (float x : {kRoadHalfWidth + 0.3f, -kRoadHalfWidth - 0.3f})
      kids.push_back(box(id("arch_post"), "ground", vec(x, 2.2f, z0), vec(0.4f, 4.4f, 0.4f), "materials/balloon_race/stripe"));
    // The beam is 9 wide, ending level with the outer sides of the posts, and overlaps their tops
    // by 0.1. It has no collider, so a figure flying in at that height is not stopped by it.
    kids.push_back(box(id("arch_top"), "ground", vec(0, 4.6f, z0), vec(2 * kRoadHalfWidth + 1, 0.6f, 0.4f),
                       "materials/balloon_race/stage_9", false));
  }
};

// Lays the features from `z` on; returns where they end. `roadStart` is where
// the road slab being laid began (a pit ends it, the next begins after it).
float lay(Builder& b, const std::vector<Feature>& features, float z, float& roadStart) {
  // Only a pit closes a slab, so the road still open at the end is not laid here. The caller must
  // finish with roadSlab(roadStart, z), which is why roadStart is passed by reference.
  for (const Feature& f : features) {
    switch (f.kind) {
      case Kind::Road:
        // Road only moves z on; barriers, cars and balloons do so too, so one long slab runs
        // beneath them until the next pit.
        z += f.length;
        break;
      case Kind::Pit:
        // The slab has to be laid before roadStart moves to the far side of the pit, or the road
        // leading up to the pit would be lost.
        b.roadSlab(roadStart, z);
        b.water(z, z + f.length);
        z += f.length;
        roadStart = z;
        break;
      case Kind::Barrier:
        b.barrierAt(z);
        z += 0.6f;
        break;
      case Kind::Cars:
        b.carsAt(z);
        z += 3.6f;
        break;
      case Kind::Balloons:
        // Each row sits in the middle of a 3-unit slot. Two rows starting at z = 8 land at 9.5 and
        // 12.5, and the next feature begins at 14.
        for (int r = 0; r < static_cast<int>(f.length); ++r) b.balloonRow(z + 1.5f + 3.0f * static_cast<float>(r));
        z += 3.0f * f.length;
        break;
      case Kind::Stage:
        break;
    }
  }
  return z;
}

// The order matters: lay() gives the end of the road, the last slab closes it, and the stage
// starts at that same z. The grass is sized from it as well: it runs from -40 to z + 80, which is
// 30 past the end of the 50-unit stage.
Json course(const Course& c, int index) {
  Builder b;
  float z = -6;  // the road starts a little behind the line
  float roadStart = z;
  z = lay(b, c.features, z, roadStart);
  b.roadSlab(roadStart, z);
  b.stage(z);
  // The start line and the figures on it.
  b.kids.push_back(box("start_line", "road", vec(0, 0.01f, 0.8f), vec(2 * kRoadHalfWidth, 0.02f, 0.5f),
                       "materials/road_line", false));
  // Figure i stands in lane i at z = 0, with its centre at 1 so that its feet touch the road.
  // Figure 0 is the player.
  for (int i = 0; i < 4; ++i) {
    Json r = {{"template", "prefabs/balloon_race/runner"}, {"name", i == 0 ? "player" : "competitor_" + std::to_string(i)},
              {"position", vec(kLanes[i], 1.0f, 0)}};
    // Only the competitors override the template, turning on autoRun in the Runner component at
    // its root; the player keeps the template's value.
    if (i > 0) r["overrides"] = {{".", {{"components", {{"Runner", {{"autoRun", true}}}}}}}};
    b.kids.push_back(r);
  }
  // Grass far below, on both sides and under the pits.
  b.kids.push_back(box("grass", "ground", vec(0, kWaterY - 0.6f, z / 2 + 20), vec(160, 0.6f, z + 120),
                       "materials/grass", false));
  // The JSON type keeps keys in the order they are added, so the note stays at the top of the
  // file.
  return {{"_", std::string("Course ") + std::to_string(index) + ", \"" + c.title +
                    "\" (generated by tools/gen_balloonrace_content.sh)."},
          {"name", "level_" + std::to_string(index)},
          {"children", b.kids}};
}

// The extra stretches the race adds before the finish from the second loop of
// courses on: a pit, a barrier or parked cars, each with balloons before it
// and balloons after it for the flight over the stage. From z = 0 to the
// child "section_end".
const char* const kSectionTitles[] = {"a pit", "a barrier", "parked cars"};

Json section(int index) {
  Builder b;
  // A course uses well under 1000 numbers, so the two ranges do not meet when a section is added
  // to a course.
  b.n = 1000;  // names apart from the course's own
  // The order must match kSectionTitles, which supplies the words for the note.
  const Feature hazard = index == 0 ? pit(9) : index == 1 ? barrier() : cars();
  float roadStart = 0;
  // The length depends on the hazard: 66 with the pit, 57.6 with the barrier, 60.6 with the cars.
  // Only the pit splits the road; the other two get a single slab from 0.
  const float z = lay(b, {road(10), balloons(2), road(8), hazard, road(12), balloons(3), road(12)}, 0, roadStart);
  b.roadSlab(roadStart, z);
  // An empty object that records this length in the file, so a reader can place what follows
  // without adding up the features.
  b.kids.push_back({{"name", "section_end"}, {"position", vec(0, 0, z)}});
  return {{"_", std::string("An extra stretch with ") + kSectionTitles[index] +
                    " (generated by tools/gen_balloonrace_content.sh)."},
          {"name", "section_" + std::to_string(index)},
          {"children", b.kids}};
}

// Creates missing folders and replaces an existing file. A folder that cannot be made throws and
// ends the program.
void write(const std::string& path, const Json& j) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream f(path);
  f << j.dump(1) << "\n";
  // A stream that failed to open stays failed, so this one test covers both opening and writing.
  // Exiting here stops the run, leaving the files already written in place.
  if (!f) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s ASSETS_DIR\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1];
  // This path has to agree with the template name "prefabs/balloon_race/runner" that course()
  // gives its figures.
  write(root + "/prefabs/balloon_race/runner.json", runner());
  auto list = courses();
  // The number of level files follows the list in courses(), while the section count below is
  // fixed at 3 and must match kSectionTitles.
  for (size_t i = 0; i < list.size(); ++i)
    write(root + "/balloon_race/prefabs/level_" + std::to_string(i) + ".json", course(list[i], static_cast<int>(i)));
  for (int i = 0; i < 3; ++i)
    write(root + "/balloon_race/prefabs/section_" + std::to_string(i) + ".json", section(i));
  return 0;
}
