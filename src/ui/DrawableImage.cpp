/*
 * Turns pointer movement over an image into strokes in a texture. update() follows the press,
 * converts the pointer to the image's local coordinates and passes it to current_brush, which is
 * PenBrush by default. A pen step copies the texture into cur_colors, marks square dabs there and
 * copies the result back, so the Mark and ColourBetween functions show nothing until
 * ApplyMarkedPixelChanges runs. ColourPixels and ResetCanvas write to the texture directly.
 */
#include "ui/DrawableImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Utils.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Texture.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/UI.h"

REGISTER_COMPONENT(DrawableImage) {
  t.field("uiCamera", &DrawableImage::uiCamera);
  t.field("Pen_Colour", &DrawableImage::Pen_Colour);
  t.field("Pen_Width", &DrawableImage::Pen_Width, 0, 256);
  t.field("Drawing_Layers", &DrawableImage::Drawing_Layers);
  t.field("Reset_Canvas_On_Play", &DrawableImage::Reset_Canvas_On_Play);
  t.field("Reset_Colour", &DrawableImage::Reset_Colour);
}

Ref<DrawableImage> DrawableImage::drawable;

// The pixel copy is moved to and from the texture as raw RGBA bytes.
static_assert(sizeof(glm::u8vec4) == 4);

namespace {
glm::u8vec4 toBytes(const Color& c) {
  // Clamping keeps the value inside a byte, and adding 0.5 makes the truncating cast round: 0.5
  // becomes 127.5, then 128.
  glm::vec4 v = glm::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f;
  return glm::u8vec4(v);
}
}  // namespace

int32_t DrawableImage::pixelWidth() const { return drawable_texture ? drawable_texture->width() : 0; }
int32_t DrawableImage::pixelHeight() const { return drawable_texture ? drawable_texture->height() : 0; }

void DrawableImage::awake() {
  drawable = Ref<DrawableImage>(this);
  current_brush = [this](glm::vec2 p) { PenBrush(p); };
  Image* img = getComponent<Image>();
  // Painting a shared sprite would paint every image that shows it: the
  // image gets a copy of its own.
  std::shared_ptr<Texture> tex;
  if (img && img->sprite) {
    tex = std::make_shared<Texture>(img->sprite->width(), img->sprite->height());
    tex->pixels() = img->sprite->pixels();
  } else {
    glm::vec2 s = RectLayout::size(gameObject());
    tex = std::make_shared<Texture>(static_cast<int>(s.x), static_cast<int>(s.y));
  }
  tex->mipmaps = false;
  tex->resourcePath = "(drawable " + name() + ")";
  if (img) img->sprite = tex;
  // Image, drawable_texture and drawable_sprite share this one texture, so a write through any of
  // them shows in the image.
  drawable_texture = tex;
  drawable_sprite = tex;
  // The reset picture is fixed here. Changing Reset_Colour later has no effect on ResetCanvas
  // unless this array is filled again.
  clean_colours_array.assign(static_cast<size_t>(pixelWidth()) * static_cast<size_t>(pixelHeight()), Reset_Colour);
  if (Reset_Canvas_On_Play) ResetCanvas();
}

void DrawableImage::ResetCanvas() {
  if (drawable_texture) {
    std::vector<uint8_t>& px = drawable_texture->pixels();
    const size_t n = std::min(clean_colours_array.size(), px.size() / 4);
    for (size_t i = 0; i < n; ++i) {
      glm::u8vec4 c = toBytes(clean_colours_array[i]);
      px[i * 4] = c.r;
      px[i * 4 + 1] = c.g;
      px[i * 4 + 2] = c.b;
      px[i * 4 + 3] = c.a;
    }
    drawable_texture->markChanged();
  }
  // The recorded points belong to the erased drawing, so they go with it, even when there is no
  // texture.
  _points.clear();
}

void DrawableImage::SetPenBrush() {
  current_brush = [this](glm::vec2 p) { PenBrush(p); };
}

void DrawableImage::readPixels() {
  cur_colors.resize(static_cast<size_t>(pixelWidth()) * static_cast<size_t>(pixelHeight()));
  if (!drawable_texture) return;
  const std::vector<uint8_t>& px = drawable_texture->pixels();
  std::memcpy(cur_colors.data(), px.data(), std::min(cur_colors.size() * 4, px.size()));
}

void DrawableImage::PenBrush(glm::vec2 world_point) {
  const glm::vec2 size = RectLayout::size(gameObject());
  // Local coordinates start at the centred pivot, pixels at a corner, hence the shift by half the
  // size. On a 200 by 100 image, (0, 0) becomes (100, 50) and (-100, -50) becomes (0, 0). Nothing
  // is scaled: one UI unit counts as one pixel.
  const glm::vec2 p = world_point + size * 0.5f;
  readPixels();
  if (!_stroking)
    MarkPixelsToColour(p, Pen_Width, Pen_Colour);
  else
    ColourBetween(previous_drag_position, p, Pen_Width, Pen_Colour);
  ApplyMarkedPixelChanges();
  previous_drag_position = p;
  _stroking = true;
}

void DrawableImage::MarkPixelsToColour(glm::vec2 center_pixel, int32_t pen_thickness, const Color& color_of_pen) {
  const int32_t cx = static_cast<int32_t>(center_pixel.x);
  const int32_t cy = static_cast<int32_t>(center_pixel.y);
  const int32_t w = pixelWidth();
  for (int32_t x = cx - pen_thickness; x <= cx + pen_thickness; ++x) {
    // Columns must be checked here, because the flat index would wrap into a neighbouring row: at
    // width 100, x = 100 and y = 2 give 300, which is pixel (0, 3).
    if (x < 0 || x >= w) continue;
    for (int32_t y = cy - pen_thickness; y <= cy + pen_thickness; ++y) MarkPixelToChange(x, y, color_of_pen);
  }
}

// Lays about one dab per pixel of distance: points 4 pixels apart step by 0.25 and get five dabs.
// Points less than a pixel apart get just the dab at the start; the next pen step begins at the
// end point.
void DrawableImage::ColourBetween(glm::vec2 start_point, glm::vec2 end_point, int32_t width, const Color& color) {
  const float d = glm::distance(start_point, end_point);
  // Equal points: 1 / 0 steps straight past the end after the first dab.
  const float step = 1.0f / d;
  for (float f = 0; f <= 1; f += step) MarkPixelsToColour(start_point + (end_point - start_point) * f, width, color);
}

// Drops rows above or below the image through the index range. It does not check x, so the caller
// must keep x inside the width.
void DrawableImage::MarkPixelToChange(int32_t x, int32_t y, const Color& color) {
  const int64_t i = static_cast<int64_t>(y) * pixelWidth() + x;
  if (i < 0 || i >= static_cast<int64_t>(cur_colors.size())) return;
  cur_colors[static_cast<size_t>(i)] = toBytes(color);
}

void DrawableImage::ApplyMarkedPixelChanges() {
  if (!drawable_texture) return;
  std::vector<uint8_t>& px = drawable_texture->pixels();
  std::memcpy(px.data(), cur_colors.data(), std::min(cur_colors.size() * 4, px.size()));
  drawable_texture->markChanged();
}

// Bypasses cur_colors. The next pen step picks the change up when it reads the texture, but a call
// between readPixels and ApplyMarkedPixelChanges would be overwritten.
void DrawableImage::ColourPixels(glm::vec2 center_pixel, int32_t pen_thickness, const Color& color_of_pen) {
  if (!drawable_texture) return;
  const int32_t cx = static_cast<int32_t>(center_pixel.x);
  const int32_t cy = static_cast<int32_t>(center_pixel.y);
  const glm::u8vec4 c = toBytes(color_of_pen);
  for (int32_t x = cx - pen_thickness; x <= cx + pen_thickness; ++x)
    for (int32_t y = cy - pen_thickness; y <= cy + pen_thickness; ++y) drawable_texture->setPixel(x, y, c.r, c.g, c.b, c.a);
  drawable_texture->markChanged();
}

glm::vec2 DrawableImage::WorldToPixelCoordinates(const glm::vec3& world_position) {
  const glm::vec3 l = transform().inverseTransformPoint(world_position);
  const float unitsWide = RectLayout::size(gameObject()).x;
  const float w = static_cast<float>(pixelWidth());
  const float h = static_cast<float>(pixelHeight());
  // Pixels per local unit, taken from the width and used for both axes. At scale 1, a 200 by 100
  // texture on a rectangle 100 units wide gives 2, so local (10, -5) maps to (120, 40). A
  // rectangle without width maps everything to the centre.
  const float k = unitsWide > 0 ? w / unitsWide * transform().localScale().x : 0.0f;
  return {std::nearbyint(w / 2 + l.x * k), std::nearbyint(h / 2 + l.y * k)};
}

bool DrawableImage::pointerHitsImage() const {
  const glm::vec2 screen(Input::mousePosition());
  // The image may stand anywhere in the hit list, so another graphic in front of it does not stop
  // the painting.
  for (Graphic* g : UI::raycastAll(screen))
    if (g->gameObject() == gameObject()) return true;
  return false;
}

void DrawableImage::update() {
  const bool held = Input::getMouseButton(0);
  // The begin callback comes before the first dab of the same frame. The end callback below needs
  // a press that began on the image, but the release may happen anywhere.
  if (Input::getMouseButtonDown(0) && pointerHitsImage()) {
    _touchDown = true;
    if (_callback) _callback(0);
  }
  if (!held) {
    previous_drag_position = glm::vec2(0.0f);
    _stroking = false;
    no_drawing_on_current_drag = false;
  } else if (!no_drawing_on_current_drag) {
    if (!uiCamera) uiCamera = Ref<Camera>(Camera::main());
    const glm::vec2 q = Utils::ScreenPtToRectPoint(glm::vec2(Input::mousePosition()), &transform(), uiCamera.get());
    if (pointerHitsImage()) {
      if (current_brush) current_brush(q);
      // Added on each held frame over the image, even when the pointer rests, so the list grows
      // until ResetCanvas.
      _points.push_back(transform().transformPoint(glm::vec3(q, 0.0f)));
    } else {
      // Leaving the image ends the stroke, so coming back starts with a fresh dab and not with a
      // line across the gap.
      previous_drag_position = glm::vec2(0.0f);
      _stroking = false;
      // A press that starts off the image is ignored until release, even if it slides onto the
      // image. This test needs the previous frame's held state, so the flag is updated only after
      // it.
      if (!mouse_was_previously_held_down) no_drawing_on_current_drag = true;
    }
  }
  mouse_was_previously_held_down = held;
  if (Input::getMouseButtonUp(0) && _touchDown) {
    _touchDown = false;
    if (_callback) _callback(1);
  }
}
