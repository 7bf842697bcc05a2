#pragma once
#include <cstdint>
#include <map>

#include <glm/glm.hpp>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class Balloon;

// The bonus stage's invisible lid over the whole level: a trigger volume
// whose balloons stop climbing. A balloon that rises into it keeps only the
// forward part of its velocity, sinks out under the weight it carries, climbs
// back in, and so bobs along just under the lid, drifting on towards the
// stage's gate. Leaving the volume gives a balloon its own velocity back.
class BalloonLid : public Component {
 public:
  void onTriggerEnter(Collider* other) override;
  void onTriggerExit(Collider* other) override;
  void onDisable() override;

  // Balloons held under the lid now.
  int heldCount() const { return static_cast<int>(m_held.size()); }

 private:
  struct Held {
    Ref<Balloon> balloon;
    glm::vec3 own;   // its velocity before the lid
    glm::vec3 lid;   // the velocity the lid gave it
  };
  void letGo(Held& h);
  std::map<int32_t, Held> m_held;
};
