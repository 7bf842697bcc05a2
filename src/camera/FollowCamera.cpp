/*
 * Moves a camera by smoothing two points separately, the place it stands at and the point it looks
 * at. Each update works out the wanted pair, brings the smoothed pair closer, and then places and
 * turns the camera. The wanted pair comes from the target, a camera point or fixed positions, and
 * the setters only change these sources or the smoothed points. The same update also eases the
 * field of view and fades the building materials while something blocks the view.
 */
#include "camera/FollowCamera.h"

#include <algorithm>

#include "core/Utils.h"
#include "platform/base/Time.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Layers.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(FollowCamera) {
  t.field("distanceAway", &FollowCamera::distanceAway);
  t.field("distanceUp", &FollowCamera::distanceUp);
  t.field("targetSmooth", &FollowCamera::targetSmooth);
  t.field("cameraSmooth", &FollowCamera::cameraSmooth);
  t.field("useCameraTargetSpace", &FollowCamera::useCameraTargetSpace);
  t.field("direction", &FollowCamera::direction);
  t.field("targetOffset", &FollowCamera::targetOffset);
  t.field("cameraOffset", &FollowCamera::cameraOffset);
  t.field("cameraTarget", &FollowCamera::cameraTarget);
  t.field("cameraPoint", &FollowCamera::cameraPoint);
  t.field("_usePhysicsStep", &FollowCamera::_usePhysicsStep);
  t.field("_checkFrontBuilding", &FollowCamera::_checkFrontBuilding);
}

void FollowCamera::init() {
  // Lets init be called ahead of start without loading the materials twice.
  if (_initialized) return;
  _initialized = true;
  _camera = getComponent<Camera>();
  // Both values start at the camera's own field of view, so there is no zoom at the beginning.
  if (Camera* cam = _camera.get()) _currFieldOfView = _targetFieldOfView = cam->fieldOfView;
  _cameraTmpPos = transform().position();
  if (SceneObject* t = cameraTarget.get()) setCameraTarget(t);
  for (const char* path : {"materials/wall", "materials/glass"})
    if (auto m = Resources::load<Material>(path)) _buildingMaterials.push_back(std::move(m));
}

void FollowCamera::start() { init(); }

void FollowCamera::fixedUpdate() {
  // Exactly one of the two callbacks does the update, chosen by _usePhysicsStep; running both
  // would smooth twice.
  if (_usePhysicsStep) updateInner();
}

void FollowCamera::lateUpdate() {
  if (!_usePhysicsStep) updateInner();
}

void FollowCamera::setCameraTarget(SceneObject* target) {
  cameraTarget = target;
  glm::vec3 p = target ? target->transform().position() : glm::vec3(0);
  // Moves the smoothed point as well, so the view cuts to the new target instead of panning to it.
  _targetTmpPos = p + targetOffset;
}

void FollowCamera::setCameraPoint(SceneObject* point) {
  cameraPoint = point;
  glm::vec3 p = point ? point->transform().position() : glm::vec3(0);
  _cameraTmpPos = p + cameraOffset;
}

void FollowCamera::setFieldOfView(float field) { _targetFieldOfView = field; }

glm::vec3 FollowCamera::getTargetPosition() const {
  glm::vec3 p = cameraTarget ? cameraTarget->transform().position() : glm::vec3(0);
  // A fixed position replaces the target's, but the offset is still added to it.
  if (_isFixedTargetPosition) p = _fixedTargetPosition;
  return p + targetOffset;
}

glm::vec3 FollowCamera::placeFrom(const glm::vec3& lookAt) const {
  if (useCameraTargetSpace && cameraTarget) {
    const Transform& t = cameraTarget->transform();
    // The direction as a vector of the target's space, scale included.
    glm::vec3 dir = glm::vec3(t.localToWorld() * glm::vec4(direction, 0.0f));
    return lookAt + t.up() * distanceUp + dir * distanceAway;
  }
  return lookAt + glm::vec3(0, 1, 0) * distanceUp + direction * distanceAway;
}

glm::vec3 FollowCamera::getCameraPosition() const {
  // Later lines win: a fixed position over the camera point, and that over the place worked out
  // from the target.
  glm::vec3 p = placeFrom(_targetPosition);
  if (cameraPoint) p = cameraPoint->transform().position();
  if (_isFixedCameraPosition) p = _fixedCameraPosition;
  return p + cameraOffset;
}

// Works from the target's present position and passes over any fixed position or camera point.
glm::vec3 FollowCamera::getCameraPositionByTarget() const {
  glm::vec3 look = (cameraTarget ? cameraTarget->transform().position() : glm::vec3(0)) + targetOffset;
  return placeFrom(look) + cameraOffset;
}

void FollowCamera::resetCameraPositionByTarget() {
  glm::vec3 p = getCameraPositionByTarget();
  _isFixedCameraPosition = true;
  _fixedCameraPosition = p;
  _cameraTmpPos = p;
  updateInner();
  // The fixed position serves this one update. One set earlier through setFixedCameraPosition is
  // released here too.
  _isFixedCameraPosition = false;
}

bool FollowCamera::hasBuildingFront(const glm::vec3& pos1, const glm::vec3& pos2) const {
  glm::vec3 d = pos2 - pos1;
  float len = glm::length(d);
  // Two equal points have no direction, and dividing by the length would give NaN.
  if (len <= 0) return false;
  return Physics::raycast(pos1, d / len, len, Layers::getMask({"debris"}));
}

void FollowCamera::updateInner() {
  if (!_use) return;
  Camera* cam = _camera.get();
  // Each update closes a tenth of the gap: going from 60 to 40 gives 58, then 56.2.
  _currFieldOfView += (_targetFieldOfView - _currFieldOfView) * 0.1f;
  if (cam) cam->fieldOfView = _currFieldOfView;

  // Must come before the camera position, which is placed from _targetPosition.
  _targetPosition = getTargetPosition();
  _cameraPosition = getCameraPosition();

  const float dt = Time::deltaTime();
  Transform& tr = transform();
  // The clamp keeps a high rate or a long frame from overshooting. At 0.02 seconds a rate of 3
  // covers 6 percent of the way, while a rate of 1000 gives 20, is cut to 1, and so jumps.
  float tc = std::clamp(dt * cameraSmooth, 0.0f, 1.0f);
  _cameraTmpPos += (_cameraPosition - _cameraTmpPos) * tc;
  tr.setPosition(_cameraTmpPos);

  float tt = std::clamp(dt * targetSmooth, 0.0f, 1.0f);
  _targetTmpPos += (_targetPosition - _targetTmpPos) * tt;
  // Turned after the move, since the direction depends on where the camera now stands.
  tr.lookAt(_targetTmpPos, glm::vec3(0, 1, 0));

  bool front = _checkFrontBuilding && hasBuildingFront(tr.position(), _targetTmpPos);
  hasBuildingAtFront = front;
  setMaterialsFade(front);
}

// The materials belong to the buildings and would stay half transparent once the camera stops
// updating.
void FollowCamera::onDisable() { setMaterialsFade(false); }

void FollowCamera::onDestroy() { setMaterialsFade(false); }

void FollowCamera::setMaterialsFade(bool val) {
  // Switching the rendering mode is needed only when the answer changes, not on every update.
  if (val == _lastValue) return;
  _lastValue = val;
  for (auto& m : _buildingMaterials) {
    if (!m) continue;
    Utils::SetMaterialRenderingMode(m.get(), val ? Utils::RenderingMode::Fade : Utils::RenderingMode::Opaque);
    m->color.a = val ? 0.5f : 1.0f;
  }
}

void FollowCamera::setUse(bool use) {
  _use = use;
  if (use) {
    // The camera may have been moved elsewhere while it was off. Following resumes from where it
    // stands, with the look point already on the target.
    _cameraTmpPos = transform().position();
    _targetTmpPos = getTargetPosition();
  }
}

void FollowCamera::alignToTransform(const Transform& trans, bool immediate) {
  // Keeps the viewing distance of the last update, or 1 when the two points coincide, as the look
  // point must lie ahead of the camera.
  float d = glm::distance(_targetPosition, _cameraPosition);
  if (d == 0) d = 1;
  glm::vec3 camPos = trans.position();
  // Both points are worked out before the calls below, which can move the camera, so trans may
  // even be the camera's own transform.
  glm::vec3 lookPos = camPos + trans.forward() * d;
  setFixedCameraPosition(camPos, immediate);
  setFixedTargetPosition(lookPos, immediate);
}

void FollowCamera::alignToPosition(const glm::vec3& cameraPos, const glm::vec3& targetPos, bool immediate) {
  setFixedCameraPosition(cameraPos, immediate);
  setFixedTargetPosition(targetPos, immediate);
}

void FollowCamera::setFixedCameraPosition(const glm::vec3& pos, bool immediate) {
  _isFixedCameraPosition = true;
  _fixedCameraPosition = pos;
  // Without immediate the camera glides to the position over the following updates. With it, the
  // smoothed point starts there and an update runs at once, unless _use is off.
  if (immediate) {
    _cameraTmpPos = pos;
    updateInner();
  }
}

void FollowCamera::setFixedTargetPosition(const glm::vec3& pos, bool immediate) {
  _isFixedTargetPosition = true;
  _fixedTargetPosition = pos;
  if (immediate) {
    _targetTmpPos = pos;
    updateInner();
  }
}
