#pragma once
#include <functional>
#include <string>

#include "platform/base/Color.h"
#include "platform/base/Event.h"
#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class Graphic;

// Clicks when the primary pointer goes down on it and comes up on it again
// (the UI ray cast's topmost target has this button in its parents). While
// held it tints its target graphic darker and draws its subtree slightly
// smaller about its pivot (a look only: the transform is untouched).
class Button : public Component {
 public:
  bool interactable = true;
  // Tinted by the press look; the graphic on this object when empty.
  Ref<Graphic> targetGraphic;
  Color normalColor{1.0f, 1.0f, 1.0f, 1.0f};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.6f};
  float pressedScale = 0.94f;
  // Content binding: on a click, the message (default "onBtnClicked") is sent
  // to this object with the button's SceneObject* as its argument.
  Ref<SceneObject> clickTarget;
  static constexpr const char* CLICK_MESSAGE = "onBtnClicked";
  std::string clickMessage = CLICK_MESSAGE;

  Event<> onClick;

  // The receiving side of the content message: `handler` gets the button of
  // each "onBtnClicked" sent to `target`'s object.
  static void routeClicks(Component& target, std::function<void(SceneObject*)> handler);

  // What a tap does: onClick, then the content message. Ignored when not
  // interactable or not active and enabled.
  void click();
  // A player's press (a tap, the back key on a panel's cancel): click(), then
  // the press feedback, told whether the click's own handlers started a sound.
  void press();
  // The press feedback of every button (the game's click sound); one for the
  // whole program, so no button decides it for itself.
  using PressFeedback = std::function<void(bool handlersSounded)>;
  static void setPressFeedback(PressFeedback f);
  bool isInteractable() const { return interactable && isActiveAndEnabled(); }
  // Set by the UI system while the pointer that went down on it is held.
  void setPointerState(bool pressed, bool over);
  bool isPressed() const { return m_pressed && m_over; }
  // The draw scale of this subtree (1 at rest, pressedScale when held).
  float visualScale() const;

  void awake() override;
  void update() override;
  void onDisable() override;

 private:
  void applyTint();
  bool m_pressed = false;
  bool m_over = false;
  float m_press = 0.0f;  // 0 at rest … 1 fully pressed, eased in real time
};
