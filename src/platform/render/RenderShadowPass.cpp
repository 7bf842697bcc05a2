#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderGl.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Renderer.h"
#include "platform/render/StaticBatcher.h"

using namespace render_detail;

namespace {

// The planes (inside positive) of the view between the eight corners: near
// face 0-3, far face 4-7, each x then y.
Planes slicePlanes(const glm::vec3 (&c)[8]) {
  glm::vec3 centre(0.0f);
  for (const auto& p : c) centre += p / 8.0f;
  const int faces[6][3] = {{0, 1, 2}, {4, 5, 6}, {0, 2, 4}, {1, 3, 5}, {0, 1, 4}, {2, 3, 6}};
  Planes out{};
  for (int i = 0; i < 6; ++i) {
    const glm::vec3 &a = c[faces[i][0]], &b = c[faces[i][1]], &d = c[faces[i][2]];
    glm::vec3 n = glm::cross(b - a, d - a);
    float len = glm::length(n);
    if (len <= 0.0f) return Planes{};  // a degenerate view: no plane culls
    n /= len;
    float w = -glm::dot(n, a);
    if (glm::dot(n, centre) + w < 0.0f) {
      n = -n;
      w = -w;
    }
    out[static_cast<size_t>(i)] = glm::vec4(n, w);
  }
  return out;
}

// True when no shadow of the box, cast along `sweep` (the sun's direction
// times the longest shadow), can land in the view: some plane has both the
// box and the box moved by the sweep outside it.
bool shadowMisses(const Planes& view, const Bounds& b, const glm::vec3& sweep) {
  for (const auto& p : view) {
    glm::vec3 n(p);
    float nearest = glm::dot(n, b.center) + p.w + glm::dot(b.extents, glm::abs(n));
    if (nearest < 0.0f && nearest + glm::dot(n, sweep) < 0.0f) return true;
  }
  return false;
}

}  // namespace

// The sun's shadow map, fitted around the main camera's near view (in whole
// units and whole texels, so it does not shimmer as the camera moves): every
// opaque mesh that casts shadows, depth only. A caster is drawn only if its
// shadow can fall inside the camera's view up to the shadow distance.
void RenderSystem::drawShadowMap(const std::vector<Camera*>& cams, const std::vector<Renderer*>& renderers,
                                 const RenderSettings& env, Light* sun) {
  Gl& g = *m_gl;
  m_shadow->on = false;
  Camera* fit = Camera::main();
  if (!fit && !cams.empty()) fit = cams.front();
  const bool casts = sun && fit && sun->shadows != Light::None && sun->shadowStrength > 0.0f;
  if (casts) ensureShadowMap();
  if (casts && g.shadowFbo) {
    float n = std::max(fit->nearClipPlane, 1e-3f);
    float f = std::max(n + 0.1f, std::min(fit->farClipPlane, env.shadowDistance));
    glm::vec3 corners[8];
    int k = 0;
    for (float z : {n, f})
      for (float y : {0.0f, 1.0f})
        for (float x : {0.0f, 1.0f}) corners[k++] = fit->viewportToWorldPoint({x, y, z});
    glm::vec3 centre(0.0f);
    for (auto& c : corners) centre += c / 8.0f;
    float radius = 0.0f;
    for (auto& c : corners) radius = std::max(radius, glm::length(c - centre));
    radius = std::ceil(radius);  // whole units keep the texel size steady
    glm::vec3 dir = glm::normalize(sun->transform().forward());
    glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    glm::mat4 lightView = glm::lookAtLH(glm::vec3(0.0f), dir, up);
    glm::vec3 c = glm::vec3(lightView * glm::vec4(centre, 1.0f));
    float texel = 2.0f * radius / static_cast<float>(g.shadowSize);
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    glm::mat4 proj = glm::orthoLH_NO(c.x - radius, c.x + radius, c.y - radius, c.y + radius, c.z - radius - 80.0f, c.z + radius);
    glm::mat4 lightVP = proj * lightView;
    glm::mat4 bias = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) * glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
    m_shadow->mat = bias * lightVP;
    m_shadow->texel = texel;
    m_shadow->strength = std::clamp(sun->shadowStrength, 0.0f, 1.0f);

    glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
    glViewport(0, 0, g.shadowSize, g.shadowSize);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    tap(TapCall::Clear, GL_DEPTH_BUFFER_BIT);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    int shadowCull = 0;  // 0 off, 1 back faces of clockwise fronts, 2 of mirrored ones
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    g.shadow.use();
    Planes lp = frustumPlanes(lightVP);
    m_shadow->box = lp;
    // The light box reaches 80 units towards the sun: no shadow is longer.
    const Planes view = slicePlanes(corners);
    // A shadow ends on the lowest thing in view that takes shadows: with the
    // sun above, a caster's shadow reaches only as far as from its top down to there.
    float floorY = std::numeric_limits<float>::infinity();
    for (Renderer* r : renderers) {
      if (r->kind() != Renderer::Kind::Mesh || !static_cast<MeshRenderer*>(r)->receiveShadows) continue;
      const Bounds b = r->bounds();
      if (!outside(view, b)) floorY = std::min(floorY, b.min().y);
    }
    for (const auto& batch : m_batcher->all())
      if (batch->receiveShadows && !outside(view, batch->mesh.bounds))
        floorY = std::min(floorY, batch->mesh.bounds.min().y);
    const float longest = 2.0f * radius + 80.0f;
    auto sweepOf = [&](const Bounds& b) {
      if (dir.y > -0.05f) return dir * longest;
      return dir * std::clamp((b.max().y - floorY) / -dir.y, 0.0f, longest);
    };
    std::vector<Gl::Caster>& casters = g.casters;
    casters.clear();
    for (Renderer* r : renderers) {
      if (r->kind() != Renderer::Kind::Mesh || !r->castShadows) continue;
      auto* mr = static_cast<MeshRenderer*>(r);
      if (!mr->mesh || mr->mesh->indices.empty() || m_batcher->batches(*mr)) continue;
      const Material& m = mr->drawMaterial();
      if (m.blends() || m.transparentQueue()) continue;
      const Bounds b = mr->bounds();
      if (outside(lp, b) || shadowMisses(view, b, sweepOf(b))) continue;
      if (m_meshLod && belowShadowTexel(b, texel)) continue;
      const glm::mat4& model = mr->transform().localToWorld();
      // Software GL sets up every triangle on the calling thread; a solid's
      // faces turned from the sun are covered by those facing it, so they go.
      int cull = closedShape(*mr->mesh) ? (glm::determinant(glm::mat3(model)) < 0.0f ? 2 : 1) : 0;
      const Mesh& mesh = m_meshLod ? meshForScreen(*mr->mesh, model, kShadowLodTexels * texel) : *mr->mesh;
      if (&mesh != mr->mesh.get()) ++m_stats.coarserDraws;
      casters.push_back({&mesh, cull, lightVP * model});
    }
    // Depth alone lands the same in any order: copies of one mesh culled
    // alike go into one instanced draw, after the single casters.
    std::vector<uint32_t>& order = g.order;
    order.resize(casters.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    auto alike = [&](uint32_t a, uint32_t b) { return casters[a].mesh == casters[b].mesh && casters[a].cull == casters[b].cull; };
    if (m_instancing)
      std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const auto ka = std::tuple(reinterpret_cast<uintptr_t>(casters[a].mesh), casters[a].cull, a);
        return ka < std::tuple(reinterpret_cast<uintptr_t>(casters[b].mesh), casters[b].cull, b);
      });
    auto runEnd = [&](size_t i) {
      size_t j = i + 1;
      while (m_instancing && j < order.size() && alike(order[j], order[i])) ++j;
      return j;
    };
    g.instanceData.clear();
    for (size_t i = 0, j; i < order.size(); i = j) {
      j = runEnd(i);
      const Gl::Caster& one = casters[order[i]];
      if (j - i == 1) {
        drawShadowCaster(*one.mesh, one.mvp, one.cull, shadowCull);
        continue;
      }
      for (size_t copy = i; copy < j; ++copy) {
        const float* mvp = &casters[order[copy]].mvp[0][0];
        g.instanceData.insert(g.instanceData.end(), mvp, mvp + kShadowInstance);
      }
    }
    if (!g.instanceData.empty()) {
      g.uploadInstances();
      size_t first = 0;
      for (size_t i = 0, j; i < order.size(); i = j) {
        j = runEnd(i);
        if (j - i == 1) continue;
        const Gl::Caster& lead = casters[order[i]];
        drawShadowCaster(*lead.mesh, lead.mvp, lead.cull, shadowCull, static_cast<int>(j - i), first);
        first += j - i;
      }
      g.shadow.use();
    }
    // Merged scenery: mirrored parts were turned when merged.
    for (const auto& batch : m_batcher->all()) {
      if (!batch->castShadows) continue;
      const Bounds& b = batch->mesh.bounds;
      if (outside(lp, b) || shadowMisses(view, b, sweepOf(b))) continue;
      const Mesh& mesh = m_meshLod ? batch->meshWithin(kShadowLodTexels * texel) : batch->mesh;
      if (&mesh != &batch->mesh) ++m_stats.coarserDraws;
      drawShadowCaster(mesh, lightVP, batch->closed ? 1 : 0, shadowCull);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    m_shadow->on = true;
  }
}

void RenderSystem::drawShadowCaster(const Mesh& mesh, const glm::mat4& mvp, int cull, int& shadowCull, int instances,
                                    size_t first) {
  Gl& g = *m_gl;
  if (cull != shadowCull) {
    if (cull == 0) glDisable(GL_CULL_FACE);
    if (shadowCull == 0) glEnable(GL_CULL_FACE);
    if (cull != 0) glFrontFace(cull == 2 ? GL_CCW : GL_CW);
    shadowCull = cull;
  }
  ++m_stats.shadowDraws;
  if (instances > 0) {
    g.shadowInst.use();
    drawInstances(mesh, first, static_cast<uint32_t>(instances), kShadowInstance);
    m_stats.shadowCasters += instances;
    return;
  }
  GLuint vao = meshVao(mesh, m_ctx);
  g.shadow.set("uMvp", mvp);
  glBindVertexArray(vao);
  tap(TapCall::DrawElements, static_cast<uint32_t>(mesh.gpu.count));
  glDrawElements(GL_TRIANGLES, mesh.gpu.count, GL_UNSIGNED_INT, nullptr);
  ++m_stats.shadowCasters;
  ++m_stats.drawCalls;
}
