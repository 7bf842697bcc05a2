#pragma once
#include <cstdint>
#include <map>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class Killer;

// The trigger volume of the bonus stage's cage: every enemy that enters is
// marked caught and pays one coin, once, however many of its parts come in.
class CageSensor : public Component {
 public:
  // The enemies caught so far, by instance id.
  std::map<int32_t, Ref<Killer>> killers;

  int count() const { return static_cast<int>(killers.size()); }
  void onTriggerEnter(Collider* other) override;
};
