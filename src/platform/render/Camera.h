#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "platform/base/Color.h"
#include "platform/render/Ray.h"
#include "platform/scene/Component.h"

// A view into the world. Looks along its transform's +z with +y up (x right,
// left-handed). Screen points are pixels of the window (or of the headless
// virtual screen), origin bottom left; viewport points run 0 ... 1 over the
// camera's own rectangle; the z of both is the distance in front of the camera.
class Camera : public Component {
 public:
  enum ClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
  // Skybox draws the scene's sky gradient (RenderSettings), SolidColor the
  // background colour; Depth keeps the colour and clears depth; Nothing clears neither.
  ClearFlags clearFlags = Skybox;
  glm::vec4 rect{0.0f, 0.0f, 1.0f, 1.0f};  // normalized x, y, width, height
  float depth = 0.0f;                      // higher draws later (on top)
  bool orthographic = false;
  float orthographicSize = 5.0f;  // half the view height in world units
  int cullingMask = -1;           // layers drawn

  // The first enabled camera on an active object tagged "MainCamera".
  static Camera* main();
  // Enabled cameras on active objects, by depth (then by order of enabling).
  static std::vector<Camera*> allCameras();

  // x, y, width, height in screen pixels.
  glm::vec4 pixelRect() const;
  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;

  glm::mat4 projectionMatrix() const;
  glm::mat4 worldToCameraMatrix() const;
  glm::mat4 cameraToWorldMatrix() const;

  glm::vec3 worldToScreenPoint(const glm::vec3& p) const;
  glm::vec3 worldToViewportPoint(const glm::vec3& p) const;
  glm::vec3 screenToWorldPoint(const glm::vec3& p) const;
  glm::vec3 viewportToWorldPoint(const glm::vec3& p) const;
  glm::vec3 screenToViewportPoint(const glm::vec3& p) const;
  glm::vec3 viewportToScreenPoint(const glm::vec3& p) const;
  // From the near plane through the point (straight ahead when orthographic).
  Ray screenPointToRay(const glm::vec2& p) const;
  Ray viewportPointToRay(const glm::vec2& p) const;

  ~Camera() override;
  void onEnable() override;
  void onDisable() override;

 private:
  void unlist();
  bool m_listed = false;
};
