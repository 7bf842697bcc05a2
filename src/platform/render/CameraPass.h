#pragma once
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/Bounds.h"
#include "platform/render/RenderGl.h"
#include "platform/render/StaticBatcher.h"

class Camera;
class LineRenderer;
class Light;
class Material;
class MeshRenderer;
class ParticleSystem;
class RenderSettings;
class Renderer;
class Texture;
class TrailRenderer;

// One frame's drawing of the cameras into the frame target (internal to the
// renderer). Made once a frame with what every camera shares (sun, ambient,
// fog, the shadow map); draw() then does one camera: clear inside its
// rectangle, cull and sort what it sees, and hand each item to the drawer of
// its renderer kind, changing programs and state only when they must.
class CameraPass {
 public:
  CameraPass(RenderSystem& rs, RenderSystem::Gl& g, RenderSystem::Stats& stats, const RenderSystem::Shadow& shadow,
             const StaticBatcher& batcher, const RenderSettings& env, const Light* sun, uint32_t ctx);
  void draw(Camera* cam, const std::vector<Renderer*>& renderers);

 private:
  struct Item {
    Renderer* r;  // null for a static batch
    const Material* m;
    int queue;
    float dist;
    const StaticBatcher::Batch* batch = nullptr;
    float perPixel = 0.0f;  // world units a pixel spans at its nearest point; 0: draw in full
    // A mesh renderer's: the version of its mesh to draw, mirrored, takes shadows.
    const Mesh* mesh = nullptr;
    int mirror = 0;
    bool receive = false;
    bool fog = false;  // the fog may reach it (lean variants at Low)
    // Copies drawn with this one in its instanced draw (counting itself), from
    // copy `first` of the instance buffer; the others are `absorbed`.
    uint32_t copies = 0, first = 0;
    bool absorbed = false;
    // Opaque but blending or not writing depth: its place in the order shows.
    bool ordered = false;
  };
  // Clears the camera's rectangle; true when it wants the sky drawn.
  bool clear(Camera* cam);
  void collect(Camera* cam, const std::vector<Renderer*>& renderers);
  // Opaque mesh items alike in mesh, material, mirroring, shadows taken and
  // fog become one instanced draw at the nearest one's place, nearest copy first.
  void groupCopies();
  // Which program's camera uniforms are set this camera.
  enum Slot {
    kStandard, kUnlit, kSprite, kUntextured, kStandardInst, kUnlitInst, kUntexturedInst,
    kCheap,  // then each cheaply lit variant, one by one and instanced
    kSlots = kCheap + 2 * (render_detail::kCheapAll + 1)
  };
  void useProgram(GlProgram& p, Slot slot);
  void bindTexture(const Texture* t);
  void drawItem(const Item& it);
  void drawMesh(const Item& it);
  // False when no shadow in the map can fall on something within `b`.
  bool receives(const Bounds& b) const;
  // The program for `m` (instanced or not), with the material's uniforms and draw state.
  GlProgram& useMaterial(const Material& m, int mirror, bool instanced, bool receiveShadows, bool fog);
  // The cheaply lit variant (CheapVariant bits) a lit draw needs.
  static unsigned cheapVariant(const Material& m, bool untextured, bool receiveShadows, bool fog);
  // False when the fog cannot reach anything within `b` (or is off).
  bool fogged(const Bounds& b) const;
  void drawMeshAt(const Mesh& mesh, const glm::mat4& model, bool receiveShadows, const Material& m, int mirror,
                  bool fog);
  void drawLine(LineRenderer* lr, const Material& m);
  void drawTrail(TrailRenderer* tr, const Material& m);
  void drawParticles(ParticleSystem* ps, const Material& m);
  void drawSky(bool behindDepth);
  // A camera-facing ribbon through points with per-point width and colour.
  template <class WidthAt, class ColorAt>
  void strip(const std::vector<glm::vec3>& pts, WidthAt widthAt, ColorAt colorAt);
  void flushSprites(const Material& m, const Texture* tex);

  RenderSystem& m_rs;
  RenderSystem::Gl& g;
  RenderSystem::Stats& m_stats;
  const RenderSystem::Shadow& m_shadow;
  const StaticBatcher& m_batcher;
  const RenderSettings& m_env;
  uint32_t m_ctx;
  // The same for every camera of the frame.
  glm::vec3 m_sunDir, m_sunColor, m_ambSky, m_ambGround;
  glm::vec4 m_fog;
  std::shared_ptr<Texture> m_white, m_dot;
  // The camera being drawn.
  Camera* m_cam = nullptr;
  glm::mat4 m_viewProj{1.0f};
  glm::vec3 m_camPos{0.0f}, m_camRight{1, 0, 0}, m_camUp{0, 1, 0}, m_camFwd{0, 0, 1};
  bool m_camOrtho = false;
  float m_viewHeight = 1.0f;  // pixels
  std::vector<Item> m_opaque, m_transparent;
  GlProgram* m_curProg = nullptr;
  const Material* m_curMat = nullptr;
  int m_curMirror = -1;
  bool m_cameraSet[kSlots] = {};
};
