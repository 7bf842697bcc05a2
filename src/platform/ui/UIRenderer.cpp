#include "platform/ui/UIRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/base/Log.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/GlProgram.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Texture.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/Text.h"
#include "platform/ui/UI.h"

namespace {

const char* kVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_col;
layout(location = 3) in vec4 a_slot;
uniform mat4 u_mvp;
out vec2 v_uv;
out vec4 v_col;
flat out vec4 v_slot;
void main() {
  v_uv = a_uv;
  v_col = a_col;
  v_slot = a_slot;
  gl_Position = u_mvp * vec4(a_pos, 1.0);
}
)";

const char* kFragment = R"(
in vec2 v_uv;
in vec4 v_col;
flat in vec4 v_slot;
uniform sampler2D u_tex;
uniform float u_inv;
out vec4 o_color;
void main() {
  // A label's slot in an atlas page, in texels: the quad's own 0..1 is
  // interpolated as for its own texture and scaled only here, so it samples
  // the texels its own texture would.
  o_color = texture(u_tex, (v_uv * v_slot.zw + v_slot.xy) * u_inv) * v_col;
}
)";

// Quads with no texture: the white texel times the colour is the colour, so
// the same pixels come out without a texture fetch per pixel (software GL
// spends most of a plain bar's time sampling).
const char* kFragmentPlain = R"(
in vec2 v_uv;
in vec4 v_col;
flat in vec4 v_slot;
out vec4 o_color;
void main() {
  o_color = v_col;
}
)";

// Upper limit of one batch. A graphic's quads are not split between batches, so those of a single
// graphic must fit within it.
constexpr size_t kMaxQuads = 16384;
// The buffers start small and double as a frame's batch needs (software GL
// keeps each in memory; a screen of buttons needs a few hundred quads).
constexpr size_t kFirstQuads = 1024;

// The press-scale of buttons above `g`, applied about each button's pivot.
glm::mat4 pressScaleAbove(const Graphic* g) {
  // Starts at the graphic's own object and works outwards, so an outer button's scale applies
  // after an inner one's. With the pivot at x = 100 and scale 0.9, a point at 120 lands on 118.
  glm::mat4 m(1.0f);
  for (const SceneObject* o = g->gameObject(); o; o = o->parent()) {
    const Button* b = o->getComponent<Button>();
    if (!b) continue;
    float s = b->visualScale();
    if (s == 1.0f) continue;
    glm::vec3 p = o->transform().position();
    glm::mat4 about = glm::translate(glm::mat4(1.0f), p) * glm::scale(glm::mat4(1.0f), glm::vec3(s)) *
                      glm::translate(glm::mat4(1.0f), -p);
    m = about * m;
  }
  return m;
}

}  // namespace

struct UIRenderer::Gl {
  GlProgram program;
  GlProgram plain;  // built on its first untextured batch
  GLuint vao = 0, vbo = 0, ibo = 0;
  size_t quads = 0;  // what the buffers hold room for
  std::vector<unsigned char> holds;  // the vertex buffer's contents from its start
  std::vector<GLuint> pages;  // the text atlas's
  std::vector<uint8_t> bordered;  // a raster with its edge copied round it, on its way up

  // With the vertex array bound.
  void reserve(size_t n) {
    if (n <= quads) return;
    size_t cap = quads ? quads : kFirstQuads;
    while (cap < n) cap *= 2;
    cap = std::min(cap, kMaxQuads);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(cap * 4 * sizeof(Vertex)), nullptr, GL_DYNAMIC_DRAW);
    holds.clear();
    std::vector<uint32_t> idx;
    idx.reserve(cap * 6);
    for (uint32_t q = 0; q < cap; ++q)
      for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) idx.push_back(q * 4 + k);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                 GL_STATIC_DRAW);
    quads = cap;
  }
};

UIRenderer& UIRenderer::instance() {
  static UIRenderer r;
  return r;
}

UIRenderer::~UIRenderer() = default;  // GL names go with their context

void UIRenderer::install() {
  // Repeated calls add the overlay only once.
  static bool done = false;
  if (done) return;
  done = true;
  RenderSystem::instance().addOverlay([] { UIRenderer::instance().draw(); }, 0);
}

bool UIRenderer::ensureGl() {
  RenderSystem& rs = RenderSystem::instance();
  if (!rs.hasContext()) return false;
  if (m_gl && m_ctx == rs.contextGeneration()) return m_gl->program.valid();
  m_gl = std::make_unique<Gl>();  // a new context: old names are gone
  m_atlas.clear();
  m_ctx = rs.contextGeneration();
  std::string err;
  if (!m_gl->program.build(kVertex, kFragment, err)) {
    Log::error("ui: cannot build the UI shader: " + err);
    return false;
  }
  m_gl->plain.buildOnFirstUse(kVertex, kFragmentPlain, nullptr, "ui plain");
  glGenVertexArrays(1, &m_gl->vao);
  glGenBuffers(1, &m_gl->vbo);
  glGenBuffers(1, &m_gl->ibo);
  glBindVertexArray(m_gl->vao);
  m_gl->reserve(kFirstQuads);
  glBindBuffer(GL_ARRAY_BUFFER, m_gl->vbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, col)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, slot)));
  glBindVertexArray(0);
  return true;
}

namespace {

// How many batches back a quad looks for one it may join: enough for a
// screen of buttons, bounded for a long list.
constexpr size_t kLookBack = 48;

// Quads of a batch looked at one by one; a bigger batch whose bounds meet
// a quad counts as covering it (a long list stays linear).
constexpr size_t kBoxScan = 32;

// Anything blended over where `a` draws needs `a` drawn first.
bool anyOverlaps(const std::vector<Rect>& boxes, const Rect& bounds, const Rect& a) {
  if (!bounds.overlaps(a)) return false;
  if (boxes.size() > kBoxScan) return true;
  for (const Rect& b : boxes)
    if (b.overlaps(a)) return true;
  return false;
}

}  // namespace

void UIRenderer::place(size_t firstBatch, const Texture* tex, int page, const Rect* clip, const Vertex* v,
                       const Rect& box) {
  auto same = [&](const Batch& b) {
    return b.tex == tex && b.page == page && b.clip == (clip != nullptr) && (!clip || b.rect == *clip) &&
           b.verts.size() < kMaxQuads * 4;
  };
  Batch* into = nullptr;
  for (size_t i = m_batchCount; i > firstBatch && m_batchCount - i < kLookBack; --i) {
    Batch& b = m_batches[i - 1];
    if (same(b)) {
      into = &b;
      break;
    }
    if (anyOverlaps(b.boxes, b.bounds, box)) break;
  }
  if (!into) {
    if (m_batchCount == m_batches.size()) m_batches.emplace_back();
    into = &m_batches[m_batchCount++];
    into->tex = tex;
    into->page = page;
    into->clip = clip != nullptr;
    if (clip) into->rect = *clip;
    into->verts.clear();
    into->boxes.clear();
    into->bounds = box;
  }
  into->verts.insert(into->verts.end(), v, v + 4);
  into->boxes.push_back(box);
  into->bounds = Rect::fromMinMax(glm::min(into->bounds.min(), box.min()), glm::max(into->bounds.max(), box.max()));
}

void UIRenderer::collect(Canvas* canvas) {
  Camera* cam = canvas->eventCamera();
  float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
  CanvasDraw d;
  d.cam = cam;
  d.world = canvas->renderMode == Canvas::WorldSpace;
  d.mvp = cam ? cam->projectionMatrix() * cam->worldToCameraMatrix() : glm::ortho(0.0f, sw, 0.0f, sh, -1e5f, 1e5f);
  d.firstBatch = m_batchCount;
  const glm::vec4 view = cam ? cam->pixelRect() : glm::vec4(0, 0, sw, sh);
  // The window pixels a quad may touch, a pixel round them; one crossing
  // the camera's plane may touch any.
  auto boxOf = [&](const glm::vec3* w) {
    glm::vec2 mn(1e30f), mx(-1e30f);
    for (int i = 0; i < 4; ++i) {
      glm::vec2 p(w[i]);
      if (cam) {
        glm::vec4 c = d.mvp * glm::vec4(w[i], 1.0f);
        if (!(c.w > 1e-6f)) return Rect(-1e30f, -1e30f, 2e30f, 2e30f);
        p = glm::vec2(view.x + (c.x / c.w * 0.5f + 0.5f) * view.z, view.y + (c.y / c.w * 0.5f + 0.5f) * view.w);
      }
      mn = glm::min(mn, p);
      mx = glm::max(mx, p);
    }
    return Rect::fromMinMax(mn - 1.0f, mx + 1.0f);
  };

  std::vector<UIQuad> quads;
  UI::forEachGraphic(canvas, [&](Graphic* g, const Rect* clip) {
    if (clip && (clip->width <= 0 || clip->height <= 0)) return;
    glm::mat4 m = pressScaleAbove(g) * g->transform().localToWorld();
    // Screen pixels per local unit, so texts rasterise at their drawn size.
    glm::vec3 o(m * glm::vec4(0, 0, 0, 1)), x(m * glm::vec4(1, 0, 0, 1));
    float ppu = glm::distance(RectLayout::worldToScreen(o, cam), RectLayout::worldToScreen(x, cam));
    quads.clear();
    const Texture* tex = g->populate(quads, ppu);
    if (quads.empty()) return;
    bool isText = dynamic_cast<Text*>(g) != nullptr;
    int page = -1;
    glm::vec4 slot(0, 0, 1, 1);
    if (isText && tex) {
      page = atlasPage(*tex, slot);
      if (page >= 0) tex = nullptr;
    }
    for (const UIQuad& q : quads) {
      // Blended over what is there, a quad with no alpha at any corner
      // changes no pixel (a faded-out full-screen veil would still cost a
      // screenful of blending).
      if (q.col[0].a <= 0.0f && q.col[1].a <= 0.0f && q.col[2].a <= 0.0f && q.col[3].a <= 0.0f) continue;
      glm::vec3 w[4];
      for (int i = 0; i < 4; ++i) w[i] = glm::vec3(m * glm::vec4(q.pos[i], 0.0f, 1.0f));
      if (isText && !cam && std::abs(w[0].x - w[1].x) < 1e-3f && std::abs(w[0].y - w[3].y) < 1e-3f) {
        // Upright text on the screen: land texels on pixels.
        glm::vec3 dd(std::round(w[0].x) - w[0].x, std::round(w[0].y) - w[0].y, 0.0f);
        for (auto& p : w) p += dd;
      }
      Vertex v[4];
      for (int i = 0; i < 4; ++i) {
        v[i] = {w[i], q.uv[i], q.col[i], slot};
      }
      place(d.firstBatch, tex, page, clip, v, boxOf(w));
    }
  });
  d.endBatch = m_batchCount;
  if (d.endBatch > d.firstBatch) m_canvases.push_back(d);
}

void UIRenderer::drawBatch(const Batch& b, const glm::mat4& mvp) {
  GlProgram* want = &m_gl->program;
  if (b.page >= 0) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_gl->pages[static_cast<size_t>(b.page)]);
  } else if (!b.tex && m_gl->plain.ready()) {
    want = &m_gl->plain;
  } else {
    const Texture* tex = b.tex ? b.tex : Texture::white().get();
    GLuint name = RenderSystem::instance().textureName(*tex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
  }
  if (want != m_using) {
    m_using = want;
    want->use();
    want->set("u_mvp", mvp);
    if (want == &m_gl->program) want->set("u_tex", 0);
  }
  if (want == &m_gl->program) want->set("u_inv", b.page >= 0 ? 1.0f / static_cast<float>(m_atlas.pageSide()) : 1.0f);
  if (b.clip) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(std::floor(b.rect.x)), static_cast<GLint>(std::floor(b.rect.y)),
              static_cast<GLsizei>(std::ceil(b.rect.width)), static_cast<GLsizei>(std::ceil(b.rect.height)));
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
  const size_t n = b.verts.size() / 4;
  const size_t total = m_frameVerts.size() / 4;
  if (b.first < m_uploadedFirst || b.first + n > m_uploadedEnd) {
    // Frames of more quads than the buffer holds go up a buffer at a time.
    m_uploadedFirst = b.first;
    m_uploadedEnd = std::min(total, b.first + m_gl->quads);
    upload(m_frameVerts.data() + m_uploadedFirst * 4, (m_uploadedEnd - m_uploadedFirst) * 4);
  }
  const size_t offset = (b.first - m_uploadedFirst) * 6 * sizeof(uint32_t);
  // The vertex range spares GL a look through the indices for it.
  const GLuint lo = static_cast<GLuint>((b.first - m_uploadedFirst) * 4);
  glDrawRangeElements(GL_TRIANGLES, lo, lo + static_cast<GLuint>(n * 4) - 1, static_cast<GLsizei>(n * 6),
                      GL_UNSIGNED_INT, reinterpret_cast<void*>(offset));
  ++m_drawCalls;
  m_quads += static_cast<int>(n);
}

int UIRenderer::atlasPage(const Texture& t, glm::vec4& slot) {
  if (t.filter != Texture::Filter::Linear || t.wrap != Texture::Wrap::Clamp || t.mipmaps) return -1;
  const int w = t.width(), h = t.height();
  TextAtlas::Slot* s = m_atlas.place(t.serial(), w, h, m_frame);
  if (!s) return -1;
  const int side = m_atlas.pageSide();
  while (m_gl->pages.size() < static_cast<size_t>(m_atlas.pages())) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    m_gl->pages.push_back(name);
  }
  if (s->version != t.version()) {
    // The raster with a copy of its edge round it: what clamping its own
    // texture would have sampled past the edge.
    const std::vector<uint8_t>& px = t.pixels();
    const int bw = w + 2, bh = h + 2;
    std::vector<uint8_t>& out = m_gl->bordered;
    out.resize(static_cast<size_t>(bw) * static_cast<size_t>(bh) * 4);
    for (int y = 0; y < bh; ++y) {
      const int sy = std::clamp(y - 1, 0, h - 1);
      const uint8_t* row = px.data() + static_cast<size_t>(sy) * static_cast<size_t>(w) * 4;
      uint8_t* o = out.data() + static_cast<size_t>(y) * static_cast<size_t>(bw) * 4;
      std::memcpy(o, row, 4);
      std::memcpy(o + 4, row, static_cast<size_t>(w) * 4);
      std::memcpy(o + static_cast<size_t>(bw - 1) * 4, row + static_cast<size_t>(w - 1) * 4, 4);
    }
    glBindTexture(GL_TEXTURE_2D, m_gl->pages[static_cast<size_t>(s->page)]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, s->x, s->y, bw, bh, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    s->version = t.version();
    t.releasePixelsIfReloadable();
  }
  slot = glm::vec4(static_cast<float>(s->x + 1), static_cast<float>(s->y + 1), static_cast<float>(w), static_cast<float>(h));
  return s->page;
}

void UIRenderer::upload(const Vertex* v, size_t count) {
  // A HUD that stands still sends the same vertices frame after frame: the
  // buffer keeps them.
  const size_t bytes = count * sizeof(Vertex);
  if (m_gl->holds.size() == bytes && std::memcmp(m_gl->holds.data(), v, bytes) == 0) return;
  glBindBuffer(GL_ARRAY_BUFFER, m_gl->vbo);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), v);
  m_gl->holds.assign(reinterpret_cast<const unsigned char*>(v), reinterpret_cast<const unsigned char*>(v) + bytes);
}

void UIRenderer::forgetKept() {
  m_atlas.clear();
  if (m_gl) m_gl->holds.clear();
}

void UIRenderer::setAtlasPages(int side, int maxPages) {
  m_atlas = TextAtlas(side, maxPages);
  if (!m_gl) return;
  if (!m_gl->pages.empty()) glDeleteTextures(static_cast<GLsizei>(m_gl->pages.size()), m_gl->pages.data());
  m_gl->pages.clear();
}

void UIRenderer::drawCanvas(const CanvasDraw& d) {
  float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
  if (d.cam) {
    glm::vec4 r = d.cam->pixelRect();
    glViewport(static_cast<GLint>(r.x), static_cast<GLint>(r.y), static_cast<GLsizei>(r.z), static_cast<GLsizei>(r.w));
    // World canvases sit among the 3D objects; a camera canvas is a HUD and
    // stays on top even where the scene comes nearer than its plane.
    if (d.world) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LEQUAL);
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(GL_FALSE);
  } else {
    glViewport(0, 0, static_cast<GLsizei>(sw), static_cast<GLsizei>(sh));
    glDisable(GL_DEPTH_TEST);
  }
  m_using = nullptr;  // each canvas sets its matrix
  for (size_t i = d.firstBatch; i < d.endBatch; ++i) drawBatch(m_batches[i], d.mvp);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glViewport(0, 0, static_cast<GLsizei>(sw), static_cast<GLsizei>(sh));
}

void UIRenderer::draw() {
  m_drawCalls = m_quads = 0;
  ++m_frame;
  auto canvases = Canvas::sortedForDrawing();
  if (canvases.empty() || !ensureGl()) return;
  m_batchCount = 0;
  m_canvases.clear();
  for (Canvas* c : canvases) collect(c);
  m_frameVerts.clear();
  for (size_t i = 0; i < m_batchCount; ++i) {
    Batch& b = m_batches[i];
    b.first = m_frameVerts.size() / 4;
    m_frameVerts.insert(m_frameVerts.end(), b.verts.begin(), b.verts.end());
  }
  if (!m_frameVerts.empty()) {
    glBindVertexArray(m_gl->vao);
    m_gl->reserve(m_frameVerts.size() / 4);
    m_uploadedFirst = m_uploadedEnd = 0;
    for (const CanvasDraw& d : m_canvases) drawCanvas(d);
  }
  glBindVertexArray(0);
  glUseProgram(0);
}
