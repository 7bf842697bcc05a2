/*
 * Turns a string into one textured quad in the object's local units. populate chooses a font size,
 * rasterises the text at the screen's pixel density and places the block in the rectangle by its
 * alignment. The fitted size and the raster are each cached with a key of their inputs, so
 * repeated calls with unchanged values skip the measuring and rasterising.
 */
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Texture.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/RectLayout.h"

REGISTER_COMPONENT(Text) {
  t.base<Graphic>();
  // Words given in content (an override's too) replace a key set before.
  t.field("text", &Text::text, +[](Text& x) { x.textKey.clear(); });
  t.field("key", &Text::textKey, +[](Text& x) { x.refreshKey(); });
  t.field("font", &Text::font);
  t.field("fontSize", &Text::fontSize, 0, 1024);
  t.field("fontStyle", &Text::fontStyle);
  t.field("alignment", &Text::alignment);
  t.field("lineSpacing", &Text::lineSpacing);
  t.field("outlineDistance", &Text::outlineDistance, 0.0f, 64.0f);
  t.field("outlineColor", &Text::outlineColor);
  t.field("bestFit", &Text::bestFit);
  t.field("minFontSize", &Text::minFontSize, 0, 1024);
}

namespace {
Text::KeyLookup s_keyLookup = nullptr;
}

void Text::setKeyLookup(KeyLookup lookup) { s_keyLookup = lookup; }

// With no key or no lookup set, the current text stays as it is.
void Text::refreshKey() {
  if (!textKey.empty() && s_keyLookup) text = s_keyLookup(textKey);
}

// Scales the size by the tighter of the width and height ratios, then steps down. Text measuring
// 300x50 at size 40 in a 200x100 rectangle gives k = 0.667 and starts at 26. A side of zero or
// less sets no limit. The result can still overflow when the minimum size or the eighth step is
// reached.
int Text::effectiveFontSize() const {
  if (!bestFit || text.empty() || fontSize <= 0) return fontSize;
  Rect r = RectLayout::localRect(gameObject());
  FitKey key{text, font, fontSize, minFontSize, fontStyle, lineSpacing, glm::vec2(r.width, r.height)};
  // FitKey has to hold every input that affects the measurement, or a stale size is returned. A
  // negative m_fitSize means nothing is cached.
  if (m_fitSize >= 0 && key == m_fitKey) return m_fitSize;
  glm::ivec2 m = Font::measure(text, spec(fontSize));
  float k = 1.0f;
  if (m.x > 0 && r.width > 0 && m.x > r.width) k = std::min(k, r.width / static_cast<float>(m.x));
  if (m.y > 0 && r.height > 0 && m.y > r.height) k = std::min(k, r.height / static_cast<float>(m.y));
  int size = static_cast<int>(std::floor(static_cast<float>(fontSize) * k));
  // Glyph widths do not scale exactly with the size: step down until it fits.
  const int floorSize = std::min(minFontSize, fontSize);
  for (int tries = 0; k < 1.0f && size > floorSize && tries < 8; ++tries) {
    glm::ivec2 at = Font::measure(text, spec(size));
    if ((r.width <= 0 || at.x <= r.width) && (r.height <= 0 || at.y <= r.height)) break;
    --size;
  }
  m_fitKey = std::move(key);
  m_fitSize = std::max(std::min(minFontSize, fontSize), size);
  return m_fitSize;
}

Font::Spec Text::spec(int pixelSize) const {
  Font::Spec s;
  s.family = font;
  s.size = pixelSize;
  s.style = fontStyle;
  s.lineSpacing = lineSpacing;
  return s;
}

float Text::preferredWidth() const {
  if (text.empty() || fontSize <= 0) return 0;
  return static_cast<float>(Font::measure(text, spec(fontSize)).x);
}

float Text::preferredHeight() const {
  if (fontSize <= 0) return 0;
  // A space stands in for empty text, so it keeps the height of one line although its preferred
  // width is 0.
  return static_cast<float>(Font::measure(text.empty() ? " " : text, spec(fontSize)).y);
}

const Texture* Text::populate(std::vector<UIQuad>& out, float pixelsPerUnit) {
  if (text.empty() || fontSize <= 0 || pixelsPerUnit <= 0) return nullptr;
  int size = effectiveFontSize();
  int px = std::clamp(static_cast<int>(std::lround(static_cast<float>(size) * pixelsPerUnit)), 1, 1024);
  // Scaled by the same ratio as the glyphs: size 24 at 1.5 pixels per unit gives px 36, and a
  // distance of 2 becomes 3 pixels.
  int outlinePx = outlineDistance > 0 ? std::clamp(static_cast<int>(std::lround(outlineDistance * px / size)), 1, px) : 0;
  // Alignment counts in rows of three, column by remainder and row by division: 5 is right (2) and
  // middle (1).
  int h = alignment % 3;
  // Without an outline the glyphs are baked white, so a colour change needs no new raster. With
  // one, the fill's RGB is in the pixels and only alpha is left to the vertices.
  const bool tinted = outlinePx == 0;  // coloured by the vertices
  Color fill = tinted ? Color(1, 1, 1, 1) : Color(color.r, color.g, color.b, 1.0f);
  Color outline = tinted ? Color(0, 0, 0, 0) : outlineColor;
  const bool same = m_hasRasterKey && m_rasterKey.px == px && m_rasterKey.style == fontStyle &&
                    m_rasterKey.hAlign == h && m_rasterKey.outlinePx == outlinePx &&
                    m_rasterKey.lineSpacing == lineSpacing && m_rasterKey.fill == fill &&
                    m_rasterKey.outline == outline && m_rasterKey.text == text && m_rasterKey.font == font;
  if (!same) {
    // Stored before rasterising, so a text that fails is not tried again until one of its inputs
    // changes.
    m_rasterKey = RasterKey{text, font, px, fontStyle, h, outlinePx, lineSpacing, fill, outline};
    m_hasRasterKey = true;
    m_rasterPx = px;
    if (!Font::rasterise(text, spec(px), h, fill, outline, outlinePx, m_metrics)) {
      m_raster.reset();
    } else {
      if (!m_raster || m_raster->width() != m_metrics.width || m_raster->height() != m_metrics.height) {
        m_raster = std::make_shared<Texture>(m_metrics.width, m_metrics.height);
        m_raster->mipmaps = false;
        m_raster->resourcePath = "(text)";
      }
      // The texture takes the raster's pixels: one copy of them, not two,
      // and none once the GPU has them (they can be rasterised again).
      m_raster->replacePixels(std::move(m_metrics.rgba), [text = text, s = spec(px), h, fill, outline, outlinePx] {
        // Works from captured copies, not from this Text, whose fields may have changed by the
        // time the pixels are needed again.
        Font::Raster again;
        Font::rasterise(text, s, h, fill, outline, outlinePx, again);
        return std::move(again.rgba);
      });
      // Releases the buffer only; width, height and pad are still read below and by later calls
      // that reuse the raster.
      std::vector<uint8_t>().swap(m_metrics.rgba);
    }
  }
  if (!m_raster) return nullptr;

  // Taken from the real raster size, since px was rounded and clamped: size 25 at 1.5 gives 38
  // pixels, so 1.52 rather than 1.5.
  float ppu = static_cast<float>(m_rasterPx) / static_cast<float>(size);
  float pad = m_metrics.pad / ppu;
  // The padding is left out here, so alignment applies to the text block and the outline extends
  // beyond it.
  float w = (m_metrics.width - 2 * m_metrics.pad) / ppu;
  float hh = (m_metrics.height - 2 * m_metrics.pad) / ppu;
  Rect r = RectLayout::localRect(gameObject());
  int v = alignment / 3;
  float bx = h == 0 ? r.xMin() : h == 1 ? r.center().x - w * 0.5f : r.xMax() - w;
  float top = v == 0 ? r.yMax() : v == 1 ? r.center().y + hh * 0.5f : r.yMin() + hh;
  glm::vec2 p0(bx - pad, top - hh - pad), p1(bx + w + pad, top + pad);
  Color c = (tinted ? color : Color(1, 1, 1, color.a)) * tint;
  UIQuad quad;
  quad.pos[0] = {p0.x, p0.y};
  quad.pos[1] = {p0.x, p1.y};
  quad.pos[2] = {p1.x, p1.y};
  quad.pos[3] = {p1.x, p0.y};
  quad.uv[0] = {0, 0};
  quad.uv[1] = {0, 1};
  quad.uv[2] = {1, 1};
  quad.uv[3] = {1, 0};
  for (auto& col : quad.col) col = c;
  out.push_back(quad);
  return m_raster.get();
}
