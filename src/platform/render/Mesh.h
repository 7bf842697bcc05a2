#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "platform/render/Bounds.h"
#include "platform/render/GpuSlot.h"
#include "platform/render/RuntimeAssetCodec.h"
#include "platform/scene/Resources.h"

// Triangles with per-vertex normals and uvs. Front faces follow the
// left-handed rule of the world: seen from outside, a triangle's vertices run
// clockwise, so cross(b - a, c - a) points out of the surface.
//
// Resource paths: the built-in shapes "cube" (1 x 1 x 1), "sphere"
// (diameter 1), "capsule" (height 2, diameter 1, along y), "cylinder"
// (height 2, diameter 1), "plane" (10 x 10 on xz, facing +y) and "quad"
// (1 x 1 on xy, facing -z, towards a camera looking along +z); anything else
// is a file assets/<path>.json (see fromJson) or assets/<path>.obj.
class Mesh : public Asset {
 public:
  Mesh() = default;
  Mesh(const Mesh& o);
  Mesh& operator=(const Mesh&) = delete;
  ~Mesh() override;

  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<uint32_t> indices;  // three per triangle
  Bounds bounds;

  int vertexCount() const { return static_cast<int>(positions.size()); }
  int triangleCount() const { return static_cast<int>(indices.size() / 3); }

  // After editing the arrays: refreshes bounds and the GPU copy.
  void markChanged();
  uint64_t version() const { return m_version; }
  void recalculateBounds();
  // Smooth normals from the triangles (area weighted).
  void recalculateNormals();
  // Turns every triangle so that it faces along its vertex normals.
  void orientTriangles();
  // Empty when the arrays are consistent, else what is wrong.
  std::string validate() const;

  static bool isBuiltinName(const std::string& name);
  // The shared built-in shape, or null for an unknown name.
  static std::shared_ptr<Mesh> builtin(const std::string& name);
  static std::shared_ptr<Mesh> loadResource(const std::string& resPath);
  // {"positions": [x, y, z, ...], "normals": [...], "uvs": [u, v, ...],
  // "indices": [...]}; normals are computed when missing. Null with `err` set.
  static std::shared_ptr<Mesh> fromJson(const nlohmann::json& j, std::string& err);
  // Wavefront OBJ (v, vt, vn, f; polygons become fans).
  static std::shared_ptr<Mesh> fromObj(const std::string& text, std::string& err);

  static std::shared_ptr<Mesh> makeCube();
  // Built-ins are tessellated for small phone screens: smooth enough up
  // close, cheap enough for a few hundred on screen.
  static std::shared_ptr<Mesh> makeSphere(int segments = 24, int rings = 14);
  static std::shared_ptr<Mesh> makeCapsule(int segments = 20, int capRings = 6);
  static std::shared_ptr<Mesh> makeCylinder(int segments = 20);
  static std::shared_ptr<Mesh> makePlane(int cells = 10);
  static std::shared_ptr<Mesh> makeQuad();

  // True for file and built-in meshes (see Material::loadedFromPath).
  bool loadedFromPath = false;

  // Coarser versions of a round built-in ("sphere", "capsule", "cylinder")
  // for things small on screen: `error` is the most the surface strays
  // from this mesh's, in mesh units. Coarsest last.
  struct Lod {
    std::shared_ptr<Mesh> mesh;
    float error;
  };
  const std::vector<Lod>& lods() const { return m_lods; }
  // The coarsest version that strays by at most `maxError` (mesh units):
  // this mesh itself when none does, or once its arrays have been edited.
  const Mesh& lodWithin(float maxError) const;

  mutable GpuSlot gpu;

 private:
  static void addLods(Mesh& m, const std::string& builtinName);
  uint64_t m_version = 1;
  std::vector<Lod> m_lods;
  uint64_t m_lodsForVersion = 0;  // the version the coarser ones were made from
};

template <>
struct FieldCodec<std::shared_ptr<Mesh>> : RuntimeAssetCodec<Mesh> {};
