#pragma once
#include <memory>

#include "platform/scene/Component.h"

class Material;

// A balloon waiting on the course: it takes a random colour, hovers 2 units
// above the ground below it, and hands itself to the first figure that runs
// into it.
class BalloonTrigger : public Component {
 public:
  static constexpr float HOVER = 2.0f;

  std::shared_ptr<Material> _mat;

  void init();
  void resetScale();

  void start() override;
  void onTriggerEnter(Collider* other) override;

 private:
  bool m_initialized = false;
};
