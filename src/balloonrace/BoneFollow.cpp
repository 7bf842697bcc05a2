/*
 * Pins an object to a bone by recomputing its world pose from the bone's each frame.
 */
#include "balloonrace/BoneFollow.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(BoneFollow) {
  t.field("bone", &BoneFollow::bone);
  t.field("offset", &BoneFollow::offset);
  t.field("rotation", &BoneFollow::rotation);
}

void BoneFollow::follow() {
  SceneObject* b = bone.get();
  if (!b) return;
  const Transform& bt = b->transform();
  Transform& t = transform();
  t.setPosition(bt.transformPoint(offset));
  t.setRotation(bt.rotation() * Transform::eulerToQuat(rotation));
}

void BoneFollow::lateUpdate() { follow(); }

// Placing it here spares it waiting for lateUpdate in an outdated pose.
void BoneFollow::onEnable() { follow(); }
