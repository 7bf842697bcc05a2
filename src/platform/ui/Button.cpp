/*
 * Turns pointer state into a click and a press look. A press runs click, which invokes onClick and
 * then sends the content message, and afterwards calls the program-wide feedback. Separately,
 * update eases m_press towards the held state, and that one value drives both the tint and the
 * draw scale.
 */
#include "platform/ui/Button.h"

#include <algorithm>
#include <any>

#include "platform/audio/Audio.h"
#include "platform/base/Time.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Graphic.h"

REGISTER_COMPONENT(Button) {
  t.field("interactable", &Button::interactable);
  t.field("targetGraphic", &Button::targetGraphic);
  t.field("normalColor", &Button::normalColor);
  t.field("pressedColor", &Button::pressedColor);
  t.field("disabledColor", &Button::disabledColor);
  t.field("pressedScale", &Button::pressedScale);
  t.field("clickTarget", &Button::clickTarget);
  t.field("clickMessage", &Button::clickMessage);
}

namespace {
constexpr float kPressSeconds = 0.06f;

Button::PressFeedback& pressFeedback() {
  static Button::PressFeedback f;
  return f;
}
}  // namespace

void Button::setPressFeedback(PressFeedback f) { pressFeedback() = std::move(f); }

void Button::awake() {
  if (!targetGraphic) targetGraphic = getComponent<Graphic>();
  applyTint();
}

void Button::click() {
  if (!isInteractable()) return;
  onClick.invoke();
  if (SceneObject* t = clickTarget.get(); t && !clickMessage.empty())
    t->sendMessage(clickMessage, std::any(gameObject()));
}

void Button::routeClicks(Component& target, std::function<void(SceneObject*)> handler) {
  // A message whose argument is not a SceneObject* is ignored, since the pointer form of any_cast
  // yields null instead of throwing.
  target.registerMessage(CLICK_MESSAGE, [handler = std::move(handler)](const std::any& a) {
    if (auto* b = std::any_cast<SceneObject*>(&a)) handler(*b);
  });
}

void Button::press() {
  if (!isInteractable()) return;
  int before = Audio::startedCount();
  // Not a member from here on: the handlers may have destroyed the button.
  PressFeedback feedback = pressFeedback();
  click();
  if (feedback) feedback(Audio::startedCount() != before);
}

void Button::setPointerState(bool pressed, bool over) {
  m_pressed = pressed;
  m_over = over;
}

// Half pressed with a pressedScale of 0.94 gives 1 - 0.06 * 0.5 = 0.97.
float Button::visualScale() const { return 1.0f + (pressedScale - 1.0f) * m_press; }

void Button::update() {
  // Sliding off while still holding eases the look back, as isPressed needs the pointer over the
  // button too.
  float target = isPressed() && interactable ? 1.0f : 0.0f;
  float step = Time::unscaledDeltaTime() / kPressSeconds;
  // The min and max stop the step at the target: a 0.015 s frame moves m_press by 0.25, and a long
  // frame cannot overshoot.
  m_press = target > m_press ? std::min(target, m_press + step) : std::max(target, m_press - step);
  applyTint();
}

void Button::onDisable() {
  m_pressed = m_over = false;
  // Drops straight to rest without easing, so the button does not come back half pressed when
  // enabled again.
  m_press = 0;
  applyTint();
}

void Button::applyTint() {
  Graphic* g = targetGraphic.get();
  if (!g) return;
  g->tint = interactable ? glm::mix(normalColor, pressedColor, m_press) : disabledColor;
}
