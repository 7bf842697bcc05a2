#pragma once
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "core/CameraRig.h"
#include "platform/base/Ref.h"

class Camera;
class Material;

// The scene camera's driver: stands `distanceAway` along `direction` and
// `distanceUp` above a look-at point taken from its target, eases there with
// rates per second, can be pinned to fixed places, eases the field of view,
// and fades the building materials while something on "debris" hides the
// target.
class FollowCamera : public CameraRig {
 public:
  void setFraming(const glm::vec3& offset, float up, float away) override {
    targetOffset = offset;
    distanceUp = up;
    distanceAway = away;
  }

  // ---- Settings (content) ----
  float distanceAway = 1.7f;  // units along `direction` from the look-at point
  float distanceUp = 1.3f;    // units above it
  // Easing rates, per second: each step closes dt × rate of the remaining gap
  // (all of it once dt × rate reaches 1), so 2 covers about 86 % in a second.
  float targetSmooth = 2;
  float cameraSmooth = 2;
  bool useCameraTargetSpace = false;
  glm::vec3 direction{0.0f, 0.0f, -1.0f};
  glm::vec3 targetOffset{0.0f};
  glm::vec3 cameraOffset{0.0f};
  Ref<SceneObject> cameraTarget;
  Ref<SceneObject> cameraPoint;
  bool hasBuildingAtFront = false;  // output of the last building test

  // ---- State ----
  bool _usePhysicsStep = true;
  glm::vec3 _cameraPosition{0.0f};
  glm::vec3 _targetPosition{0.0f};
  glm::vec3 _cameraTmpPos{0.0f};
  glm::vec3 _targetTmpPos{0.0f};
  bool _isFixedCameraPosition = false;
  bool _isFixedTargetPosition = false;
  glm::vec3 _fixedCameraPosition{0.0f};
  glm::vec3 _fixedTargetPosition{0.0f};
  bool _use = true;
  bool _initialized = false;
  std::vector<std::shared_ptr<Material>> _buildingMaterials;
  float _currFieldOfView = 60;
  float _targetFieldOfView = 60;
  Ref<Camera> _camera;
  bool _checkFrontBuilding = false;
  bool _lastValue = false;

  void init();
  void setCameraTarget(SceneObject* target);
  void setCameraPoint(SceneObject* point);
  void setFieldOfView(float field);
  glm::vec3 getTargetPosition() const;
  glm::vec3 getCameraPosition() const;
  glm::vec3 getCameraPositionByTarget() const;
  void resetCameraPositionByTarget();
  bool hasBuildingFront(const glm::vec3& pos1, const glm::vec3& pos2) const;
  void setCheckFrontBuildingEnabled(bool val) { _checkFrontBuilding = val; }
  void updateInner();
  void setUsePhysicsStep(bool val) { _usePhysicsStep = val; }
  void setMaterialsFade(bool val);
  bool isUsing() const { return _use; }
  void setUse(bool use);
  void alignToTransform(const Transform& trans, bool immediate);
  void alignToPosition(const glm::vec3& cameraPos, const glm::vec3& targetPos, bool immediate);
  void setFixedCameraPosition(const glm::vec3& pos, bool immediate);
  void setFixedTargetPosition(const glm::vec3& pos, bool immediate);
  void cancelFixedCameraPosition() { _isFixedCameraPosition = false; }
  void cancelFixedTargetPosition() { _isFixedTargetPosition = false; }
  void cancelFixedPositions() {
    _isFixedCameraPosition = false;
    _isFixedTargetPosition = false;
  }

  void start() override;
  void fixedUpdate() override;
  void lateUpdate() override;
  // The faded materials are shared by every renderer and outlive the scene
  // in the resource cache: a camera that stops puts them back.
  void onDisable() override;
  void onDestroy() override;

 private:
  // Camera position for a look-at point, before cameraPoint / pinning.
  glm::vec3 placeFrom(const glm::vec3& lookAt) const;
};
