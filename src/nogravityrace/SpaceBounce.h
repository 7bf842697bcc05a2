#pragma once
#include "platform/scene/Component.h"

// On a body of the course: gives back the bounce a contact takes away, so
// things rebound off walls, panels and each other in zero gravity instead of
// sticking to them. The physics contacts themselves do not bounce.
class SpaceBounce : public Component {
 public:
  float bounciness = 0.7f;  // share of the closing speed given back

  void onCollisionEnter(const Collision& c) override;

 private:
  double m_lastStep = -1;  // one bounce per step, however many colliders touch
};
