/*
 * Draws one camera's view with OpenGL, from setting the viewport to the last blended item. The
 * constructor works out the sun, ambient and fog values shared by the cameras it draws; draw()
 * then clears, has collect() build the sorted opaque and transparent lists, and sends each item
 * through a drawing method for its kind. Meshes go through useMaterial(), while lines, trails and
 * particles fill one shared vertex stream that flushSprites() empties. The current program,
 * material and winding are remembered to skip repeated GL calls, so code that changes GL state
 * behind their back must reset them.
 */
#include "platform/render/CameraPass.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>

#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"
#include "platform/render/TrailRenderer.h"
#include "platform/scene/SceneObject.h"

using namespace render_detail;

namespace {
// A result of -1 means no alpha test; cheapVariant() relies on that by testing for zero or more.
float cutoff(const Material& m) { return m.isKeywordEnabled("_ALPHATEST_ON") ? m.getFloat("_Cutoff") : -1.0f; }
// Blending, or leaving the depth buffer alone: what is drawn later shows over it whatever its depth.
bool blendsOrKeepsDepth(const Material& m) { return m.blends() || m.getInt("_ZWrite") == 0; }
}  // namespace

// The light and fog values are copied here once, so later changes to the settings or the sun do
// not reach this pass. Without a sun the direction points straight up and the colour is black,
// which keeps the vector valid while adding no sunlight.
CameraPass::CameraPass(RenderSystem& rs, RenderSystem::Gl& gl, RenderSystem::Stats& stats,
                       const RenderSystem::Shadow& shadow, const StaticBatcher& batcher, const RenderSettings& env,
                       const Light* sun, uint32_t ctx)
    : m_rs(rs), g(gl), m_stats(stats), m_shadow(shadow), m_batcher(batcher), m_env(env), m_ctx(ctx) {
  // Negated, so the vector points towards the light rather than along its rays.
  m_sunDir = sun ? -glm::normalize(sun->transform().forward()) : glm::vec3(0, 1, 0);
  m_sunColor = sun ? glm::vec3(sun->color) * sun->intensity : glm::vec3(0.0f);
  m_ambSky = glm::vec3(env.ambientSkyColor) * env.ambientIntensity;
  m_ambGround = glm::vec3(env.ambientGroundColor) * env.ambientIntensity;
  // Packed as start, end, on/off and one over the range. A start of 50 and an end of 250 give 1 /
  // 200 = 0.005; the lower bound of 0.001 avoids dividing by zero when both distances are equal.
  // fogged() reads the first and third parts.
  m_fog = glm::vec4(env.fogStartDistance, env.fogEndDistance, env.fog ? 1.0f : 0.0f,
                    1.0f / std::max(env.fogEndDistance - env.fogStartDistance, 1e-3f));
  m_white = Texture::white();
  m_dot = Texture::softDot();
}

// The order matters: viewport and scissor come before the clear, the camera fields before
// collect(), and opaque items before transparent ones. A rectangle that rounds to less than one
// pixel is left before it counts as a camera, which also keeps m_viewHeight at 1 or more for the
// division in collect().
void CameraPass::draw(Camera* cam, const std::vector<Renderer*>& renderers) {
  glm::vec4 pr = cam->pixelRect();
  int x = static_cast<int>(std::lround(pr.x)), y = static_cast<int>(std::lround(pr.y));
  int w = static_cast<int>(std::lround(pr.z)), h = static_cast<int>(std::lround(pr.w));
  if (w < 1 || h < 1) return;
  ++m_stats.cameras;
  glViewport(x, y, w, h);
  // glClear ignores the viewport but obeys the scissor, so this keeps the clear inside the
  // camera's own rectangle.
  glScissor(x, y, w, h);
  glEnable(GL_SCISSOR_TEST);
  // glClear leaves depth untouched while depth writes are off, and an earlier draw may have left
  // them off.
  glDepthMask(GL_TRUE);
  m_cam = cam;
  glm::mat4 view = cam->worldToCameraMatrix();
  m_viewProj = cam->projectionMatrix() * view;
  m_camPos = cam->transform().position();
  m_camRight = cam->transform().right();
  m_camUp = cam->transform().up();
  m_camFwd = cam->transform().forward();
  m_camOrtho = cam->orthographic;
  m_viewHeight = static_cast<float>(h);
  const bool wantSky = clear(cam);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  collect(cam, renderers);

  // Programs, materials and draw state change only when they must: opaque
  // items come sorted by material.
  m_curProg = nullptr;
  m_curMat = nullptr;
  // Matches neither 0 nor 1, so the winding counts as unknown until a material is applied.
  m_curMirror = -1;
  // The view differs per camera, so each program must receive its camera uniforms again.
  std::fill(std::begin(m_cameraSet), std::end(m_cameraSet), false);
  // The shadow map stays on unit 1 for the whole pass; bindTexture() works on unit 0 and does not
  // disturb it.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, g.shadowTex);

  // The sky lies behind everything. Drawn after opaque things that all
  // write depth it is shaded only where it shows instead of under the whole
  // scene (fill is what software GL and phone GPUs run short of); something
  // blended or not writing depth among them needs it underneath first.
  bool skyLast = wantSky;
  for (const Item& it : m_opaque)
    if (it.ordered) skyLast = false;
  if (wantSky && !skyLast) drawSky(false);
  // Absorbed items were already drawn as instances by the first item of their group.
  for (const Item& it : m_opaque)
    if (!it.absorbed) drawItem(it);
  if (skyLast) drawSky(true);
  for (const Item& it : m_transparent) drawItem(it);
  glBindVertexArray(0);
}

// Returns whether the sky still has to be drawn. The scissor and depth mask set by draw() must be
// in place by now.
bool CameraPass::clear(Camera* cam) {
  switch (cam->clearFlags) {
    case Camera::SolidColor:
      glClearColor(cam->backgroundColor.r, cam->backgroundColor.g, cam->backgroundColor.b, 1.0f);
      m_rs.tap(RenderSystem::TapCall::Clear, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      return false;
    case Camera::Depth:
      m_rs.tap(RenderSystem::TapCall::Clear, GL_DEPTH_BUFFER_BIT);
      glClear(GL_DEPTH_BUFFER_BIT);
      return false;
    case Camera::Nothing: return false;
    case Camera::Skybox:
    default:
      // Colour is left alone because the sky will cover the pixels that no opaque item fills. An
      // unknown flag value ends up here too.
      m_rs.tap(RenderSystem::TapCall::Clear, GL_DEPTH_BUFFER_BIT);
      glClear(GL_DEPTH_BUFFER_BIT);
      return true;
  }
}

// Fills both lists and sorts them. Items keep raw pointers to renderers, materials and batches, so
// those must outlive the draw that follows.
void CameraPass::collect(Camera* cam, const std::vector<Renderer*>& renderers) {
  // What this camera sees, split by queue.
  m_opaque.clear();
  m_transparent.clear();
  Planes planes = frustumPlanes(m_viewProj);
  const bool lod = m_rs.meshDetailByScreenSize();
  // World units a pixel spans: flat for ortho, per unit of distance for perspective.
  const float spanPerPixel = m_camOrtho ? 2.0f * cam->orthographicSize / m_viewHeight
                                        : 2.0f * std::tan(glm::radians(cam->fieldOfView) * 0.5f) / m_viewHeight;
  // Judged at the bounds' nearest point, so no part is coarser than it may be.
  auto perPixelAt = [&](float d, const Bounds& b) {
    // Zero stands for no screen-size limit on detail, the value also given to items that are not
    // meshes.
    if (!lod) return 0.0f;
    // With a 60 degree view 1080 pixels high, a pixel spans about 0.00107 units per unit of
    // distance. A mesh centred at 12 with radius 2 is judged at 10, giving about 0.0107. The near
    // plane is the lower limit when the camera is inside the bounds.
    return m_camOrtho ? spanPerPixel : spanPerPixel * std::max(d - glm::length(b.extents), cam->nearClipPlane);
  };
  for (Renderer* r : renderers) {
    SceneObject* o = r->gameObject();
    // The & 31 keeps the shift within the 32 bits of the mask; a mask of -1 has all bits set and
    // lets each layer through.
    if (!o || !(cam->cullingMask & (1 << (o->layer & 31)))) continue;
    Bounds b = r->bounds();
    if (r->kind() == Renderer::Kind::Mesh) {
      auto* mr = static_cast<MeshRenderer*>(r);
      // A mesh held by a static batch is skipped here because the batch loop below draws it;
      // otherwise it would appear twice.
      if (!mr->mesh || mr->mesh->indices.empty() || m_batcher.batches(*mr) || outside(planes, b)) continue;
    } else if (r->kind() == Renderer::Kind::Particles) {
      if (static_cast<ParticleSystem*>(r)->particleCount() == 0) continue;
    }
    const Material& m = r->drawMaterial();
    // Orthographic cameras measure depth along the view direction, perspective ones the straight
    // distance to the centre.
    float d = m_camOrtho ? glm::dot(b.center - m_camPos, m_camFwd) : glm::length(b.center - m_camPos);
    const float perPixel = r->kind() == Renderer::Kind::Mesh ? perPixelAt(d, b) : 0.0f;
    const bool transparent = m.transparentQueue();
    // Opaque items sort by their far side, so the bounding radius is added; transparent ones sort
    // by centre. The reference holds until the list grows again, so it must not be kept past this
    // iteration.
    Item& it = transparent ? m_transparent.emplace_back(Item{r, &m, m.renderQueue(), d, nullptr, perPixel})
                           : m_opaque.emplace_back(Item{r, &m, m.renderQueue(), d + glm::length(b.extents), nullptr,
                                                        perPixel});
    // An ordered item is kept out of instancing and makes draw() put the sky down first.
    if (!transparent) it.ordered = blendsOrKeepsDepth(m);
    if (r->kind() == Renderer::Kind::Mesh) {
      auto* mr = static_cast<MeshRenderer*>(r);
      const glm::mat4& model = mr->transform().localToWorld();
      // May pick a coarser mesh than the renderer's own. groupCopies() compares this pointer, so
      // copies at different detail levels do not share a draw.
      it.mesh = &meshForScreen(*mr->mesh, model, perPixel);
      if (it.mesh != mr->mesh.get()) ++m_stats.coarserDraws;
      // A negative determinant means the transform mirrors the mesh and turns its triangles'
      // winding around. Scale (-1, 1, 1) gives -1 and counts as mirrored; (-1, -1, 1) gives +1 and
      // does not.
      it.mirror = glm::determinant(glm::mat3(model)) < 0.0f ? 1 : 0;
      it.receive = mr->receiveShadows && receives(b);
      it.fog = fogged(b);
    }
  }
  for (const auto& batch : m_batcher.all()) {
    if (!(cam->cullingMask & (1 << (batch->layer & 31)))) continue;
    const Bounds& b = batch->mesh.bounds;
    if (outside(planes, b)) continue;
    const Material& m = *batch->material;
    float d = m_camOrtho ? glm::dot(b.center - m_camPos, m_camFwd) : glm::length(b.center - m_camPos);
    // A batch item has no renderer, so drawItem() must test for the batch before it reads the
    // renderer.
    m_opaque.push_back({nullptr, &m, m.renderQueue(), d + glm::length(b.extents), batch.get(), perPixelAt(d, b)});
    m_opaque.back().ordered = blendsOrKeepsDepth(m);
  }
  // Opaque: near to far, so hidden pixels are rejected before shading
  // (software GL and many phone GPUs are bound by fill). Big things like
  // the ground count by their far side and come last.
  std::stable_sort(m_opaque.begin(), m_opaque.end(), [](const Item& a, const Item& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    if (a.dist != b.dist) return a.dist < b.dist;
    // The material decides only between items of equal queue and distance, so neighbours in the
    // list often differ in material.
    return a.m < b.m;
  });
  std::stable_sort(m_transparent.begin(), m_transparent.end(), [](const Item& a, const Item& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    // Reading the renderer is fine here: batches, which have none, go into the opaque list.
    // Sorting order outranks distance, and within one order the farthest is drawn first so nearer
    // things blend over it.
    if (a.r->sortingOrder != b.r->sortingOrder) return a.r->sortingOrder < b.r->sortingOrder;
    return a.dist > b.dist;
  });
  groupCopies();
}

// Merges opaque meshes that can share one instanced draw. It must run after the sort, since it
// stores indices into m_opaque and treats them as the drawing order. With instancing off the items
// keep their single draws.
void CameraPass::groupCopies() {
  g.instanceData.clear();
  if (!m_rs.instancing()) return;
  std::vector<uint32_t>& order = g.order;
  order.clear();
  // Blending or not writing depth, the drawing order shows: those stay one by one.
  for (uint32_t i = 0; i < m_opaque.size(); ++i)
    if (m_opaque[i].mesh && !m_opaque[i].ordered) order.push_back(i);
  // At Low each lean variant knows whether fog reaches it; elsewhere fog is a uniform.
  const bool fogSplits = m_rs.cheapLighting() && m_rs.leanVariants();
  auto key = [&](uint32_t i) {
    const Item& it = m_opaque[i];
    // These are the things that one draw call cannot vary between its copies: mesh, material,
    // winding, shadow receiving and, for lean variants, the fog program.
    return std::tuple(reinterpret_cast<uintptr_t>(it.mesh), reinterpret_cast<uintptr_t>(it.m), it.mirror, it.receive,
                      fogSplits && it.fog);
  };
  // Alike items next to each other, each run in drawing order.
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    const auto ka = key(a), kb = key(b);
    // The index breaks ties, so each run starts with the copy that comes first in drawing order
    // and that one becomes the lead.
    return ka != kb ? ka < kb : a < b;
  });
  for (size_t i = 0, j; i < order.size(); i = j) {
    // With keys A A A B, the first run spans 0 to 3 and gets 3 copies starting at instance 0; B is
    // a run of one and stays a single draw.
    for (j = i + 1; j < order.size() && key(order[j]) == key(order[i]);) ++j;
    if (j - i < 2) continue;
    Item& lead = m_opaque[order[i]];
    lead.copies = static_cast<uint32_t>(j - i);
    // Counted in instances, not floats, and taken before this run's data is appended. Each copy
    // adds 16 + 9 = 25 floats, so kMeshInstance has to stay in step with the two inserts below.
    lead.first = static_cast<uint32_t>(g.instanceData.size() / RenderSystem::kMeshInstance);
    for (size_t k = i; k < j; ++k) {
      Item& it = m_opaque[order[k]];
      // The lead stays in the list and draws the whole run at its own place in the order.
      it.absorbed = k > i;
      // The same matrices as a single draw's uniforms, so the copies land on the same pixels.
      const glm::mat4& model = it.r->transform().localToWorld();
      // The inverse transpose keeps normals perpendicular to the surface under uneven scaling.
      const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
      g.instanceData.insert(g.instanceData.end(), &model[0][0], &model[0][0] + 16);
      g.instanceData.insert(g.instanceData.end(), &normal[0][0], &normal[0][0] + 9);
    }
  }
  // All runs share one upload; each lead finds its part through its first instance.
  if (!g.instanceData.empty()) g.uploadInstances();
}

// Switches program if needed and sends the camera, fog and light uniforms once per slot and
// camera. GL keeps uniforms with their program, so returning to an earlier one needs no resend.
// Each program therefore needs a slot of its own.
void CameraPass::useProgram(GlProgram& p, Slot slot) {
  if (m_curProg != &p) {
    p.use();
    m_curProg = &p;
    // Material uniforms belong to the program as well, so they must be sent again after a switch.
    m_curMat = nullptr;
  }
  if (m_cameraSet[slot]) return;
  m_cameraSet[slot] = true;
  p.set("uViewProj", m_viewProj);
  p.set("uCamPos", m_camPos);
  p.set("uFog", m_fog);
  p.set("uFogColor", glm::vec3(m_env.fogColor));
  p.set("uTex", 0);
  if (slot != kUnlit && slot != kSprite && slot != kUnlitInst) {
    p.set("uSunDir", m_sunDir);
    p.set("uSunColor", m_sunColor);
    p.set("uAmbSky", m_ambSky);
    p.set("uAmbGround", m_ambGround);
    p.set("uShadowMap", 1);
    p.set("uShadowMat", m_shadow.mat);
    p.set("uShadowParams", glm::vec3(m_shadow.on ? 1.0f : 0.0f, m_shadow.strength, m_shadow.texel));
    // This test relies on the cheap slots being numbered after the others. The lower bound of 1
    // avoids dividing by zero when the shadow map has no size.
    if (slot >= kCheap) p.set("uShadowMapTexel", 1.0f / static_cast<float>(std::max(g.shadowSize, 1)));
  }
}

void CameraPass::bindTexture(const Texture* t) {
  // Unit 1 may be the active one, left so by draw(); binding there would replace the shadow map.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, m_rs.textureName(t ? *t : *m_white));
}

void CameraPass::drawItem(const Item& it) {
  if (it.batch) {
    const Bounds& b = it.batch->mesh.bounds;
    const Mesh& mesh = it.batch->meshWithin(it.perPixel);
    if (&mesh != &it.batch->mesh) ++m_stats.coarserDraws;
    // Batched vertices are already in world space, hence the identity matrix and no mirroring.
    drawMeshAt(mesh, glm::mat4(1.0f), it.batch->receiveShadows && receives(b), *it.m, 0, fogged(b));
    return;
  }
  switch (it.r->kind()) {
    case Renderer::Kind::Mesh: drawMesh(it); break;
    case Renderer::Kind::Line: drawLine(static_cast<LineRenderer*>(it.r), *it.m); break;
    case Renderer::Kind::Trail: drawTrail(static_cast<TrailRenderer*>(it.r), *it.m); break;
    case Renderer::Kind::Particles: drawParticles(static_cast<ParticleSystem*>(it.r), *it.m); break;
  }
}

void CameraPass::drawMesh(const Item& it) {
  if (it.copies < 2) {
    drawMeshAt(*it.mesh, it.r->transform().localToWorld(), it.receive, *it.m, it.mirror, it.fog);
    return;
  }
  // The lead speaks for the run: grouping guarantees that the copies agree on material, winding
  // and shadows. Model and normal matrices come from the instance data instead of uniforms.
  GlProgram& p = useMaterial(*it.m, it.mirror, true, it.receive, it.fog);
  if (it.m->shader != "unlit") p.set("uReceiveShadow", it.receive ? 1.0f : 0.0f);
  m_rs.drawInstances(*it.mesh, it.first, it.copies, RenderSystem::kMeshInstance);
  // A mesh of 36 indices with 10 copies counts as 12 * 10 = 120 triangles.
  m_stats.triangles += it.mesh->gpu.count / 3 * static_cast<int>(it.copies);
}

bool CameraPass::receives(const Bounds& b) const {
  // The lookup nudges each point up to 1.5 texels along its normal.
  Bounds grown = b;
  // Growing by 2 texels covers the 1.5 texel nudge with some to spare, so a draw at the edge of
  // the shadow box still gets its lookup.
  grown.extents += glm::vec3(2.0f * m_shadow.texel);
  return m_shadow.on && !outside(m_shadow.box, grown);
}

// Builds the bit set that picks a lean program holding just the features this draw needs. A
// feature missing here is missing from the picture, so each test has to lean towards including it.
unsigned CameraPass::cheapVariant(const Material& m, bool untextured, bool receiveShadows, bool fog) {
  unsigned v = untextured ? kCheapUntextured : 0u;
  if (receiveShadows) v |= kCheapShadowed;
  if (m.getFloat("_Glossiness") > 0.0f) v |= kCheapGlossy;
  const int cull = m.getInt("_Cull");
  if (cull == 0 || cull == 1) v |= kCheapTwoSided;  // back faces show
  if (fog) v |= kCheapFog;
  if (cutoff(m) >= 0.0f) v |= kCheapCutout;
  return v;
}

bool CameraPass::fogged(const Bounds& b) const {
  // Fog starts at a distance: nearer than that all round, a draw has none.
  return m_fog.z > 0.5f && glm::length(b.center - m_camPos) + glm::length(b.extents) >= m_fog.x;
}

// Chooses the program, then sends material uniforms and draw state only if the material changed
// since the last call. Materials are compared by address. The returned program is current, ready
// for the caller's per-draw uniforms.
GlProgram& CameraPass::useMaterial(const Material& m, int mirror, bool instanced, bool receiveShadows, bool fog) {
  const bool lit = m.shader != "unlit";
  const bool plain = lit && !m.mainTexture;
  if (!lit) {
    useProgram(instanced ? g.unlitInst : g.unlit, instanced ? kUnlitInst : kUnlit);
  } else if (m_rs.cheapLighting()) {
    // Without lean variants the full program is used, textured even for plain materials; shadow
    // receiving is the one feature still switched per draw.
    const unsigned v = m_rs.leanVariants() ? cheapVariant(m, plain, receiveShadows, fog)
                                           : kCheapAll & ~(kCheapUntextured | (receiveShadows ? 0u : kCheapShadowed));
    // Instanced variants take the slots after the kCheapVariants single ones, so the two forms of
    // a variant do not share a camera-set flag.
    useProgram(g.cheapProgram(v, instanced),
               static_cast<Slot>(kCheap + (instanced ? RenderSystem::Gl::kCheapVariants : 0u) + v));
  } else if (instanced) {
    useProgram(plain ? g.standardUntexturedInst : g.standardInst, plain ? kUntexturedInst : kStandardInst);
  } else {
    useProgram(plain ? g.standardUntextured : g.standard, plain ? kUntextured : kStandard);
  }
  GlProgram& p = *m_curProg;
  if (m_curMat != &m) {
    m_curMat = &m;
    p.set("uColor", m.color);
    p.set("uTexST", glm::vec4(m.mainTextureScale, m.mainTextureOffset));
    p.set("uCutoff", cutoff(m));
    p.set("uPremul", m.isKeywordEnabled("_ALPHAPREMULTIPLY_ON") ? 1.0f : 0.0f);
    if (lit) {
      p.set("uGloss", std::clamp(m.getFloat("_Glossiness"), 0.0f, 1.0f));
      p.set("uRim", m.getFloat("_Rim"));
      p.set("uEmission", m.isKeywordEnabled("_EMISSION") ? glm::vec3(m.getColor("_EmissionColor")) : glm::vec3(0.0f));
    }
    bindTexture(m.mainTexture.get());
    applyMaterialState(m, mirror != 0);
    m_curMirror = mirror;
  } else if (m_curMirror != mirror) {
    // Same material, other winding: changing the front face alone is enough. Unmirrored meshes are
    // wound clockwise.
    glFrontFace(mirror ? GL_CCW : GL_CW);
    m_curMirror = mirror;
  }
  return p;
}

// Draws one mesh with its matrices as uniforms; single meshes and static batches both end here.
void CameraPass::drawMeshAt(const Mesh& mesh, const glm::mat4& model, bool receiveShadows, const Material& m,
                            int mirror, bool fog) {
  GlProgram& p = useMaterial(m, mirror, false, receiveShadows, fog);
  p.set("uModel", model);
  if (m.shader != "unlit") {
    p.set("uNormalMat", glm::transpose(glm::inverse(glm::mat3(model))));
    p.set("uReceiveShadow", receiveShadows ? 1.0f : 0.0f);
  }
  glBindVertexArray(meshVao(mesh, m_ctx));
  m_rs.tap(RenderSystem::TapCall::DrawElements, static_cast<uint32_t>(mesh.gpu.count));
  glDrawElements(GL_TRIANGLES, mesh.gpu.count, GL_UNSIGNED_INT, nullptr);
  ++m_stats.drawCalls;
  m_stats.triangles += mesh.gpu.count / 3;
}

// Draws the quads gathered in g.verts and g.idx in one call, then empties them for the next
// renderer. Vertices are already in world space, so no model matrix is set.
void CameraPass::flushSprites(const Material& m, const Texture* tex) {
  if (g.idx.empty()) return;
  useProgram(g.sprite, kSprite);
  m_curMat = nullptr;  // sprites leave their own draw state behind
  g.sprite.set("uColor", m.color);
  g.sprite.set("uCutoff", cutoff(m));
  g.sprite.set("uPremul", m.isKeywordEnabled("_ALPHAPREMULTIPLY_ON") ? 1.0f : 0.0f);
  bindTexture(tex);
  applyMaterialState(m, false);
  // Ribbons and billboards may show either side. This has to follow applyMaterialState() so the
  // material's own culling does not win.
  glDisable(GL_CULL_FACE);
  // The element buffer binding is stored in the bound vertex array, so the array must be bound
  // before the buffers.
  glBindVertexArray(g.streamVao);
  glBindBuffer(GL_ARRAY_BUFFER, g.streamVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.verts.size() * sizeof(SpriteVertex)), g.verts.data(),
               GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.streamIbo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.idx.size() * sizeof(uint32_t)), g.idx.data(),
               GL_STREAM_DRAW);
  m_rs.tap(RenderSystem::TapCall::DrawElements, static_cast<uint32_t>(g.idx.size()));
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(g.idx.size()), GL_UNSIGNED_INT, nullptr);
  ++m_stats.drawCalls;
  m_stats.triangles += static_cast<int>(g.idx.size() / 3);
  g.verts.clear();
  g.idx.clear();
}

// Turns a line of points into a ribbon facing the camera, with two vertices per point and two
// triangles per gap. It only appends to the shared stream; the caller flushes. Fewer than two
// points add nothing.
template <class WidthAt, class ColorAt>
void CameraPass::strip(const std::vector<glm::vec3>& pts, WidthAt widthAt, ColorAt colorAt) {
  const size_t n = pts.size();
  if (n < 2) return;
  auto base = static_cast<uint32_t>(g.verts.size());
  for (size_t i = 0; i < n; ++i) {
    // The direction runs from the previous to the next point, clamped at the ends. Of four points,
    // the first uses 1 - 0, the second 2 - 0 and the last 3 - 2, which smooths the bends.
    glm::vec3 t = pts[std::min(i + 1, n - 1)] - pts[i > 0 ? i - 1 : 0];
    glm::vec3 toCam = m_camOrtho ? -m_camFwd : m_camPos - pts[i];
    glm::vec3 side = glm::cross(t, toCam);
    float l = glm::length(side);
    // The cross product vanishes where the line points at the camera or its points coincide; the
    // camera's right then stands in, avoiding a division by zero.
    side = l > 1e-8f ? side / l : m_camRight;
    // Texture position goes by point index, not by length, so unevenly spaced points stretch the
    // texture.
    float u = static_cast<float>(i) / static_cast<float>(n - 1);
    glm::vec3 half = side * (widthAt(i) * 0.5f);
    glm::vec4 c = colorAt(i);
    g.verts.push_back({pts[i] + half, {u, 1.0f}, c});
    g.verts.push_back({pts[i] - half, {u, 0.0f}, c});
  }
  for (uint32_t i = 0; i + 1 < n; ++i) {
    // With base 0, the second gap starts at vertex 2 and gives triangles 2, 3, 4 and 3, 5, 4.
    uint32_t a = base + 2 * i;
    g.idx.insert(g.idx.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
  }
}

void CameraPass::drawLine(LineRenderer* lr, const Material& m) {
  std::vector<glm::vec3> pts = lr->worldPositions();
  // A closed line repeats its first point at the end; with only two points that would just run
  // back over itself.
  if (lr->loop && pts.size() > 2) pts.push_back(pts.front());
  // Index of the last point, at least 1 so the fractions below never divide by zero. With five
  // points it is 4, and the middle one gets 2 / 4 = 0.5.
  float last = static_cast<float>(std::max<size_t>(pts.size(), 2) - 1);
  strip(
      pts, [&](size_t i) { return lr->startWidth + (lr->endWidth - lr->startWidth) * (static_cast<float>(i) / last); },
      [&](size_t i) { return lr->startColor + (lr->endColor - lr->startColor) * (static_cast<float>(i) / last); });
  flushSprites(m, m.mainTexture.get());
}

// Like a line, except that width and colour follow each point's age instead of its index.
void CameraPass::drawTrail(TrailRenderer* tr, const Material& m) {
  std::vector<glm::vec3> pts = tr->ribbon();
  if (pts.size() < 2) return;
  // Fraction along the trail by age: the head is 0, each point its age.
  std::vector<float> f(pts.size(), 0.0f);
  const auto& dropped = tr->points();
  size_t j = 1;
  // Walks the dropped points from newest to oldest and matches them to the ribbon by position. For
  // ribbon head, C, B and dropped A, B, C, C fills entry 1 and B entry 2, then the walk stops
  // before A. A point that does not match is passed over without advancing.
  for (auto p = dropped.rbegin(); p != dropped.rend() && j < pts.size(); ++p)
    if (glm::distance(p->position, pts[j]) <= 1e-5f) f[j++] = tr->ageFraction(p->born);
  strip(
      pts, [&](size_t i) { return tr->startWidth + (tr->endWidth - tr->startWidth) * f[i]; },
      [&](size_t i) { return tr->colorGradient.evaluate(f[i]); });
  flushSprites(m, m.mainTexture.get());
}

// Builds one camera-facing, flat or stretched quad per visible particle and draws the whole system
// in a single call.
void CameraPass::drawParticles(ParticleSystem* ps, const Material& m) {
  const auto& parts = ps->particles();
  // Sorting indices leaves the system's own particles in place and lets positions and depths be
  // looked up by the same number.
  std::vector<uint32_t> order(parts.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::vector<glm::vec3> world(parts.size());
  for (size_t i = 0; i < parts.size(); ++i) world[i] = ps->worldPosition(parts[i]);
  // Alpha-blended particles are drawn far to near; additive ones need no order.
  if (m.getInt("_DstBlend") == 10) {
    std::vector<float> depth(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) depth[i] = glm::dot(world[i] - m_camPos, m_camFwd);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return depth[a] > depth[b]; });
  }
  const glm::mat4& toWorld = ps->transform().localToWorld();
  for (uint32_t i : order) {
    const auto& p = parts[i];
    float size = ps->currentSize(p);
    if (size <= 0.0f) continue;
    glm::vec4 c = ps->currentColor(p);
    if (c.a <= 0.0f) continue;
    glm::vec3 right, up;
    if (ps->renderMode == ParticleSystem::Stretched) {
      // Local velocities are taken to world space with w = 0, so the transform's position does not
      // add to them.
      glm::vec3 v = ps->simulationSpace == ParticleSystem::World ? p.velocity : glm::vec3(toWorld * glm::vec4(p.velocity, 0.0f));
      float speed = glm::length(v);
      // A particle at rest has no direction of its own and stretches along the camera's up
      // instead.
      glm::vec3 axis = speed > 1e-5f ? v / speed : m_camUp;
      glm::vec3 toCam = m_camOrtho ? -m_camFwd : m_camPos - world[i];
      glm::vec3 side = glm::cross(axis, toCam);
      float l = glm::length(side);
      side = l > 1e-8f ? side / l : m_camRight;
      right = side * (size * 0.5f);
      // Half the quad's length. Size 0.2, length scale 2, speed 10 and velocity scale 0.1 give 0.5
      // * (0.4 + 1.0) = 0.7.
      up = axis * (0.5f * (size * ps->lengthScale + speed * ps->velocityScale));
    } else {
      float a = glm::radians(p.rotation), ca = std::cos(a), sa = std::sin(a);
      glm::vec3 r0 = ps->renderMode == ParticleSystem::HorizontalBillboard ? glm::vec3(1, 0, 0) : m_camRight;
      glm::vec3 u0 = ps->renderMode == ParticleSystem::HorizontalBillboard ? glm::vec3(0, 0, 1) : m_camUp;
      // Both axes are turned by the particle's rotation and hold half the size, so the corners lie
      // at plus and minus each. At 90 degrees, right becomes the old up and up the old right
      // negated.
      right = (r0 * ca + u0 * sa) * (size * 0.5f);
      up = (u0 * ca - r0 * sa) * (size * 0.5f);
    }
    auto base = static_cast<uint32_t>(g.verts.size());
    const glm::vec3& q = world[i];
    g.verts.push_back({q - right - up, {0, 0}, c});
    g.verts.push_back({q + right - up, {1, 0}, c});
    g.verts.push_back({q + right + up, {1, 1}, c});
    g.verts.push_back({q - right + up, {0, 1}, c});
    g.idx.insert(g.idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  // Counts all live particles, including those skipped above for having no size or no alpha.
  m_stats.particles += static_cast<int>(parts.size());
  // The system's own texture comes first, then the material's, then the soft dot.
  const Texture* tex = ps->texture ? ps->texture.get() : m.mainTexture ? m.mainTexture.get() : m_dot.get();
  flushSprites(m, tex);
}

// Fills the view with one triangle and no depth writes, so items drawn afterwards still meet the
// cleared depth. It bypasses useProgram() and must therefore reset the remembered program and
// material at the end.
void CameraPass::drawSky(bool behindDepth) {
  if (behindDepth) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);  // on the far plane: passes only where the clear's 1 is left
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  // 30000 stars or more give full density; 3000 give 0.1.
  const float stars = std::clamp(static_cast<float>(m_env.stars) / 30000.0f, 0.0f, 1.0f);
  // The plain sky is used only when there are no stars to show.
  GlProgram& sky = m_rs.cheapLighting() && m_rs.leanVariants() && !(stars > 0.0f) ? g.skyPlain : g.sky;
  sky.use();
  sky.set("uInvViewProj", glm::inverse(m_viewProj));
  sky.set("uCamPos", m_camPos);
  sky.set("uTop", glm::vec3(m_env.skyTopColor));
  sky.set("uHorizon", glm::vec3(m_env.skyHorizonColor));
  sky.set("uOrtho", m_cam->orthographic ? 1.0f : 0.0f);
  sky.set("uStarDensity", stars);
  // The triangle has no vertex buffers, but core GL still wants a vertex array bound for the draw.
  glBindVertexArray(g.emptyVao);
  m_rs.tap(RenderSystem::TapCall::DrawArrays, 3);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++m_stats.drawCalls;
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  m_curProg = nullptr;  // the next item sets its program and state again
  m_curMat = nullptr;
}
