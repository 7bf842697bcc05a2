/*
 * Turns an image's rectangle, sprite and fill settings into quads for the caller to draw. The
 * rectangle comes from RectLayout; aspect fitting narrows it first, then the sliced path emits up
 * to nine quads, while the simple and filled paths share a single one. Even when nothing is
 * emitted the sprite is still returned, so an empty list is what means nothing to draw.
 */
#include "platform/ui/Image.h"

#include <algorithm>

#include "platform/render/Texture.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/RectLayout.h"

REGISTER_COMPONENT(Image) {
  t.base<Graphic>();
  t.field("sprite", &Image::sprite);
  t.field("imageType", &Image::type);  // "type" names the component in content
  t.field("border", &Image::border);
  t.field("borderScale", &Image::borderScale);
  t.field("fillMethod", &Image::fillMethod);
  t.field("fillOrigin", &Image::fillOrigin);
  t.field("fillAmount", &Image::fillAmount);
  t.field("preserveAspect", &Image::preserveAspect);
  t.field("gradient", &Image::gradient);
  t.field("gradientTop", &Image::gradientTop);
}

namespace {

// Colours depend on a corner's height between `y0` and `y1`, not on the quad's own edges, so the
// pieces of a sliced image continue one gradient without steps.
void addQuad(std::vector<UIQuad>& out, glm::vec2 p0, glm::vec2 p1, glm::vec2 uv0, glm::vec2 uv1, const Color& bottom,
             const Color& top, float y0, float y1) {
  auto at = [&](float y) {
    // A span of zero height would divide by zero, so it takes the bottom colour.
    float t = y1 > y0 ? std::clamp((y - y0) / (y1 - y0), 0.0f, 1.0f) : 0.0f;
    return glm::mix(bottom, top, t);
  };
  UIQuad q;
  q.pos[0] = {p0.x, p0.y};
  q.pos[1] = {p0.x, p1.y};
  q.pos[2] = {p1.x, p1.y};
  q.pos[3] = {p1.x, p0.y};
  q.uv[0] = {uv0.x, uv0.y};
  q.uv[1] = {uv0.x, uv1.y};
  q.uv[2] = {uv1.x, uv1.y};
  q.uv[3] = {uv1.x, uv0.y};
  q.col[0] = q.col[3] = at(p0.y);
  q.col[1] = q.col[2] = at(p1.y);
  out.push_back(q);
}

}  // namespace

const Texture* Image::populate(std::vector<UIQuad>& out, float pixelsPerUnit) {
  Rect r = RectLayout::localRect(gameObject());
  if (r.width <= 0 || r.height <= 0) return sprite.get();
  Color bottom = drawColor();
  Color top = gradient ? gradientTop * tint : bottom;
  float texW = sprite ? static_cast<float>(sprite->width()) : 1.0f;
  float texH = sprite ? static_cast<float>(sprite->height()) : 1.0f;
  glm::vec2 p0 = r.min(), p1 = r.max();

  if (preserveAspect && type != Sliced && sprite) {
    // A square sprite in a 200 x 100 rectangle: 2 > 1, so the width drops to 100 and the sprite
    // sits centred with 50 free on each side.
    float aspect = texW / texH;
    float w = r.width, h = r.height;
    if (w / h > aspect) w = h * aspect;
    else h = w / aspect;
    glm::vec2 c = r.center();
    p0 = c - glm::vec2(w, h) * 0.5f;
    p1 = c + glm::vec2(w, h) * 0.5f;
  }

  if (type == Sliced && sprite) {
    // Border widths in UI units, shrunk together when the rectangle is smaller.
    glm::vec4 b = border * borderScale;
    // Borders of 30 and 30 in a width of 40 scale by 40 / 60 to 20 each, which leaves a middle of
    // no width.
    float sx = b.x + b.z > r.width ? r.width / (b.x + b.z) : 1.0f;
    float sy = b.y + b.w > r.height ? r.height / (b.y + b.w) : 1.0f;
    b.x *= sx, b.z *= sx, b.y *= sy, b.w *= sy;
    float xs[4] = {p0.x, p0.x + b.x, p1.x - b.z, p1.x};
    float ys[4] = {p0.y, p0.y + b.y, p1.y - b.w, p1.y};
    // Texture coordinates use the unscaled border, so a shrunk edge still shows all of its texels.
    float us[4] = {0, border.x / texW, 1 - border.z / texW, 1};
    float vs[4] = {0, border.y / texH, 1 - border.w / texH, 1};
    // A middle squeezed below its texel count would sample a blurry mip level
    // that bleeds past the edges: it takes a band only as thick as it is drawn.
    auto band = [&](const float* t, const float* p, float texels, float& lo, float& hi) {
      lo = t[1];
      hi = t[2];
      // A middle of 100 texels drawn 10 pixels wide samples just the 10 texels around its centre.
      // The minimum of one pixel keeps the band from collapsing to nothing.
      float drawnPx = std::max(1.0f, (p[2] - p[1]) * pixelsPerUnit);
      if (pixelsPerUnit <= 0 || (hi - lo) * texels <= drawnPx) return;
      float c = (lo + hi) * 0.5f, half = drawnPx / texels * 0.5f;
      lo = c - half;
      hi = c + half;
    };
    float um0, um1, vm0, vm1;
    band(us, xs, texW, um0, um1);
    band(vs, ys, texH, vm0, vm1);
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
        glm::vec2 t0(i == 1 ? um0 : us[i], j == 1 ? vm0 : vs[j]);
        glm::vec2 t1(i == 1 ? um1 : us[i + 1], j == 1 ? vm1 : vs[j + 1]);
        addQuad(out, {xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, t0, t1, bottom, top, p0.y, p1.y);
      }
    return sprite.get();
  }

  glm::vec2 uv0(0.0f), uv1(1.0f);
  if (type == Filled) {
    float f = std::clamp(fillAmount, 0.0f, 1.0f);
    if (f <= 0) return sprite.get();
    int axis = fillMethod == Vertical ? 1 : 0;
    float len = p1[axis] - p0[axis];
    // The corner and its texture coordinate move together, so the sprite is cut and not squeezed.
    // With 0.25 of a 200 wide image from origin 1, the left edge moves to 50 before the right one
    // and its u becomes 0.75.
    if (fillOrigin == 0) {
      p1[axis] = p0[axis] + len * f;
      uv1[axis] = f;
    } else {
      p0[axis] = p1[axis] - len * f;
      uv0[axis] = 1 - f;
    }
  }
  // The gradient spans the full rectangle, so a vertical fill of 0.5 from the bottom ends at the
  // halfway blend.
  addQuad(out, p0, p1, uv0, uv1, bottom, top, r.yMin(), r.yMax());
  return sprite.get();
}
