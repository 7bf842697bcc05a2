#pragma once
#include <glm/glm.hpp>

#include "platform/scene/Component.h"

// The menu's idle motion for a UI object, in real time: a drift at
// `velocity` (UI units per second) that wraps within [wrapMin, wrapMax] on
// the moving axes, a bob of `bob` units per axis every `period` seconds, a
// wobble of `wobble` degrees and a breathing scale of +-`pulse`.
class MenuFloat : public Component {
 public:
  glm::vec2 velocity{0.0f};
  glm::vec2 wrapMin{-800.0f, -1200.0f};
  glm::vec2 wrapMax{800.0f, 1200.0f};
  glm::vec2 bob{0.0f, 12.0f};
  float period = 3.0f;
  float phase = 0.0f;  // 0 … 1 of a period
  float wobble = 0.0f;
  float pulse = 0.0f;

  void start() override;
  void update() override;

 private:
  glm::vec2 m_base{0.0f};
  glm::vec3 m_scale{1.0f};
  glm::vec3 m_euler{0.0f};
  double m_t0 = 0;
};
