/*
 * Copies the main camera's rotation in lateUpdate; without a main camera the rotation stays
 * unchanged.
 */
#include "goshopping/FaceCamera.h"

#include "platform/render/Camera.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(FaceCamera) {}

void FaceCamera::lateUpdate() {
  if (Camera* cam = Camera::main()) transform().setRotation(cam->transform().rotation());
}
