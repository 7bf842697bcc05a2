#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/type_precision.hpp>

#include "platform/base/Color.h"
#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class Camera;
class Texture;

// Finger painting on the UI image on the same object: square pen dabs into
// the image's pixels, successive touch positions joined into strokes, the
// world positions of every drawn point kept, and a callback when a touch on
// the image begins (0) and ends (1). The image paints on a texture of its
// own (a copy of its sprite, or a blank one of its rectangle's size), whose
// pixel size must equal the rectangle's size in UI units, pivot centred.
class DrawableImage : public Component {
 public:
  using Brush = std::function<void(glm::vec2 world_point)>;
  using TouchCallback = std::function<void(int32_t)>;

  // ---- Settings ----
  Ref<Camera> uiCamera;
  Color Pen_Colour{0.0f, 0.0f, 0.0f, 1.0f};
  int32_t Pen_Width = 10;  // half-width: a dab is 2 * Pen_Width + 1 pixels wide
  Brush current_brush;
  uint32_t Drawing_Layers = 0xffffffffu;  // kept for content; not used
  bool Reset_Canvas_On_Play = true;
  Color Reset_Colour{0.0f, 0.0f, 0.0f, 0.0f};

  // ---- State ----
  // The instance created last.
  static Ref<DrawableImage> drawable;
  std::shared_ptr<Texture> drawable_sprite;
  std::shared_ptr<Texture> drawable_texture;
  glm::vec2 previous_drag_position{0.0f};
  std::vector<Color> clean_colours_array;
  Color transparent{0.0f, 0.0f, 0.0f, 0.0f};
  std::vector<glm::u8vec4> cur_colors;
  bool mouse_was_previously_held_down = false;
  bool no_drawing_on_current_drag = false;
  TouchCallback _callback;
  std::vector<glm::vec3> _points;
  bool _touchDown = false;
  // A stroke is under way; kept apart from previous_drag_position so a
  // stroke through pixel (0, 0) does not restart there.
  bool _stroking = false;

  void setCallback(TouchCallback callback) { _callback = std::move(callback); }
  std::vector<glm::vec3>& getPoints() { return _points; }
  void ResetCanvas();
  void SetPenBrush();
  // One pen step at a position in the image's local coordinates.
  void PenBrush(glm::vec2 world_point);
  void BrushTemplate(glm::vec2 world_position) { PenBrush(world_position); }
  void MarkPixelsToColour(glm::vec2 center_pixel, int32_t pen_thickness, const Color& color_of_pen);
  void ColourBetween(glm::vec2 start_point, glm::vec2 end_point, int32_t width, const Color& color);
  void MarkPixelToChange(int32_t x, int32_t y, const Color& color);
  void ApplyMarkedPixelChanges();
  // cur_colors = the texture's pixels (the start of every pen step).
  void readPixels();
  void ColourPixels(glm::vec2 center_pixel, int32_t pen_thickness, const Color& color_of_pen);
  glm::vec2 WorldToPixelCoordinates(const glm::vec3& world_position);

  int32_t pixelWidth() const;
  int32_t pixelHeight() const;

  void awake() override;
  void update() override;

 private:
  bool pointerHitsImage() const;
};
