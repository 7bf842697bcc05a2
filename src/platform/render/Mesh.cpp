/*
 * Builds indexed triangle meshes from shape generators, JSON or OBJ text and keeps their derived
 * data in step. loadResource() tries a built-in name first, then a .json and then an .obj file.
 * The builders fill the vertex arrays, settle normals and winding, and end with markChanged(),
 * which refreshes the bounds and raises the version. builtin() caches one shared mesh for each
 * name and gives the round shapes coarser versions, from which lodWithin() picks as long as the
 * mesh has not changed since.
 */
#include "platform/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <tuple>

#include "platform/base/Log.h"
#include "platform/scene/ContentJson.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// u and v are half edges from the centre c. Corners run round the quad, which is split along the
// 0-2 diagonal; their winding need not match n, as finish() turns the triangles to it.
void addQuad(Mesh& m, glm::vec3 c, glm::vec3 n, glm::vec3 u, glm::vec3 v) {
  auto base = static_cast<uint32_t>(m.positions.size());
  const glm::vec3 p[4] = {c - u - v, c + u - v, c + u + v, c - u + v};
  const glm::vec2 t[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    m.positions.push_back(p[i]);
    m.normals.push_back(n);
    m.uvs.push_back(t[i]);
  }
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

// Rows of vertices around the y axis; consecutive rows are joined by quads.
void joinRows(Mesh& m, uint32_t firstRow, int rows, int segments) {
  // One more vertex than segments: the first and last share a place but carry u 0 and 1, so the
  // texture closes at the seam.
  const uint32_t stride = static_cast<uint32_t>(segments + 1);
  for (int r = 0; r + 1 < rows; ++r)
    for (int s = 0; s < segments; ++s) {
      // a and b are neighbours in one row, c and d those in the next. With 24 segments the stride
      // is 25, so row 1, segment 2 gives 27, 28, 52 and 53.
      uint32_t a = firstRow + static_cast<uint32_t>(r) * stride + static_cast<uint32_t>(s);
      uint32_t b = a + 1, c = a + stride, d = c + 1;
      for (uint32_t i : {a, c, b, b, c, d}) m.indices.push_back(i);
    }
}

// Last step of the shape builders. Winding is settled from the normals, so there must be one
// normal for each position.
std::shared_ptr<Mesh> finish(std::shared_ptr<Mesh> m) {
  // Drop triangles of zero area (sphere poles) so nothing degenerate is drawn.
  std::vector<uint32_t> kept;
  kept.reserve(m->indices.size());
  for (size_t i = 0; i + 2 < m->indices.size(); i += 3) {
    const glm::vec3& a = m->positions[m->indices[i]];
    const glm::vec3& b = m->positions[m->indices[i + 1]];
    const glm::vec3& c = m->positions[m->indices[i + 2]];
    if (glm::length(glm::cross(b - a, c - a)) < 1e-9f) continue;
    kept.insert(kept.end(), {m->indices[i], m->indices[i + 1], m->indices[i + 2]});
  }
  m->indices = std::move(kept);
  m->orientTriangles();
  m->markChanged();
  return m;
}

// Reads an optional number array, flat or nested, into one flat list. A missing key succeeds with
// an empty list, and the caller decides whether it was needed.
bool readFlat(const nlohmann::json& j, const char* key, int width, std::vector<float>& out, std::string& err) {
  out.clear();
  if (!j.contains(key)) return true;
  const auto& a = j[key];
  if (!a.is_array()) {
    err = std::string("\"") + key + "\" must be a list of numbers";
    return false;
  }
  for (const auto& v : a) {
    if (v.is_array()) {  // [[x, y, z], ...] is accepted too
      if (static_cast<int>(v.size()) != width) {
        err = std::string("\"") + key + "\" items must have " + std::to_string(width) + " numbers";
        return false;
      }
      for (const auto& x : v) {
        if (!x.is_number()) {
          err = std::string("\"") + key + "\" holds something that is not a number";
          return false;
        }
        out.push_back(x.get<float>());
      }
    } else if (v.is_number()) {
      out.push_back(v.get<float>());
    } else {
      err = std::string("\"") + key + "\" holds something that is not a number";
      return false;
    }
  }
  // Flat lists are checked only in total: 7 numbers for width 3 leave 1 over and fail.
  if (out.size() % static_cast<size_t>(width) != 0) {
    err = std::string("\"") + key + "\" length is not a multiple of " + std::to_string(width);
    return false;
  }
  return true;
}

}  // namespace

// Coarser versions are not copied, so lodWithin() on a copy returns the copy itself.
Mesh::Mesh(const Mesh& o)
    : Asset(o), positions(o.positions), normals(o.normals), uvs(o.uvs), indices(o.indices), bounds(o.bounds) {}

Mesh::~Mesh() {
  // Cached built-in meshes live until exit and can outlast the GL context, so the hook is tested
  // before the call.
  if (gpu.context && GpuSlot::release) GpuSlot::release(gpu, false);
}

void Mesh::markChanged() {
  recalculateBounds();
  ++m_version;
}

void Mesh::recalculateBounds() {
  if (positions.empty()) {
    bounds = Bounds();
    return;
  }
  glm::vec3 mn = positions[0], mx = positions[0];
  for (const auto& p : positions) {
    mn = glm::min(mn, p);
    mx = glm::max(mx, p);
  }
  bounds = Bounds::fromMinMax(mn, mx);
}

// Cross products are summed before normalizing, so larger triangles weigh more at a shared vertex.
// A vertex with no usable triangle gets an upward normal. Indices must be in range.
void Mesh::recalculateNormals() {
  normals.assign(positions.size(), glm::vec3(0.0f));
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    glm::vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (auto& n : normals) {
    float l = glm::length(n);
    n = l > 1e-12f ? n / l : glm::vec3(0, 1, 0);
  }
}

// Makes each triangle's winding agree with the sum of its vertex normals by swapping two corners.
// Without one normal per vertex there is nothing to compare, and the mesh is left alone.
void Mesh::orientTriangles() {
  if (normals.size() != positions.size()) return;
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    glm::vec3 f = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    glm::vec3 n = normals[a] + normals[b] + normals[c];
    if (glm::dot(f, n) < 0.0f) std::swap(indices[i + 1], indices[i + 2]);
  }
}

// Returns the reason a mesh is unusable, or an empty string. Loaders run it before the normal and
// winding passes, which follow the indices without range checks.
std::string Mesh::validate() const {
  if (positions.empty()) return "it has no vertices";
  if (!normals.empty() && normals.size() != positions.size()) return "normals and positions differ in count";
  if (!uvs.empty() && uvs.size() != positions.size()) return "uvs and positions differ in count";
  if (indices.size() % 3 != 0) return "the index count is not a multiple of 3";
  for (uint32_t i : indices)
    if (i >= positions.size()) return "index " + std::to_string(i) + " is past the last vertex";
  return {};
}

namespace {

// How far a tessellated unit-diameter round surface strays from the true
// one: a cell spans `across` radians around and `along` radians over the
// surface; its farthest point from the corners lies within half the corner
// distance, which is at most the cell's diagonal.
float strayOf(float across, float along) { return 0.5f * (1.0f - std::cos(0.5f * std::hypot(across, along))); }

}  // namespace

// Only the sphere, capsule and cylinder get coarser versions; for other names just the version
// number is recorded.
void Mesh::addLods(Mesh& m, const std::string& name) {
  // Segments around, and rows over a half turn (sphere) or a quarter (capsule caps).
  struct Step {
    int around, over;
  };
  struct Shape {
    const char* name;
    Step full;
    float overAngle;
    std::shared_ptr<Mesh> (*make)(Step);
    // Must go from fine to coarse: lodWithin() keeps the last one that fits.
    Step steps[4];
  };
  static const Shape shapes[] = {
      {"sphere", {24, 14}, kPi, [](Step s) { return makeSphere(s.around, s.over); }, {{16, 10}, {12, 7}, {8, 5}, {6, 4}}},
      {"capsule", {20, 6}, 0.5f * kPi, [](Step s) { return makeCapsule(s.around, s.over); },
       {{14, 4}, {10, 3}, {8, 2}, {6, 2}}},
      {"cylinder", {20, 0}, 0.0f, [](Step s) { return makeCylinder(s.around); }, {{14, 0}, {10, 0}, {8, 0}, {6, 0}}}};
  for (const Shape& sh : shapes) {
    if (name != sh.name) continue;
    // Sphere step {16, 10}: cells of 0.393 by 0.314 radians have a diagonal of 0.503, giving 0.5 *
    // (1 - cos 0.251), about 0.016. The cylinder does not curve along its height, so its second
    // angle is 0.
    auto stray = [&](Step s) {
      return strayOf(2.0f * kPi / static_cast<float>(s.around),
                     s.over > 0 ? sh.overAngle / static_cast<float>(s.over) : 0.0f);
    };
    // Both lie inside the true surface, so they part by at most the coarser's stray.
    for (const Step& st : sh.steps) m.m_lods.push_back({sh.make(st), std::max(stray(st), stray(sh.full))});
  }
  m.m_lodsForVersion = m.m_version;
}

bool Mesh::isBuiltinName(const std::string& n) {
  return n == "cube" || n == "sphere" || n == "capsule" || n == "cylinder" || n == "plane" || n == "quad";
}

// One mesh per name, built on the first request and shared; a caller that wants to edit it needs a
// copy.
std::shared_ptr<Mesh> Mesh::builtin(const std::string& name) {
  static std::map<std::string, std::shared_ptr<Mesh>> made;
  if (!isBuiltinName(name)) return nullptr;
  auto& m = made[name];
  if (!m) {
    if (name == "cube") m = makeCube();
    else if (name == "sphere") m = makeSphere();
    else if (name == "capsule") m = makeCapsule();
    else if (name == "cylinder") m = makeCylinder();
    else if (name == "plane") m = makePlane();
    else m = makeQuad();
    m->resourcePath = name;
    m->loadedFromPath = true;
    addLods(*m, name);
  }
  return m;
}

const Mesh& Mesh::lodWithin(float maxError) const {
  if (m_lods.empty() || m_version != m_lodsForVersion) return *this;
  const Mesh* best = this;
  // For the sphere the errors are about 0.016, 0.029, 0.062 and 0.103, so maxError 0.05 ends on
  // the second; below 0.015 the full mesh stays.
  for (const Lod& l : m_lods)
    if (l.error <= maxError) best = l.mesh.get();
  return *best;
}

std::shared_ptr<Mesh> Mesh::loadResource(const std::string& resPath) {
  if (auto b = builtin(resPath)) return b;
  std::string err;
  std::shared_ptr<Mesh> m;
  if (auto file = Resources::find(resPath, {".json"})) {
    auto text = Resources::readText(resPath, ".json");
    Json j;
    int line = 0;
    if (!ContentJson::parse(text ? *text : std::string(), j, err, line)) {
      if (line > 0) err += " (line " + std::to_string(line) + ")";
    } else {
      try {
        m = fromJson(j, err);
      } catch (const std::exception&) {
        err = "a value of the wrong kind";
      }
    }
  } else if (Resources::find(resPath, {".obj"})) {
    auto text = Resources::readText(resPath, ".obj");
    m = fromObj(text ? *text : std::string(), err);
  } else {
    Log::error("mesh \"" + resPath + "\" not found (no built-in shape, no assets/" + resPath + ".json or .obj)");
    return nullptr;
  }
  if (!m) Log::error("mesh \"" + resPath + "\" could not be read: " + err);
  else m->loadedFromPath = true;
  return m;
}

std::shared_ptr<Mesh> Mesh::fromJson(const nlohmann::json& j, std::string& err) {
  if (!j.is_object()) {
    err = "a mesh file holds one object";
    return nullptr;
  }
  std::vector<float> p, n, t, idx;
  if (!readFlat(j, "positions", 3, p, err) || !readFlat(j, "normals", 3, n, err) || !readFlat(j, "uvs", 2, t, err) ||
      !readFlat(j, "indices", 1, idx, err))
    return nullptr;
  auto m = std::make_shared<Mesh>();
  for (size_t i = 0; i + 2 < p.size(); i += 3) m->positions.emplace_back(p[i], p[i + 1], p[i + 2]);
  for (size_t i = 0; i + 2 < n.size(); i += 3) m->normals.emplace_back(n[i], n[i + 1], n[i + 2]);
  for (size_t i = 0; i + 1 < t.size(); i += 2) m->uvs.emplace_back(t[i], t[i + 1]);
  for (float f : idx) {
    // Indices arrive as floats, so 1.5 or -1 has to be refused before the cast to unsigned.
    if (f < 0 || f != std::floor(f)) {
      err = "indices must be whole numbers from 0";
      return nullptr;
    }
    m->indices.push_back(static_cast<uint32_t>(f));
  }
  // Without indices each run of three positions is one triangle; a count such as 7 then fails
  // validate().
  if (m->indices.empty())
    for (uint32_t i = 0; i < m->positions.size(); ++i) m->indices.push_back(i);
  err = m->validate();
  if (!err.empty()) return nullptr;
  // Given normals say where outside is; the winding follows them.
  if (m->normals.empty()) m->recalculateNormals();
  else m->orientTriangles();
  if (m->uvs.empty()) m->uvs.assign(m->positions.size(), glm::vec2(0.0f));
  m->markChanged();
  return m;
}

// Reads v, vt, vn and f lines and skips the rest. OBJ indexes positions, uvs and normals
// separately, so each distinct triple used by a face becomes one vertex with a single index.
std::shared_ptr<Mesh> Mesh::fromObj(const std::string& text, std::string& err) {
  std::vector<glm::vec3> v, vn;
  std::vector<glm::vec2> vt;
  auto m = std::make_shared<Mesh>();
  std::map<std::tuple<int, int, int>, uint32_t> seen;
  bool anyNormal = false;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  // OBJ counts from 1, and negative numbers count back from the latest entry: with 8 entries, 3
  // gives 2 and -1 gives 7.
  auto resolve = [](int i, size_t n) { return i < 0 ? static_cast<int>(n) + i : i - 1; };
  while (std::getline(in, line)) {
    ++lineNo;
    std::istringstream ls(line);
    std::string kw;
    ls >> kw;
    if (kw == "v") {
      glm::vec3 a;
      ls >> a.x >> a.y >> a.z;
      v.push_back(a);
    } else if (kw == "vt") {
      glm::vec2 a;
      ls >> a.x >> a.y;
      vt.push_back(a);
    } else if (kw == "vn") {
      glm::vec3 a;
      ls >> a.x >> a.y >> a.z;
      vn.push_back(a);
    } else if (kw == "f") {
      std::vector<uint32_t> poly;
      std::string tok;
      while (ls >> tok) {
        int vi = 0, ti = 0, ni = 0;
        char* end = nullptr;
        // Corners come as 5, 5/2, 5//3 or 5/2/3. In 5//3 the second slash follows at once, so ti
        // stays 0 and ni becomes 3.
        vi = static_cast<int>(std::strtol(tok.c_str(), &end, 10));
        if (*end == '/') {
          ++end;
          if (*end != '/') ti = static_cast<int>(std::strtol(end, &end, 10));
          if (*end == '/') ni = static_cast<int>(std::strtol(end + 1, &end, 10));
        }
        // An omitted uv or normal is 0 and becomes -1. Sizes are those read so far, so a face must
        // follow the vertices it names.
        int a = resolve(vi, v.size()), b = ti ? resolve(ti, vt.size()) : -1, c = ni ? resolve(ni, vn.size()) : -1;
        if (vi == 0 || a < 0 || a >= static_cast<int>(v.size()) || b >= static_cast<int>(vt.size()) ||
            c >= static_cast<int>(vn.size())) {
          err = "line " + std::to_string(lineNo) + ": a face refers to a missing vertex";
          return nullptr;
        }
        auto key = std::make_tuple(a, b, c);
        auto it = seen.find(key);
        // A known triple reuses its vertex; the same position with another normal or uv gets a new
        // one, which keeps hard edges and seams.
        if (it == seen.end()) {
          auto id = static_cast<uint32_t>(m->positions.size());
          m->positions.push_back(v[static_cast<size_t>(a)]);
          m->uvs.push_back(b >= 0 ? vt[static_cast<size_t>(b)] : glm::vec2(0.0f));
          m->normals.push_back(c >= 0 ? vn[static_cast<size_t>(c)] : glm::vec3(0.0f));
          anyNormal = anyNormal || c >= 0;
          it = seen.emplace(key, id).first;
        }
        poly.push_back(it->second);
      }
      // Splits the polygon into a fan from its first corner, which suits convex faces: four
      // corners give 0 1 2 and 0 2 3, fewer than three give nothing.
      for (size_t i = 1; i + 1 < poly.size(); ++i) m->indices.insert(m->indices.end(), {poly[0], poly[i], poly[i + 1]});
    }
  }
  err = m->validate();
  if (!err.empty()) return nullptr;
  // If no corner named a normal, the zero placeholders are replaced with computed ones; otherwise
  // the normals decide the winding.
  if (!anyNormal) m->recalculateNormals();
  else m->orientTriangles();
  m->markChanged();
  return m;
}

// Unit cube about the origin. The six faces share no vertices, 24 in all, so each keeps a flat
// normal.
std::shared_ptr<Mesh> Mesh::makeCube() {
  auto m = std::make_shared<Mesh>();
  const float h = 0.5f;
  addQuad(*m, {0, 0, -h}, {0, 0, -1}, {h, 0, 0}, {0, h, 0});
  addQuad(*m, {0, 0, h}, {0, 0, 1}, {-h, 0, 0}, {0, h, 0});
  addQuad(*m, {h, 0, 0}, {1, 0, 0}, {0, 0, h}, {0, h, 0});
  addQuad(*m, {-h, 0, 0}, {-1, 0, 0}, {0, 0, -h}, {0, h, 0});
  addQuad(*m, {0, h, 0}, {0, 1, 0}, {h, 0, 0}, {0, 0, h});
  addQuad(*m, {0, -h, 0}, {0, -1, 0}, {h, 0, 0}, {0, 0, -h});
  return finish(m);
}

// Diameter 1, with rows running from the top pole down. Both counts are divisors and must be above
// zero.
std::shared_ptr<Mesh> Mesh::makeSphere(int segments, int rings) {
  auto m = std::make_shared<Mesh>();
  for (int r = 0; r <= rings; ++r) {
    // At r = 0 the whole row falls on one point, so triangles with an edge along it have no area
    // and finish() drops them.
    float th = kPi * static_cast<float>(r) / static_cast<float>(rings);
    for (int s = 0; s <= segments; ++s) {
      float ph = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
      glm::vec3 n(std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph));
      m->positions.push_back(n * 0.5f);
      m->normals.push_back(n);
      m->uvs.emplace_back(static_cast<float>(s) / static_cast<float>(segments), 1.0f - static_cast<float>(r) / static_cast<float>(rings));
    }
  }
  joinRows(*m, 0, rings + 1, segments);
  return finish(m);
}

// Height 2 and diameter 1: two half spheres moved 0.5 up and down. The equator appears once in
// each half, and joining those two rows makes the straight side. With 6 cap rings there are 14
// rows.
std::shared_ptr<Mesh> Mesh::makeCapsule(int segments, int capRings) {
  auto m = std::make_shared<Mesh>();
  int rows = 0;
  for (int half = 0; half < 2; ++half) {
    for (int r = 0; r <= capRings; ++r) {
      float th = 0.5f * kPi * (static_cast<float>(r) / static_cast<float>(capRings) + static_cast<float>(half));
      float yOff = half == 0 ? 0.5f : -0.5f;
      for (int s = 0; s <= segments; ++s) {
        float ph = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
        glm::vec3 n(std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph));
        glm::vec3 p = n * 0.5f + glm::vec3(0, yOff, 0);
        m->positions.push_back(p);
        m->normals.push_back(n);
        m->uvs.emplace_back(static_cast<float>(s) / static_cast<float>(segments), (p.y + 1.0f) * 0.5f);
      }
      ++rows;
    }
  }
  joinRows(*m, 0, rows, segments);
  return finish(m);
}

// Height 2 and diameter 1. The caps repeat the rim positions with vertical normals, so the edge
// between side and cap is shaded sharp.
std::shared_ptr<Mesh> Mesh::makeCylinder(int segments) {
  auto m = std::make_shared<Mesh>();
  for (int row = 0; row < 2; ++row) {
    float y = row == 0 ? 1.0f : -1.0f;
    for (int s = 0; s <= segments; ++s) {
      float ph = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
      glm::vec3 n(std::cos(ph), 0, std::sin(ph));
      m->positions.push_back(n * 0.5f + glm::vec3(0, y, 0));
      m->normals.push_back(n);
      m->uvs.emplace_back(static_cast<float>(s) / static_cast<float>(segments), row == 0 ? 1.0f : 0.0f);
    }
  }
  joinRows(*m, 0, 2, segments);
  for (int cap = 0; cap < 2; ++cap) {
    float y = cap == 0 ? 1.0f : -1.0f;
    glm::vec3 n(0, y, 0);
    auto centre = static_cast<uint32_t>(m->positions.size());
    m->positions.emplace_back(0, y, 0);
    m->normals.push_back(n);
    m->uvs.emplace_back(0.5f, 0.5f);
    for (int s = 0; s <= segments; ++s) {
      float ph = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
      m->positions.emplace_back(0.5f * std::cos(ph), y, 0.5f * std::sin(ph));
      m->normals.push_back(n);
      m->uvs.emplace_back(0.5f + 0.5f * std::cos(ph), 0.5f + 0.5f * std::sin(ph));
    }
    // The rim has segments + 1 vertices after the centre, so centre + 2 + s stays in range for the
    // last segment without wrapping.
    for (int s = 0; s < segments; ++s)
      m->indices.insert(m->indices.end(), {centre, centre + 1 + static_cast<uint32_t>(s), centre + 2 + static_cast<uint32_t>(s)});
  }
  return finish(m);
}

// A flat 10 by 10 grid at y = 0 facing up; more cells add vertices, not size, and the uvs run once
// across the whole.
std::shared_ptr<Mesh> Mesh::makePlane(int cells) {
  auto m = std::make_shared<Mesh>();
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x) {
      float u = static_cast<float>(x) / static_cast<float>(cells), v = static_cast<float>(z) / static_cast<float>(cells);
      m->positions.emplace_back((u - 0.5f) * 10.0f, 0.0f, (v - 0.5f) * 10.0f);
      m->normals.emplace_back(0, 1, 0);
      m->uvs.emplace_back(u, v);
    }
  const auto stride = static_cast<uint32_t>(cells + 1);
  for (int z = 0; z < cells; ++z)
    for (int x = 0; x < cells; ++x) {
      uint32_t a = static_cast<uint32_t>(z) * stride + static_cast<uint32_t>(x);
      m->indices.insert(m->indices.end(), {a, a + stride, a + 1, a + 1, a + stride, a + stride + 1});
    }
  return finish(m);
}

// One unit wide and high in the xy plane, facing -z.
std::shared_ptr<Mesh> Mesh::makeQuad() {
  auto m = std::make_shared<Mesh>();
  addQuad(*m, {0, 0, 0}, {0, 0, -1}, {0.5f, 0, 0}, {0, 0.5f, 0});
  return finish(m);
}
