#pragma once
#include <cstdint>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

// A house of the street: turns the parts under its child "main" into debris
// pieces (after flattening grouped parts) and counts them. When enough of it
// is free that the rest caves in, it crashes (a sound at the house).
class House : public Component {
 public:
  float life = 100;
  bool _initialized = false;
  Ref<SceneObject> _main;
  int32_t _garbageCount = 0;

  void init();
  int32_t getGarbageCount() const { return _garbageCount; }
  // Makes its pieces still in place `lifeFactor` times as hard to knock loose
  // and the house cave in only once `collapseShare` of it is free (if that is
  // later than the content says).
  void toughen(float lifeFactor, float collapseShare);
  bool cavedIn() const { return m_cavedIn; }

  void start() override;
  void update() override;

 private:
  bool m_cavedIn = false;
  void onCavedIn();
};
