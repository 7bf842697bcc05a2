/*
 * Turns static mesh renderers that have held still into shared world-space meshes. Each update
 * snapshots the renderers that may be merged and compares them with the last snapshot; a
 * difference drops the batches, and enough equal updates in a row lead to a build. The build
 * groups the snapshot by draw state and world cell, merges each group at full detail and then at
 * coarser levels, and stamps the merged renderers. That stamp ties a renderer to the current
 * build, so raising the counter releases them all.
 */
#include "platform/render/StaticBatcher.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderGl.h"
#include "platform/scene/SceneObject.h"

bool StaticBatcher::Member::operator==(const Member& o) const {
  // The matrix is compared bit for bit, with no tolerance, so the smallest drift counts as
  // movement.
  return r == o.r && mesh == o.mesh && meshVersion == o.meshVersion && material == o.material &&
         castShadows == o.castShadows && receiveShadows == o.receiveShadows && layer == o.layer &&
         std::memcmp(&world, &o.world, sizeof(world)) == 0;
}

bool StaticBatcher::mergeable(const MeshRenderer& r) {
  if (!r.isStatic || !r.mesh || r.mesh->indices.empty() || !r.gameObject()) return false;
  const Material& m = r.drawMaterial();
  return !m.blends() && !m.transparentQueue();
}

void StaticBatcher::clear() {
  m_members.clear();
  m_batches.clear();
  m_stable = 0;
  m_built = false;
  ++m_stamp;
}

bool StaticBatcher::batches(const MeshRenderer& r) const { return m_built && r.batchStamp == m_stamp; }

void StaticBatcher::update(const std::vector<Renderer*>& renderers) {
  m_scratch.clear();
  for (Renderer* r : renderers) {
    if (r->kind() != Renderer::Kind::Mesh) continue;
    auto* mr = static_cast<MeshRenderer*>(r);
    if (!mergeable(*mr)) continue;
    m_scratch.push_back({mr, mr->mesh.get(), mr->mesh->version(), &mr->drawMaterial(), mr->castShadows,
                         mr->receiveShadows, mr->gameObject()->layer, mr->transform().localToWorld()});
  }
  // The comparison follows list order too, so the same renderers in another order count as a
  // change. It reads the old pointers only as addresses.
  if (m_scratch != m_members) {
    // Something static moved, changed, came or went: everything draws on
    // its own until the set holds still again.
    if (m_built || !m_batches.empty()) {
      m_batches.clear();
      m_built = false;
      ++m_stamp;
    }
    std::swap(m_members, m_scratch);
    m_stable = 0;
    return;
  }
  // The update that stores a new set leaves the count at 0; nine equal ones return here and the
  // tenth builds. The build may follow the stored pointers because they have just matched this
  // frame's renderers.
  if (m_built || ++m_stable < kSettleUpdates) return;
  build();
}

const Mesh& StaticBatcher::Batch::meshWithin(float worldError) const {
  const Mesh* best = &mesh;
  // With errors 0.01, 0.05 and 0.2, a limit of 0.1 ends on the 0.05 step.
  for (const Mesh::Lod& l : lods)
    if (l.error <= worldError) best = l.mesh.get();
  return *best;
}

const Mesh& StaticBatcher::coarser(const Mesh& m, int level) {
  if (level < 0 || static_cast<size_t>(level) >= m.lods().size()) return m;
  // Through lodWithin: an edited built-in keeps its full mesh.
  return m.lodWithin(m.lods()[static_cast<size_t>(level)].error);
}

void StaticBatcher::merge(Mesh& out, const std::vector<const Member*>& parts, int level) {
  size_t verts = 0, idx = 0;
  for (const Member* p : parts) {
    const Mesh& src = coarser(*p->mesh, level);
    verts += src.positions.size();
    idx += src.indices.size();
  }
  out.positions.reserve(verts);
  out.normals.reserve(verts);
  out.uvs.reserve(verts);
  out.indices.reserve(idx);
  for (const Member* p : parts) {
    const Mesh& src = coarser(*p->mesh, level);
    const glm::mat3 m3(p->world);
    // What the lit shader does to a normal, so merged parts shade as before.
    const glm::mat3 normalMat = glm::transpose(glm::inverse(m3));
    const bool mirrored = glm::determinant(m3) < 0.0f;
    // Indices count from the part's own first vertex: after a part of 24 vertices, the next one's
    // index 5 becomes 29.
    const auto base = static_cast<uint32_t>(out.positions.size());
    for (size_t i = 0; i < src.positions.size(); ++i) {
      out.positions.push_back(glm::vec3(p->world * glm::vec4(src.positions[i], 1.0f)));
      // Missing normals and uvs get defaults, so the three arrays stay equally long and one index
      // fits them all.
      out.normals.push_back(normalMat * (i < src.normals.size() ? src.normals[i] : glm::vec3(0, 1, 0)));
      out.uvs.push_back(i < src.uvs.size() ? src.uvs[i] : glm::vec2(0.0f));
    }
    for (size_t t = 0; t + 2 < src.indices.size(); t += 3) {
      // A mirrored part's fronts run the other way; turned here, the batch draws with one winding.
      out.indices.push_back(base + src.indices[t]);
      out.indices.push_back(base + src.indices[t + (mirrored ? 2 : 1)]);
      out.indices.push_back(base + src.indices[t + (mirrored ? 1 : 2)]);
    }
  }
  out.markChanged();
}

void StaticBatcher::build() {
  using Key = std::tuple<const Material*, bool, bool, int, bool, int, int, int>;
  std::map<Key, std::vector<const Member*>> groups;
  for (const Member& m : m_members) {
    glm::vec3 c = glm::vec3(m.world * glm::vec4(m.mesh->bounds.center, 1.0f));
    // Rounds down rather than towards zero: centres at -3 and 3 fall in cells -1 and 0, where a
    // plain cast would put both in 0.
    auto cell = [](float v) { return static_cast<int>(std::floor(v / kCellSize)); };
    bool closed = render_detail::closedShape(*m.mesh);
    groups[{m.material, m.castShadows, m.receiveShadows, m.layer, closed, cell(c.x), cell(c.y), cell(c.z)}].push_back(&m);
  }
  // Raised before any stamping, so a part left single here cannot match through a stamp from an
  // earlier build.
  ++m_stamp;
  for (const auto& [key, parts] : groups) {
    if (parts.size() < 2) continue;  // one part gains nothing from a copy
    auto b = std::make_unique<Batch>();
    b->material = std::get<0>(key);
    b->castShadows = std::get<1>(key);
    b->receiveShadows = std::get<2>(key);
    b->layer = std::get<3>(key);
    b->closed = std::get<4>(key);
    b->members = static_cast<int>(parts.size());
    merge(b->mesh, parts, -1);
    for (const Member* p : parts) p->r->batchStamp = m_stamp;
    // Coarser steps while some part has one; a part without stays as it is.
    for (int level = 0;; ++level) {
      float error = 0.0f;
      for (const Member* p : parts) {
        // Getting another mesh back also proves that this level exists, which makes the index
        // below valid.
        if (&coarser(*p->mesh, level) == p->mesh) continue;
        const glm::mat3 m3(p->world);
        // The longest axis bounds the stretch of an unsheared part: an error of 0.02 under scale
        // (1, 3, 1) becomes 0.06.
        const float scale = std::max({glm::length(m3[0]), glm::length(m3[1]), glm::length(m3[2])});
        error = std::max(error, p->mesh->lods()[static_cast<size_t>(level)].error * scale);
      }
      if (!(error > 0.0f)) break;
      auto lod = std::make_shared<Mesh>();
      merge(*lod, parts, level);
      b->lods.push_back({std::move(lod), error});
    }
    m_batches.push_back(std::move(b));
  }
  // Set even when no group had two parts, so an unchanged set is not grouped again.
  m_built = true;
}
