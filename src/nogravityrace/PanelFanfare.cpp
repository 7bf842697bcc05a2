/*
 * Plays the sound, if one is set, and restarts the burst from a stopped state whenever the
 * component is enabled.
 */
#include "nogravityrace/PanelFanfare.h"

#include "core/Utils.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/ComponentRegistry.h"

REGISTER_COMPONENT(PanelFanfare) {
  t.field("sound", &PanelFanfare::sound);
  t.field("burst", &PanelFanfare::burst);
}

void PanelFanfare::onEnable() {
  if (!sound.empty()) Utils::playAudio(sound);
  if (ParticleSystem* p = burst.get()) {
    p->stop(true);
    p->play();
  }
}
