#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/ui/Rect.h"

class Canvas;
class Graphic;
class Texture;

// Draws the canvases over the 3D frame as one of the render system's
// overlays: textured quads batched by texture and clip rectangle, canvases
// bottom first (Canvas::sortedForDrawing), each tree in hierarchy order.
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

  ~UIRenderer();

 private:
  UIRenderer() = default;
  struct Vertex {
    glm::vec3 pos;
    glm::vec2 uv;
    glm::vec4 col;
  };
  bool ensureGl();
  void drawCanvas(Canvas* c);
  void flush();

  struct Gl;
  std::unique_ptr<Gl> m_gl;
  uint32_t m_ctx = 0;
  std::vector<Vertex> m_verts;
  const Texture* m_batchTex = nullptr;
  bool m_batchClip = false;
  Rect m_batchRect;
  int m_drawCalls = 0;
  int m_quads = 0;
};
