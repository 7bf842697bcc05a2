/*
 * Connects a Button's click to a scene change. awake() adds a listener that calls open(), and
 * onDestroy() removes it by its id. open() checks the name first, then plays the click, then asks
 * the Engine for the scene, so a bad name causes neither sound nor change.
 */
#include "app/SceneButton.h"

#include "core/GlobalData.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"

REGISTER_COMPONENT(SceneButton) { t.field("sceneName", &SceneButton::sceneName); }

void SceneButton::awake() {
  Button* b = getComponent<Button>();
  if (!b) {
    Log::warning("SceneButton on \"" + name() + "\" has no Button on its object; it never opens \"" + sceneName + "\"");
    return;
  }
  Ref<SceneButton> self(this);
  m_listener = b->onClick.add([self] {
    if (SceneButton* s = self.get()) s->open();
  });
}

void SceneButton::onDestroy() {
  if (Button* b = getComponent<Button>(); b && m_listener) b->onClick.remove(m_listener);
}

void SceneButton::open() {
  if (sceneName.empty() || !Resources::isSafePath("scenes/" + sceneName) ||
      !Resources::find("scenes/" + sceneName, {".json"})) {
    Log::error("SceneButton \"" + name() + "\": no scene \"" + sceneName + "\" (assets/scenes/" + sceneName + ".json)");
    return;
  }
  // A missing key reads as 0, so the sound is on until 1 is stored. A missing canvas, source or
  // clip skips the sound, and the scene is still requested.
  if (GlobalData::intByKey(GlobalData::KEY_PLAY_SOUND, 0) != 1) {
    SceneObject* canvas = SceneObject::find("Canvas");
    AudioSource* src = canvas ? canvas->getComponent<AudioSource>() : nullptr;
    if (auto clip = Resources::load<AudioClip>("audio/click"); src && clip) src->playOneShot(clip, 1.0f);
  }
  Engine::instance().requestScene(sceneName);
}
