/*
 * Sets a UI object's position, rotation and scale each frame from the pose start() saved and the
 * unscaled time since then, not from the previous frame, so rounding errors do not build up and a
 * paused time scale does not stop the motion.
 */
#include "app/MenuFloat.h"

#include <cmath>

#include "platform/base/Time.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(MenuFloat) {
  t.field("velocity", &MenuFloat::velocity);
  t.field("wrapMin", &MenuFloat::wrapMin);
  t.field("wrapMax", &MenuFloat::wrapMax);
  t.field("bob", &MenuFloat::bob);
  t.field("period", &MenuFloat::period);
  t.field("phase", &MenuFloat::phase);
  t.field("wobble", &MenuFloat::wobble);
  t.field("pulse", &MenuFloat::pulse);
}

void MenuFloat::start() {
  m_base = transform().rect().anchoredPosition;
  m_scale = transform().localScale();
  m_euler = transform().localEulerAngles();
  m_t0 = Time::unscaledTime();
}

void MenuFloat::update() {
  float t = static_cast<float>(Time::unscaledTime() - m_t0);
  glm::vec2 p = m_base + velocity * t;
  for (int i = 0; i < 2; ++i) {
    float range = wrapMax[i] - wrapMin[i];
    if (velocity[i] == 0 || range <= 0) continue;
    // fmod keeps the sign of its first argument, so a negative remainder gets one range added:
    // from -800 to 800, p = -900 gives -100, then 1500, and lands on 700.
    float k = std::fmod(p[i] - wrapMin[i], range);
    p[i] = wrapMin[i] + (k < 0 ? k + range : k);
  }
  float w = period > 0 ? std::sin(6.2831853f * (t / period + phase)) : 0.0f;
  transform().rect().anchoredPosition = p + bob * w;
  if (wobble != 0) transform().setLocalEulerAngles(m_euler + glm::vec3(0, 0, wobble * w));
  if (pulse != 0) {
    float c = period > 0 ? std::cos(6.2831853f * (t / period + phase)) : 0.0f;
    transform().setLocalScale(m_scale * (1.0f + pulse * c));
  }
}
