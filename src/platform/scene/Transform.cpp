/*
 * Stores a pose relative to the parent and derives the world matrix and rotation from it on
 * demand. Local setters end in markDirty, which flags the subtree; the next world read goes
 * through refresh, which brings the ancestors up to date first. World setters convert into the
 * parent's space and then use the local setters, so both follow one path. Transforms with a watch
 * slot also enter a shared static list when marked.
 */
#include "platform/scene/Transform.h"

#include <cmath>

#include <glm/gtx/euler_angles.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "platform/scene/SceneObject.h"

Transform* Transform::parent() const {
  SceneObject* p = m_owner ? m_owner->parent() : nullptr;
  return p ? &p->transform() : nullptr;
}

Transform::~Transform() {
  // The static list holds raw pointers, so a listed transform must leave it before its memory
  // goes.
  if (m_watch.listed) std::erase(s_watchedChanges, this);
}

void Transform::setWatchSlot(uint32_t slot) {
  m_watch.slot = slot;
  if (!slot && m_watch.listed) {
    m_watch.listed = false;
    std::erase(s_watchedChanges, this);
  }
}

void Transform::clearWatchedChanges() {
  // With a flag left set, markDirty would take the transform for listed and not add it again.
  for (Transform* t : s_watchedChanges) t->m_watch.listed = false;
  s_watchedChanges.clear();
}

void Transform::markDirty() {
  ++m_version;
  // Comes before the dirty check, so a set on an already dirty transform is still reported; the
  // listed flag keeps it to one entry.
  if (m_watch.slot && !m_watch.listed) {
    m_watch.listed = true;
    s_watchedChanges.push_back(this);
  }
  // Invariant: a dirty transform has only dirty descendants, so stop early.
  if (m_dirty) return;
  m_dirty = true;
  for (SceneObject* c : m_owner->children()) c->transform().markDirty();
}

// A set to the value already held changes nothing, so it dirties nothing:
// no subtree walk, no version bump for physics to look at.
void Transform::setLocalPosition(const glm::vec3& p) {
  if (p == m_localPos) return;
  m_localPos = p;
  markDirty();
}
void Transform::setLocalRotation(const glm::quat& r) {
  const glm::quat n = glm::normalize(r);
  if (n == m_localRot) return;
  m_localRot = n;
  markDirty();
}
void Transform::setLocalScale(const glm::vec3& s) {
  if (s == m_localScale) return;
  m_localScale = s;
  markDirty();
}

glm::quat Transform::eulerToQuat(const glm::vec3& deg) {
  glm::vec3 r = glm::radians(deg);
  glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  return qy * qx * qz;
}

// The Y-X-Z extraction matches the product order in eulerToQuat. Angles are wrapped to 0 up to
// 360: -30 becomes 330, while -0.0001 wraps to about 359.9999 and then snaps to 0, so rounding
// noise does not read as a full turn.
glm::vec3 Transform::quatToEuler(const glm::quat& q) {
  float y = 0, x = 0, z = 0;
  glm::extractEulerAngleYXZ(glm::mat4_cast(q), y, x, z);
  glm::vec3 d = glm::degrees(glm::vec3(x, y, z));
  for (int i = 0; i < 3; ++i) {
    d[i] = std::fmod(d[i], 360.0f);
    if (d[i] < 0) d[i] += 360.0f;
    if (d[i] >= 359.9995f) d[i] = 0;
  }
  return d;
}

glm::vec3 Transform::localEulerAngles() const { return quatToEuler(m_localRot); }
void Transform::setLocalEulerAngles(const glm::vec3& deg) { setLocalRotation(eulerToQuat(deg)); }

void Transform::refresh() const {
  if (!m_dirty) return;
  glm::mat4 local = glm::translate(glm::mat4(1.0f), m_localPos) * glm::mat4_cast(m_localRot) *
                    glm::scale(glm::mat4(1.0f), m_localScale);
  if (Transform* p = parent()) {
    // Refreshes the ancestors before this one turns clean, which keeps the invariant that
    // markDirty's early stop relies on.
    m_world = p->localToWorld() * local;
    // Tracked apart from the matrix, whose scale would distort a rotation taken from it.
    m_worldRot = p->rotation() * m_localRot;
  } else {
    m_world = local;
    m_worldRot = m_localRot;
  }
  m_dirty = false;
}

const glm::mat4& Transform::localToWorld() const {
  refresh();
  return m_world;
}
glm::mat4 Transform::worldToLocal() const { return glm::inverse(localToWorld()); }

glm::vec3 Transform::position() const { return glm::vec3(localToWorld()[3]); }
glm::quat Transform::rotation() const {
  refresh();
  return m_worldRot;
}
// A per-axis product up the hierarchy that ignores rotations, so skew from a rotated child under
// uneven scale is not represented.
glm::vec3 Transform::lossyScale() const {
  glm::vec3 s = m_localScale;
  for (Transform* p = parent(); p; p = p->parent()) s *= p->m_localScale;
  return s;
}

void Transform::setPosition(const glm::vec3& p) {
  Transform* par = parent();
  // With an unrotated parent at x = 10 and scale 2, world x = 14 is stored as local x = 2.
  setLocalPosition(par ? glm::vec3(par->worldToLocal() * glm::vec4(p, 1.0f)) : p);
}
void Transform::setRotation(const glm::quat& r) {
  Transform* par = parent();
  setLocalRotation(par ? glm::inverse(par->rotation()) * r : r);
}
glm::vec3 Transform::eulerAngles() const { return quatToEuler(rotation()); }
void Transform::setEulerAngles(const glm::vec3& deg) { setRotation(eulerToQuat(deg)); }

glm::vec3 Transform::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::up() const { return rotation() * glm::vec3(0, 1, 0); }
glm::vec3 Transform::right() const { return rotation() * glm::vec3(1, 0, 0); }

void Transform::lookAt(const glm::vec3& point, const glm::vec3& upv) {
  glm::vec3 dir = point - position();
  if (glm::length(dir) < 1e-6f) return;
  dir = glm::normalize(dir);
  glm::vec3 u = upv;
  // An up vector nearly parallel to the direction would give a cross product near zero, which
  // cannot be normalized.
  if (std::abs(glm::dot(dir, glm::normalize(u))) > 0.9999f) u = glm::vec3(0, 0, 1);
  // Our forward is +z, so look "from" the point to get a right-handed basis.
  glm::vec3 r = glm::normalize(glm::cross(u, dir));
  glm::vec3 realUp = glm::cross(dir, r);
  glm::mat3 m(r, realUp, dir);
  setRotation(glm::quat_cast(m));
}

void Transform::translate(const glm::vec3& d, bool worldSpace) {
  // A local offset is turned by the world rotation but not scaled, so its length stays in world
  // units.
  setPosition(position() + (worldSpace ? d : rotation() * d));
}

void Transform::rotate(const glm::vec3& eulerDeg, bool worldSpace) {
  glm::quat q = eulerToQuat(eulerDeg);
  // Multiplying on the left turns about the world axes, on the right about the object's own.
  if (worldSpace)
    setRotation(q * rotation());
  else
    setLocalRotation(m_localRot * q);
}

glm::vec3 Transform::transformPoint(const glm::vec3& p) const {
  return glm::vec3(localToWorld() * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::inverseTransformPoint(const glm::vec3& p) const {
  return glm::vec3(worldToLocal() * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::transformDirection(const glm::vec3& d) const { return rotation() * d; }
glm::vec3 Transform::inverseTransformDirection(const glm::vec3& d) const {
  return glm::inverse(rotation()) * d;
}
