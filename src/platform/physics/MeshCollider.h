#pragma once
#include <string>
#include <vector>

#include "platform/physics/Collider.h"

// A shape from triangles: either `vertices` + `triangles` (three indices a
// triangle, object space) or a built-in `shape` name: "cube" (1 × 1 × 1),
// "plane" (10 × 10 in x/z, facing +y), "quad" (1 × 1 in x/y, facing −z),
// "cylinder" (radius 0.5, height 2, along y), "sphere" (radius 0.5).
// Static colliders use the triangles as they are; on a rigid body, or with
// `convex`, the convex hull of the points is used (moving triangle soups do
// not collide reliably).
class MeshCollider : public Collider {
 public:
  std::string shape;
  std::vector<glm::vec3> vertices;
  std::vector<int> triangles;
  Setting<bool> convex = false;

  // Replaces the triangle data (call this, not a direct edit of the lists,
  // once the collider is live so the world rebuilds the shape).
  void setMesh(std::vector<glm::vec3> verts, std::vector<int> tris);
  // The points and triangles in use: the lists, or the built-in shape's.
  void meshData(std::vector<glm::vec3>& verts, std::vector<int>& tris) const;
  // Built-in shape data; false for an unknown name.
  static bool builtinMesh(const std::string& name, std::vector<glm::vec3>& verts,
                          std::vector<int>& tris);

 protected:
  std::unique_ptr<btCollisionShape> createShape(const glm::vec3& scale, bool onBody) const override;
  ShapeKey shapeKey() const override;
  glm::vec3 shapeCenter() const override { return glm::vec3(0.0f); }
  bool shapeKeyPolled() const override { return true; }

 private:
  uint64_t m_meshVersion = 0;
};
