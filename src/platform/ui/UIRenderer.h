#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/ui/Rect.h"
#include "platform/ui/TextAtlas.h"

class Camera;
class Canvas;
class Graphic;
class GlProgram;
class Texture;

// Draws the canvases over the 3D frame as one of the render system's
// overlays: textured quads batched by texture and clip rectangle, canvases
// bottom first (Canvas::sortedForDrawing), each tree in hierarchy order. A
// quad joins an earlier batch of its texture and clip when nothing drawn
// since covers any of its pixels, so the screen is what drawing every quad
// in order would give; the frame's vertices go up in one buffer.
// Overlay canvases draw in screen pixels; camera and world canvases through
// their camera, world ones depth-tested against the scene (camera canvases
// stay on top, as a HUD). Only runs with a GL context.
class UIRenderer {
 public:
  static UIRenderer& instance();
  // Joins the render system's overlays (once).
  static void install();

  void draw();
  // Draw calls and quads of the last draw.
  int lastDrawCalls() const { return m_drawCalls; }
  int lastQuads() const { return m_quads; }
  // Drops the vertices the buffer kept, so the next frame sends them all
  // (a frame drawn from nothing, for tests to compare a kept one against).
  // Also forgets the text atlas, so every label is sent again.
  void forgetKept();
  // The text atlas's page side and most pages (tests make them small to
  // fill them); forgets what the pages held.
  void setAtlasPages(int side, int maxPages);
  int atlasPages() const { return m_atlas.pages(); }

  ~UIRenderer();

 private:
  UIRenderer() = default;
  struct Vertex {
    glm::vec3 pos;
    glm::vec2 uv;
    glm::vec4 col;
    glm::vec4 slot;  // an atlas slot's corner and size in texels; (0, 0, 1, 1) for a quad's own texture
  };
  // Quads of one texture and clip, drawn in one call.
  struct Batch {
    const Texture* tex = nullptr;
    int page = -1;  // an atlas page in place of `tex`
    bool clip = false;
    Rect rect;
    std::vector<Vertex> verts;
    std::vector<Rect> boxes;  // each quad's window pixels, a margin round them
    Rect bounds;
    size_t first = 0;  // its first quad in the frame's buffer
  };
  struct CanvasDraw {
    Camera* cam = nullptr;
    bool world = false;
    glm::mat4 mvp{1.0f};
    size_t firstBatch = 0, endBatch = 0;
  };
  bool ensureGl();
  void collect(Canvas* c);
  void place(size_t firstBatch, const Texture* tex, int page, const Rect* clip, const Vertex* v, const Rect& box);
  void drawCanvas(const CanvasDraw& d);
  void upload(const Vertex* v, size_t count);
  void drawBatch(const Batch& b, const glm::mat4& mvp);
  // The atlas page holding label raster `t`, its pixels sent if they changed; -1: none.
  int atlasPage(const Texture& t, glm::vec4& slot);

  struct Gl;
  std::unique_ptr<Gl> m_gl;
  GlProgram* m_using = nullptr;  // the program bound in this canvas
  uint32_t m_ctx = 0;
  std::vector<Batch> m_batches;  // kept across frames for their capacity
  size_t m_batchCount = 0;
  std::vector<CanvasDraw> m_canvases;
  std::vector<Vertex> m_frameVerts;
  size_t m_uploadedFirst = 0, m_uploadedEnd = 0;  // quads the buffer holds now
  TextAtlas m_atlas;
  uint64_t m_frame = 0;
  int m_drawCalls = 0;
  int m_quads = 0;
};
