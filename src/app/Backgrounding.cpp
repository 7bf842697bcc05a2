#include "app/Backgrounding.h"

#include "platform/audio/Audio.h"
#include "platform/base/Ref.h"
#include "platform/base/Time.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"

namespace {
// The gear our last hide tapped: its panel pops out over a few frames, so
// until then it is known open by this.
Ref<SceneObject> g_tapped;
}  // namespace

bool Backgrounding::hidden() {
  Audio::setSilenced(true);
  SceneObject* gear = SceneObject::find("Canvas/set_buttons/btn_set");
  SceneObject* pauseIcon = gear ? gear->findChild("pause") : nullptr;
  if (!pauseIcon || !pauseIcon->activeInHierarchy()) return false;  // not in play
  // Already stopped: the panel is open, or a dialog holds the game.
  SceneObject* first = SceneObject::find("Canvas/set_buttons/btn_sound");
  if ((first && first->activeSelf()) || SceneObject::find("Canvas/dialog")) return false;
  if (g_tapped.get() == gear && Time::timeScale() == 0) return false;
  Button* b = gear->getComponent<Button>();
  if (!b || !b->isInteractable()) return false;
  b->click();
  g_tapped = Ref<SceneObject>(gear);
  return true;
}

void Backgrounding::shown() { Audio::setSilenced(false); }
