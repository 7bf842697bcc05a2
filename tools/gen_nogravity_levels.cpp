// Writes the eight no-gravity race courses, assets/nogravityrace/prefabs/level_0 … level_7.json.
// Each course is a walled shaft in the x–y plane (z = 0) that the astronaut climbs from the
// bottom: fixed fires on brackets off the walls, burning crates drifting free, panels and
// drifting cargo crates in the way. Later courses are taller, with more and tougher fires.
// Usage: tools/gen_nogravity_levels.sh (builds this file and runs it).
#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace {

const char* kPrefabs = "nogravityrace/prefabs/";
constexpr float kWallThickness = 0.6f;
constexpr float kWallDepth = 1.6f;
// The astronaut is about 2.6 long from boots to nozzle and turns about its middle.
constexpr float kMinGap = 3.6f;

struct Fire {
  float x, y, life;
};
// vx, vy and spin end up in the SpaceDrift override, with spin as the z part of angularVelocity.
struct Floating {
  float x, y, life, vx, vy, spin;
};
struct Crate {
  float x, y, vx, vy, spin, size;
};
struct Panel {
  float x, y, length, angle;  // angle in degrees about z
};
// width and height measure the open space inside the walls. x runs from -width/2 to width/2 and y
// from 0 at the floor to height.
struct Level {
  const char* title;
  float width, height;
  float startX, startY, startAngle;
  std::vector<Fire> fires;
  std::vector<Floating> floating;
  std::vector<Crate> crates;
  std::vector<Panel> panels;
};

// Harder level by level: taller shafts, more fires with more life, more in the way.
std::vector<Level> levels() {
  // The rows are filled by position, so a new or moved struct field shifts the meaning of the
  // numbers here. Fixed fires sit 1.8 in from a side wall in each course (6 - 4.2, 7 - 5.2, 8 -
  // 6.2), which sets the bracket length; changing a width means moving its fires too.
  return {
      {"First sparks", 12, 16, 0, 2.5f, 0,
       {{-4.2f, 8.5f, 30}, {4.2f, 11.5f, 30}},
       {{0.5f, 13.5f, 30, 0.25f, 0, 0.4f}},
       {},
       {}},
      {"Cargo bay", 12, 20, 0, 2.5f, 0,
       {{-4.2f, 7.5f, 40}, {4.2f, 11, 40}, {-4.2f, 17, 40}},
       {{1.5f, 15.5f, 35, -0.3f, 0.1f, 0.5f}},
       {{2.5f, 6, 0.4f, 0.2f, 0.3f, 1.1f}},
       {{-0.5f, 13.2f, 3.2f, 12}}},
      {"Drifting crates", 12, 22, 0, 2.5f, 0,
       {{4.2f, 7, 45}, {-4.2f, 11.5f, 45}, {4.2f, 19, 50}},
       {{-1, 15, 40, 0.35f, -0.2f, 0.6f}},
       {{-2.5f, 6.5f, 0.5f, 0.3f, 0.4f, 1.1f}, {2.5f, 13.5f, -0.4f, 0.3f, -0.3f, 1.2f}},
       {{1.5f, 10, 3, -15}}},
      {"Zig-zag", 14, 24, 0, 2.5f, 0,
       {{-5.2f, 6.5f, 50}, {5.2f, 12.5f, 50}, {-5.2f, 20.5f, 55}},
       {{2, 9, 45, -0.3f, 0.2f, 0.5f}, {-1.5f, 17, 45, 0.3f, -0.2f, -0.6f}},
       {{3, 15.5f, -0.4f, 0.3f, 0.3f, 1.2f}, {-3, 4.5f, 0.4f, -0.2f, -0.4f, 1.0f}},
       {{-2.5f, 10.5f, 4.5f, 10}, {2.5f, 18.5f, 4.5f, -10}}},
      {"Hot corridor", 14, 26, 0, 2.5f, 0,
       {{5.2f, 6.5f, 55}, {-5.2f, 10, 55}, {5.2f, 16, 60}, {-5.2f, 22.5f, 60}},
       {{-1.5f, 13, 50, 0.35f, 0.15f, 0.5f}},
       {{2.5f, 9, -0.5f, 0.3f, 0.4f, 1.2f}, {-3, 18, 0.5f, -0.3f, -0.3f, 1.2f}, {2, 21, 0.3f, 0.4f, 0.3f, 1.0f}},
       {{2.8f, 12.5f, 4, 8}, {-2.8f, 19.5f, 4, -8}}},
      {"Burning cargo", 14, 28, 0, 2.5f, 0,
       {{-5.2f, 7, 60}, {5.2f, 13.5f, 60}, {-5.2f, 24, 65}},
       {{2, 9.5f, 50, -0.35f, 0.2f, 0.6f}, {-2, 17, 55, 0.35f, -0.25f, -0.5f}, {1.5f, 21.5f, 55, -0.3f, 0.2f, 0.5f}},
       {{-3, 5, 0.5f, 0.3f, 0.3f, 1.2f}, {3, 19, -0.5f, 0.3f, -0.4f, 1.2f}, {-2.5f, 25, 0.4f, -0.3f, 0.3f, 1.0f}},
       {{-2.5f, 11.5f, 4.5f, 12}, {3, 16, 3.5f, -12}, {-3, 20, 3.5f, 10}}},
      {"Reactor ring", 16, 30, 0, 2.5f, 0,
       {{-6.2f, 7, 65}, {6.2f, 10.5f, 65}, {-6.2f, 16, 70}, {6.2f, 22.5f, 70}},
       {{2.5f, 13.5f, 60, -0.35f, 0.2f, 0.5f}, {-2.5f, 20, 60, 0.4f, -0.2f, -0.6f}, {0, 26.5f, 65, 0.3f, 0.1f, 0.5f}},
       {{3.5f, 5, -0.5f, 0.3f, 0.4f, 1.2f}, {-3.5f, 12, 0.5f, 0.3f, -0.3f, 1.3f},
        {3.5f, 18.5f, -0.4f, -0.3f, 0.3f, 1.2f}, {-3, 24.5f, 0.4f, 0.3f, -0.4f, 1.1f}},
       {{-3, 9, 5, 8}, {3, 15, 5, -8}, {-3, 23, 5, 10}}},
      {"Inferno", 16, 32, 0, 2.5f, 0,
       {{6.2f, 6.5f, 70}, {-6.2f, 10, 70}, {6.2f, 15.5f, 75}, {-6.2f, 21, 75}, {6.2f, 28, 80}},
       {{-2.5f, 8.5f, 60, 0.4f, 0.2f, 0.6f}, {2.5f, 18.5f, 65, -0.4f, -0.2f, -0.5f}, {-1.5f, 25, 70, 0.35f, 0.2f, 0.6f}},
       {{3, 4.5f, -0.5f, 0.35f, 0.4f, 1.2f}, {-3.5f, 13, 0.5f, -0.3f, -0.3f, 1.3f},
        {3.5f, 20.5f, -0.5f, 0.3f, 0.3f, 1.2f}, {-3, 27, 0.4f, -0.3f, -0.4f, 1.2f}},
       {{3, 12, 5, -10}, {-3, 17, 5, 10}, {3, 24, 4.5f, -8}, {-3.5f, 29.5f, 4, 6}}},
  };
}

Json vec(float x, float y, float z) {
  // Rounding is done in double so that dump() prints short numbers: 0.35f widened directly would
  // come out as 0.3499999940395355 instead of 0.35.
  auto r = [](float v) { return std::round(static_cast<double>(v) * 1000.0) / 1000.0; };
  return Json::array({r(x), r(y), r(z)});
}

// One object a line, groups indented: easy to read and to compare.
void write(std::ostream& out, const Json& j, int indent) {
  const std::string pad(static_cast<size_t>(indent), ' ');
  // A node without children ends the recursion and takes a single line.
  if (!j.contains("children")) {
    out << pad << j.dump();
    return;
  }
  out << pad << "{";
  bool first = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    // The children are held back and written after the other keys, wherever they stand in the
    // object.
    if (it.key() == "children") continue;
    out << (first ? "" : ", ") << Json(it.key()).dump() << ": " << it.value().dump();
    first = false;
  }
  // The comma is needed only if some key was written before; an object holding nothing but
  // children must not start with one.
  out << (first ? "" : ",") << "\n" << pad << " \"children\": [\n";
  const Json& ch = j["children"];
  for (size_t i = 0; i < ch.size(); ++i) {
    write(out, ch[i], indent + 2);
    // JSON allows no comma after the last element, so that one gets only the line break.
    out << (i + 1 < ch.size() ? ",\n" : "\n");
  }
  out << pad << " ]}";
}

// Also used for panels. length runs along the box's own x axis before it is turned, and angle is
// in degrees about z; an angle of 0 leaves the rotation key out.
Json wall(const std::string& name, float x, float y, float length, float angle, const char* kind) {
  Json j;
  j["template"] = std::string(kPrefabs) + kind;
  j["name"] = name;
  j["position"] = vec(x, y, 0);
  if (angle != 0) j["rotation"] = vec(0, 0, angle);
  j["scale"] = vec(length, kWallThickness, kWallDepth);
  return j;
}

// n counts from 0 as in the file name, while the _comment text counts from 1. Keys come out in the
// order they are set here, because ordered_json keeps insertion order.
Json level(int n, const Level& lv) {
  Json root;
  root["_comment"] = "Level " + std::to_string(n + 1) + " \"" + lv.title +
                     "\". Generated by tools/gen_nogravity_levels.sh: change the tool and run it again.";
  root["name"] = "level_" + std::to_string(n);
  Json children = Json::array();

  Json astro;
  astro["template"] = std::string(kPrefabs) + "astronaut";
  astro["position"] = vec(lv.startX, lv.startY, 0);
  if (lv.startAngle != 0) astro["rotation"] = vec(0, 0, lv.startAngle);
  children.push_back(astro);

  // The shaft: horizontal boxes, the side ones turned upright so their stripe runs along them.
  const float hw = lv.width / 2, t = kWallThickness;
  Json walls;
  walls["name"] = "walls";
  // Wall centres lie half a thickness outside the shaft, so the inner faces fall exactly on its
  // bounds: at width 12 the left wall is centred at x = -6.3 and its face is at -6. Floor and
  // ceiling are two thicknesses longer to close the corners.
  walls["children"] = Json::array({
      wall("wall_bottom", 0, -t / 2, lv.width + 2 * t, 0, "wall"),
      wall("wall_top", 0, lv.height + t / 2, lv.width + 2 * t, 0, "wall"),
      wall("wall_left", -hw - t / 2, lv.height / 2, lv.height, 90, "wall"),
      wall("wall_right", hw + t / 2, lv.height / 2, lv.height, 90, "wall"),
  });
  // push_back copies the node, so a group has to be complete before it is added; later changes to
  // the local would not reach the output.
  children.push_back(walls);

  // The station's deck under the shaft, so the view below the floor is not empty.
  Json deck;
  deck["name"] = "deck";
  deck["children"] = Json::array();
  auto block = [](const std::string& name, const Json& pos, const Json& scale, const char* material) {
    Json b;
    b["name"] = name;
    b["position"] = pos;
    b["scale"] = scale;
    b["components"] = Json::array({{{"type", "MeshRenderer"}, {"mesh", "cube"},
                                    {"material", std::string("nogravityrace/materials/") + material},
                                    {"castShadows", false}}});
    return b;
  };
  // For a unit cube this spans y from -8.6 to -0.6, so its top meets the underside of the floor
  // wall. It reaches 20 past the shaft on each side, and its face towards negative z lies at -0.8,
  // just behind the lights centred at -0.81.
  deck["children"].push_back(block("hull", vec(0, -4.6f, 0.4f), vec(lv.width + 40, 8, 2.4f), "hull"));
  // Lights stand 2 apart from 12 left of the shaft to 12 right of it: width 12 gives i = 0..18 and
  // x from -18 to 18.
  for (int i = 0; i * 2.0f <= lv.width + 24; ++i) {
    float x = -lv.width / 2 - 12 + i * 2.0f;
    deck["children"].push_back(
        block("light_" + std::to_string(i), vec(x, -1.6f, -0.81f), vec(0.7f, 0.35f, 0.05f), "hull_light"));
  }
  children.push_back(deck);

  Json panels;
  panels["name"] = "panels";
  panels["children"] = Json::array();
  for (size_t i = 0; i < lv.panels.size(); ++i) {
    // A copy, because the loop below may lengthen and move the panel while the level stays const.
    Panel p = lv.panels[i];
    // A gap to a side wall narrower than the astronaut can turn in would trap
    // it: such a panel reaches the wall instead.
    const float rad = p.angle * 3.14159265f / 180.0f;
    const float halfX = p.length / 2 * std::cos(rad);
    for (float sideSign : {-1.0f, 1.0f}) {
      const float end = p.x + sideSign * halfX;
      const float gap = hw - sideSign * end;
      // A gap of zero or less means the panel already reaches the wall and is left as it is.
      if (gap > 0 && gap < kMinGap) {
        const float grow = gap / std::cos(rad);
        p.length += grow;
        // The length grows along the slope while the centre moves by half the gap, so the far end
        // stays put. In "Drifting crates" the panel at (1.5, 10), 3 long at -15 degrees, has a
        // right gap of 3.051; it becomes 6.159 long, centred at (3.026, 9.591).
        p.x += sideSign * gap / 2;
        p.y += sideSign * std::tan(rad) * gap / 2;
      }
    }
    panels["children"].push_back(wall("panel_" + std::to_string(i), p.x, p.y, p.length, p.angle, "panel"));
  }
  // Each fixed fire hangs on a short bracket from the nearer side wall.
  for (size_t i = 0; i < lv.fires.size(); ++i) {
    const Fire& f = lv.fires[i];
    // The sign of x picks the wall, with x = 0 going right. A fire at -4.2 in a shaft 12 wide gets
    // a bracket 1.8 long centred at x = -5.1.
    float side = f.x < 0 ? -hw : hw;
    float len = std::fabs(side - f.x);
    Json b;
    b["template"] = std::string(kPrefabs) + "bracket";
    b["name"] = "bracket_" + std::to_string(i);
    b["position"] = vec((side + f.x) / 2, f.y, 0.3f);
    b["scale"] = vec(len, 0.25f, 0.25f);
    panels["children"].push_back(b);
  }
  children.push_back(panels);

  Json fires;
  fires["name"] = "fires";
  fires["children"] = Json::array();
  // Shared by both loops below, so fixed and floating fires get distinct names: "First sparks" has
  // fire_0 and fire_1 fixed and fire_2 floating.
  int k = 0;
  for (const Fire& f : lv.fires) {
    Json j;
    j["template"] = std::string(kPrefabs) + "fire";
    j["name"] = "fire_" + std::to_string(k++);
    j["position"] = vec(f.x, f.y, 0);
    // nlohmann turns a braced list of pairs that start with a string into an object, so each
    // doubled brace is one nesting level. Dropping a pair of braces can turn an object into an
    // array.
    j["overrides"] = {{".", {{"components", {{"FireElement", {{"life", f.life}}}}}}}};
    fires["children"].push_back(j);
  }
  for (const Floating& f : lv.floating) {
    Json j;
    j["template"] = std::string(kPrefabs) + "fire_floating";
    j["name"] = "fire_" + std::to_string(k++);
    j["position"] = vec(f.x, f.y, 0);
    // The starting angle is derived from the position, which varies the poses yet gives the same
    // file on each run: x = 0.5 starts at 8.5 degrees.
    j["rotation"] = vec(0, 0, f.x * 17.0f);
    j["overrides"] = {{".",
                       {{"components",
                         {{"FireElement", {{"life", f.life}}},
                          {"SpaceDrift", {{"velocity", vec(f.vx, f.vy, 0)}, {"angularVelocity", vec(0, 0, f.spin)}}}}}}}};
    fires["children"].push_back(j);
  }
  children.push_back(fires);

  Json crates;
  crates["name"] = "crates";
  crates["children"] = Json::array();
  for (size_t i = 0; i < lv.crates.size(); ++i) {
    const Crate& c = lv.crates[i];
    Json j;
    j["template"] = std::string(kPrefabs) + "crate";
    j["name"] = "crate_" + std::to_string(i);
    j["position"] = vec(c.x, c.y, 0);
    // Same idea as for the floating fires, here from the height: y = 6 starts at 78 degrees.
    j["rotation"] = vec(0, 0, c.y * 13.0f);
    j["scale"] = vec(c.size, c.size, c.size);
    j["overrides"] = {
        {".", {{"components", {{"SpaceDrift", {{"velocity", vec(c.vx, c.vy, 0)}, {"angularVelocity", vec(0, 0, c.spin)}}}}}}}};
    crates["children"].push_back(j);
  }
  children.push_back(crates);

  root["children"] = children;
  return root;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  auto all = levels();
  for (size_t i = 0; i < all.size(); ++i) {
    std::string path = dir + "/level_" + std::to_string(i) + ".json";
    std::ofstream out(path);
    // Stops at the first file that cannot be opened; courses written before it stay on disk.
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    write(out, level(static_cast<int>(i), all[i]), 0);
    out << "\n";
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
