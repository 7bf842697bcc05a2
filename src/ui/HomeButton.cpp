#include "ui/HomeButton.h"

#include "platform/input/Input.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"

REGISTER_COMPONENT(HomeButton) {}

void HomeButton::awake() {
  // The button's content message still goes to the panel's owner, which
  // may close the panel; the dialog is ours to ask for.
  if (Button* b = gameObject()->getComponent<Button>()) b->onClick.add([] { Input::queueHome(); });
}
