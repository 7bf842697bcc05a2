#pragma once
#include <glm/glm.hpp>

#include "platform/base/Ref.h"
#include "platform/scene/EngineSystem.h"

class Button;
class InputField;
class ScrollRect;

// The UI's part of the frame: lays out every canvas, then turns the primary
// pointer into button clicks, scroll drags and input-field focus (right after
// input, before the fixed steps); lays out again after lateUpdate so the
// drawing and the next frame see where tweens moved things. It also answers
// Input's named targets. Installed by the first canvas that comes to life.
class UISystem : public EngineSystem {
 public:
  static UISystem& instance();
  // Adds the system to the engine and sets Input's target resolver (once).
  static void ensureInstalled();

  int order() const override { return -100; }
  void beginFrame() override;
  void lateFrame() override;
  void sceneCleared() override;

  // Lays out every root canvas now.
  static void layoutAll();
  // Pointer travel (pixels) after which a press on a scroll view drags it.
  static float dragThreshold();

 private:
  void handlePointer();
  void installKeyboard();

  Ref<Button> m_pressed;
  Ref<InputField> m_pressedField;
  Ref<ScrollRect> m_scroll;
  glm::vec2 m_downPos{0.0f};
  bool m_keyboard = false;
};
