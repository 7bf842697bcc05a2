#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/Mesh.h"

class Material;
class MeshRenderer;
class Renderer;

// Merges the mesh renderers marked static into a few world-space meshes, one
// per material, shadow setting, layer and stretch of the world, so a stage of
// scenery costs a handful of draw calls instead of one per part.
//
// Every update compares what the static renderers are now (which ones, their
// world matrices, meshes and materials) with what the batches were built
// from. Any difference drops all batches at once, so a moved, hidden or
// destroyed part draws where it is on its own; the batches come back once
// the static set has held still for a few updates (scenery sliding into
// place is not merged again on every frame of its slide).
class StaticBatcher {
 public:
  struct Batch {
    Mesh mesh;  // world space; mirrored parts have their triangles turned
    const Material* material = nullptr;
    bool castShadows = true;
    bool receiveShadows = true;
    bool closed = false;  // every part a built-in solid (its back faces may go in the shadow pass)
    int layer = 0;
    int members = 0;
    // The same parts with their round built-ins one coarser step at a time
    // (see Mesh::lods), coarsest last; `error` is the most any part strays, in world units.
    std::vector<Mesh::Lod> lods;
    // The coarsest version that strays by at most `worldError`; the full one when none does.
    const Mesh& meshWithin(float worldError) const;
  };

  // Updates without change in a row before merging.
  static constexpr int kSettleUpdates = 10;
  // Side of the world cells a batch keeps to, so culling still has something to cull.
  static constexpr float kCellSize = 10.0f;

  // Once per drawn frame, with the frame's renderers.
  void update(const std::vector<Renderer*>& renderers);
  // Drops every batch and starts settling again.
  void clear();

  // True when `r` is drawn by a batch this frame (and so not on its own).
  bool batches(const MeshRenderer& r) const;
  const std::vector<std::unique_ptr<Batch>>& all() const { return m_batches; }

  // Static renderers that can be merged: enabled, with triangles, opaque.
  static bool mergeable(const MeshRenderer& r);

 private:
  struct Member {
    const MeshRenderer* r;
    const Mesh* mesh;
    uint64_t meshVersion;
    const Material* material;
    bool castShadows, receiveShadows;
    int layer;
    glm::mat4 world;
    bool operator==(const Member& o) const;
  };
  void build();
  // `m` at coarser step `level` (0 the first), or `m` itself where it has none.
  static const Mesh& coarser(const Mesh& m, int level);
  // The parts in world space into `out`, each at `level` where it has one.
  static void merge(Mesh& out, const std::vector<const Member*>& parts, int level);

  std::vector<Member> m_members, m_scratch;
  std::vector<std::unique_ptr<Batch>> m_batches;
  int m_stable = 0;
  // Renderers carry the stamp of the build that merged them; a new stamp
  // releases them all without touching renderers that may be gone.
  uint64_t m_stamp = 1;
  bool m_built = false;
};
