/*
 * Keeps a piece's body kinematic from awake until activate hands it to gravity and tells the
 * group, which may activate further pieces in turn.
 */
#include "platform/kits/FracturePiece.h"

#include "platform/kits/FractureGroup.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(FracturePiece) {}

Rigidbody* FracturePiece::body() const { return gameObject()->getComponent<Rigidbody>(); }

void FracturePiece::awake() {
  if (Rigidbody* rb = body(); rb && !_activated) rb->setIsKinematic(true);
}

void FracturePiece::activate() {
  if (_activated) return;
  // Set before the group is told, because its cave-in calls activate on this piece again.
  _activated = true;
  if (Rigidbody* rb = body()) {
    rb->setUseGravity(true);
    rb->setIsKinematic(false);
  }
  if (FractureGroup* g = _group.get()) g->pieceActivated(this);
}
