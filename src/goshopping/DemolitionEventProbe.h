#pragma once
#include "platform/scene/Component.h"

class FractureGroup;

// Turns the fragments of every demolished model into (unregistered) pieces.
class DemolitionEventProbe : public Component {
 public:
  void MyMethod(FractureGroup* rigid);

  void awake() override;
  void onDestroy() override;

 private:
  int m_listener = 0;
};
