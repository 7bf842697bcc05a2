#pragma once
#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class FractureGroup;
class Rigidbody;

// One pre-cut piece of a breakable model. Its rigid body stays kinematic in
// place until the piece is activated; from then on it falls as a free body.
class FracturePiece : public Component {
 public:
  Ref<FractureGroup> _group;  // set by the group's init
  bool _activated = false;

  // Frees the piece (once). Its group may free the pieces it held up.
  void activate();
  bool isActivated() const { return _activated; }
  Rigidbody* body() const;

  void awake() override;
};
