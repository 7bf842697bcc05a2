/*
 * Turns triangle data, given as lists or generated from a built-in name, into a Bullet shape.
 * createShape() fetches the data through meshData(), applies the scale to each point, and makes a
 * convex hull for moving or convex colliders and a triangle tree for the others. Data that yields
 * no usable geometry gives an empty shape, so the caller still receives an object. setMesh()
 * raises a version that shapeKey() includes, which is how replaced data is noticed.
 */
#include "platform/physics/MeshCollider.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <functional>

#include "platform/base/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

namespace {

// A triangle-mesh shape that owns its triangles (the holder is destroyed
// after the shape, which may still look at them while it goes).
struct TriangleHolder {
  std::unique_ptr<btTriangleMesh> mesh;
};
// The holder must stay the first base: bases are built in order and destroyed in reverse, so the
// triangles exist before the Bullet shape and outlast it.
class OwnedMeshShape : private TriangleHolder, public btBvhTriangleMeshShape {
 public:
  // Takes ownership of m. Bullet builds its tree in this constructor, so the triangles must all
  // have been added by then.
  explicit OwnedMeshShape(btTriangleMesh* m)
      : TriangleHolder{std::unique_ptr<btTriangleMesh>(m)}, btBvhTriangleMeshShape(m, true) {}
};

// Splits the quad along a–c; both halves keep its winding and so face the same way.
void addQuad(std::vector<int>& t, int a, int b, int c, int d) {
  // a b c d counter-clockwise seen from the front.
  t.insert(t.end(), {a, b, c, a, c, d});
}

}  // namespace

bool MeshCollider::builtinMesh(const std::string& name, std::vector<glm::vec3>& v,
                               std::vector<int>& t) {
  v.clear();
  t.clear();
  if (name == "cube") {
    // The bits of i choose the corner: bit 0 is x, bit 1 y and bit 2 z, so corner 5 is (0.5, -0.5,
    // 0.5).
    for (int i = 0; i < 8; ++i)
      v.emplace_back(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
    addQuad(t, 0, 2, 3, 1);  // -z
    addQuad(t, 4, 5, 7, 6);  // +z
    addQuad(t, 0, 4, 6, 2);  // -x
    addQuad(t, 1, 3, 7, 5);  // +x
    addQuad(t, 0, 1, 5, 4);  // -y
    addQuad(t, 2, 6, 7, 3);  // +y
    return true;
  }
  if (name == "plane") {
    v = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
    // Going round in the order 0, 3, 2, 1 makes the front face +y; the quad below uses the same
    // order to face -z.
    addQuad(t, 0, 3, 2, 1);
    return true;
  }
  if (name == "quad") {
    v = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    addQuad(t, 0, 3, 2, 1);
    return true;
  }
  const float kPi = 3.14159265358979f;
  if (name == "cylinder") {
    const int n = 24;
    // Each step adds a bottom and a top point, so step i owns indices 2i and 2i + 1. The cap
    // centres follow as 48 and 49.
    for (int i = 0; i < n; ++i) {
      float a = 2 * kPi * i / n;
      v.emplace_back(0.5f * std::cos(a), -1.0f, 0.5f * std::sin(a));
      v.emplace_back(0.5f * std::cos(a), 1.0f, 0.5f * std::sin(a));
    }
    int bottom = static_cast<int>(v.size());
    v.emplace_back(0, -1, 0);
    v.emplace_back(0, 1, 0);
    for (int i = 0; i < n; ++i) {
      // The last side joins the first: i = 23 gives j = 0.
      int j = (i + 1) % n;
      addQuad(t, 2 * i, 2 * i + 1, 2 * j + 1, 2 * j);
      t.insert(t.end(), {bottom, 2 * i, 2 * j});
      t.insert(t.end(), {bottom + 1, 2 * j + 1, 2 * i + 1});
    }
    return true;
  }
  if (name == "sphere") {
    const int rings = 8, segs = 12;
    // Nine rows of twelve points, from the top pole down. The first and last rows collapse onto
    // the poles but keep twelve points, so that r * segs + s works for each row.
    for (int r = 0; r <= rings; ++r) {
      float phi = kPi * r / rings;
      for (int s = 0; s < segs; ++s) {
        float th = 2 * kPi * s / segs;
        v.emplace_back(0.5f * std::sin(phi) * std::cos(th), 0.5f * std::cos(phi),
                       0.5f * std::sin(phi) * std::sin(th));
      }
    }
    for (int r = 0; r < rings; ++r)
      for (int s = 0; s < segs; ++s) {
        int s2 = (s + 1) % segs;
        addQuad(t, r * segs + s, r * segs + s2, (r + 1) * segs + s2, (r + 1) * segs + s);
      }
    return true;
  }
  return false;
}

void MeshCollider::setMesh(std::vector<glm::vec3> verts, std::vector<int> tris) {
  vertices = std::move(verts);
  triangles = std::move(tris);
  // The key holds only the list sizes, so new data of the same size would go unnoticed without
  // this.
  ++m_meshVersion;
}

void MeshCollider::meshData(std::vector<glm::vec3>& verts, std::vector<int>& tris) const {
  // Explicit vertices win over a shape name. With neither, the lists are passed on as they are; an
  // unknown name leaves both outputs empty.
  if (!vertices.empty() || shape.empty()) {
    verts = vertices;
    tris = triangles;
    return;
  }
  builtinMesh(shape, verts, tris);
}

std::unique_ptr<btCollisionShape> MeshCollider::createShape(const glm::vec3& scale,
                                                            bool onBody) const {
  std::vector<glm::vec3> v;
  std::vector<int> t;
  meshData(v, t);
  const std::string who = gameObject() ? "\"" + gameObject()->name + "\"" : std::string("?");
  if (v.empty() && !shape.empty())
    Log::error("MeshCollider on " + who + ": unknown built-in shape \"" + shape + "\"");
  // The hull needs only the points; the triangle indices are not read or checked on this path.
  if (onBody || convex) {
    if (v.empty()) return std::make_unique<btEmptyShape>();
    auto hull = std::make_unique<btConvexHullShape>();
    // Passing false puts off the bounds update, which is done once after the loop instead of per
    // point.
    for (auto& p : v) hull->addPoint(btVector3(p.x * scale.x, p.y * scale.y, p.z * scale.z), false);
    hull->recalcLocalAabb();
    hull->setMargin(0.01f);
    return hull;
  }
  auto* mesh = new btTriangleMesh(true, false);
  int n = static_cast<int>(v.size());
  size_t bad = 0;
  // An incomplete triangle at the end is ignored: seven indices give two triangles.
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    int a = t[i], b = t[i + 1], c = t[i + 2];
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) {
      ++bad;
      continue;
    }
    auto p = [&](int k) { return btVector3(v[k].x * scale.x, v[k].y * scale.y, v[k].z * scale.z); };
    mesh->addTriangle(p(a), p(b), p(c), false);
  }
  if (bad)
    Log::error("MeshCollider on " + who + ": " + std::to_string(bad) +
               " triangles name missing vertices; left out");
  // Bullet cannot build its tree over zero triangles. The mesh has no owner yet at this point, so
  // it is deleted by hand.
  if (mesh->getNumTriangles() == 0) {
    delete mesh;
    return std::make_unique<btEmptyShape>();
  }
  return std::make_unique<OwnedMeshShape>(mesh);
}

Collider::ShapeKey MeshCollider::shapeKey() const {
  ShapeKey k;
  k.v = {convex ? 1.0f : 0.0f,
         static_cast<float>(vertices.size()),
         static_cast<float>(triangles.size()),
         0,
         0,
         0,
         0,
         0};
  // Mixes the data version with the shape name, so that switching between two built-in names, with
  // both lists empty, still changes the key.
  k.extra = m_meshVersion * 1000003u ^ std::hash<std::string>{}(shape);
  return k;
}

REGISTER_COMPONENT(MeshCollider) {
  t.base<Collider>();
  t.field("shape", &MeshCollider::shape);
  t.field("vertices", &MeshCollider::vertices);
  t.field("triangles", &MeshCollider::triangles);
  t.field("convex", &MeshCollider::convex);
}
