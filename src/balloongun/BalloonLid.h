#pragma once
#include <cstdint>
#include <map>

#include <glm/glm.hpp>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class Balloon;

// The bonus stage's invisible lid over the level: trigger volumes (on this
// object, or on children of its body) whose balloons stop climbing. A balloon
// that rises into the lid keeps only the forward part of its velocity and a
// slight sink, drops out, climbs back in, and so bobs along just under the
// lid, drifting on towards the stage's gate. Leaving the last of
// the volumes gives a balloon its own velocity back.
class BalloonLid : public Component {
 public:
  // Downward drive (before the balloon's multiplier) under the lid, so a
  // balloon settles quickly when the lid is lower than where it floats.
  static constexpr float SINK = 1.0f;

  void onTriggerEnter(Collider* other) override;
  void onTriggerExit(Collider* other) override;
  void onDisable() override;

  // Balloons held under the lid now.
  int heldCount() const { return static_cast<int>(m_held.size()); }

 private:
  struct Held {
    Ref<Balloon> balloon;
    glm::vec3 own{0.0f};  // its velocity before the lid
    glm::vec3 lid{0.0f};  // the velocity the lid gave it
    int inside = 0;       // lid volumes it is in
  };
  void letGo(Held& h);
  std::map<int32_t, Held> m_held;
};
