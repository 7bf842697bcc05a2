/*
 * Keeps a list of enabled cameras and converts points between world, viewport and screen. Nothing
 * is cached: matrices and rectangles are computed on each call from the public fields, the
 * transform and the Screen size. Viewport space is the hub, so the screen conversions are the
 * viewport ones combined with pixelRect(). Rays start from viewportToWorldPoint() at the near
 * plane.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/input/Input.h"
#include "platform/scene/ComponentRegistry.h"

namespace {
std::vector<Camera*>& list() {
  static std::vector<Camera*> l;
  return l;
}
}  // namespace

template <>
struct EnumRange<Camera::ClearFlags> {
  static constexpr int lo = 1, hi = 4;
};

REGISTER_COMPONENT(Camera) {
  t.field("fieldOfView", &Camera::fieldOfView);
  t.field("nearClipPlane", &Camera::nearClipPlane);
  t.field("farClipPlane", &Camera::farClipPlane);
  t.field("backgroundColor", &Camera::backgroundColor);
  t.field("clearFlags", &Camera::clearFlags);
  t.field("rect", &Camera::rect);
  t.field("depth", &Camera::depth);
  t.field("orthographic", &Camera::orthographic);
  t.field("orthographicSize", &Camera::orthographicSize);
  t.field("cullingMask", &Camera::cullingMask);
}

// Unlisting here too keeps a dead pointer out of list() when onDisable did not run first.
Camera::~Camera() { unlist(); }

void Camera::onEnable() {
  // Without this check a repeated onEnable would list the camera twice, and allCameras() would
  // return it twice.
  if (m_listed) return;
  list().push_back(this);
  m_listed = true;
}

void Camera::onDisable() { unlist(); }

void Camera::unlist() {
  if (!m_listed) return;
  std::erase(list(), this);
  m_listed = false;
}

Camera* Camera::main() {
  for (Camera* c : list())
    if (c->gameObject() && c->gameObject()->tag == "MainCamera") return c;
  return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
  // Sorts a copy, so list() stays in the order of enabling that main() searches and that breaks
  // ties of depth.
  std::vector<Camera*> out = list();
  std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return out;
}

glm::vec4 Camera::pixelRect() const {
  float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
  float x0 = std::clamp(rect.x, 0.0f, 1.0f), y0 = std::clamp(rect.y, 0.0f, 1.0f);
  // The edges are clamped, not the size, so a rectangle partly off screen loses only that part: x
  // -0.25 with width 0.5 leaves 0 to 0.25.
  float x1 = std::clamp(rect.x + rect.z, 0.0f, 1.0f), y1 = std::clamp(rect.y + rect.w, 0.0f, 1.0f);
  return {x0 * sw, y0 * sh, std::max(0.0f, x1 - x0) * sw, std::max(0.0f, y1 - y0) * sh};
}

int Camera::pixelWidth() const { return static_cast<int>(std::lround(pixelRect().z)); }
int Camera::pixelHeight() const { return static_cast<int>(std::lround(pixelRect().w)); }

float Camera::aspect() const {
  glm::vec4 r = pixelRect();
  return r.w > 0.0f ? r.z / r.w : 1.0f;
}

glm::mat4 Camera::projectionMatrix() const {
  // Keeps near above zero and far beyond near, since the projection divides by their difference.
  float n = std::max(nearClipPlane, 1e-4f);
  float f = std::max(farClipPlane, n + 1e-3f);
  if (orthographic) {
    float h = orthographicSize, w = h * aspect();
    return glm::orthoLH_NO(-w, w, -h, h, n, f);
  }
  return glm::perspectiveLH_NO(glm::radians(std::clamp(fieldOfView, 1e-3f, 179.0f)), aspect(), n, f);
}

glm::mat4 Camera::cameraToWorldMatrix() const {
  const Transform& t = transform();
  // Scale is left out, so depths in camera space stay in world units.
  return glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
}

glm::mat4 Camera::worldToCameraMatrix() const { return glm::inverse(cameraToWorldMatrix()); }

glm::vec3 Camera::worldToViewportPoint(const glm::vec3& p) const {
  glm::vec4 v = worldToCameraMatrix() * glm::vec4(p, 1.0f);
  glm::vec4 c = projectionMatrix() * v;
  float w = c.w;
  // A point level with the camera has w near 0 in perspective; the floor avoids dividing by zero
  // and keeps the sign.
  if (std::abs(w) < 1e-7f) w = w < 0 ? -1e-7f : 1e-7f;
  // z is the camera-space depth, not the projected one, which is what viewportToWorldPoint() needs
  // to go back.
  return {(c.x / w + 1.0f) * 0.5f, (c.y / w + 1.0f) * 0.5f, v.z};
}

glm::vec3 Camera::viewportToWorldPoint(const glm::vec3& p) const {
  float nx = p.x * 2.0f - 1.0f, ny = p.y * 2.0f - 1.0f;
  glm::vec3 v;
  if (orthographic) {
    v = {nx * orthographicSize * aspect(), ny * orthographicSize, p.z};
  } else {
    // The same clamp as in projectionMatrix(), or the two directions would disagree. At 90 degrees
    // t is 1, so the top edge at depth 10 is 10 units up.
    float t = std::tan(glm::radians(std::clamp(fieldOfView, 1e-3f, 179.0f)) * 0.5f);
    v = {nx * t * aspect() * p.z, ny * t * p.z, p.z};
  }
  return glm::vec3(cameraToWorldMatrix() * glm::vec4(v, 1.0f));
}

glm::vec3 Camera::screenToViewportPoint(const glm::vec3& p) const {
  glm::vec4 r = pixelRect();
  return {r.z > 0 ? (p.x - r.x) / r.z : 0.0f, r.w > 0 ? (p.y - r.y) / r.w : 0.0f, p.z};
}

glm::vec3 Camera::viewportToScreenPoint(const glm::vec3& p) const {
  glm::vec4 r = pixelRect();
  return {r.x + p.x * r.z, r.y + p.y * r.w, p.z};
}

glm::vec3 Camera::worldToScreenPoint(const glm::vec3& p) const { return viewportToScreenPoint(worldToViewportPoint(p)); }

glm::vec3 Camera::screenToWorldPoint(const glm::vec3& p) const { return viewportToWorldPoint(screenToViewportPoint(p)); }

Ray Camera::viewportPointToRay(const glm::vec2& p) const {
  float n = std::max(nearClipPlane, 1e-4f);
  glm::vec3 o = viewportToWorldPoint({p.x, p.y, n});
  if (orthographic) return Ray(o, transform().forward());
  // The near distance is at least 1e-4, so o lies off the camera position and the direction isn't
  // zero.
  return Ray(o, o - transform().position());
}

Ray Camera::screenPointToRay(const glm::vec2& p) const {
  glm::vec3 v = screenToViewportPoint({p.x, p.y, 0.0f});
  return viewportPointToRay({v.x, v.y});
}
