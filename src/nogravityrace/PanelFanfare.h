#pragma once
#include <string>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class ParticleSystem;

// On a result panel: each time the panel shows, a sound (a cheer, a groan)
// and an optional burst of confetti.
class PanelFanfare : public Component {
 public:
  std::string sound;  // a clip's resource path; empty for none
  Ref<ParticleSystem> burst;

  void onEnable() override;
};
