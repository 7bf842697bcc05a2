#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

class SceneObject;

// Rectangle data of UI objects, on top of the transform.
struct RectData {
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 sizeDelta{100.0f, 100.0f};
  glm::vec2 anchoredPosition{0.0f, 0.0f};
};

// Position, rotation and scale relative to the parent. World values are
// cached and recomputed lazily after any change up the hierarchy.
class Transform {
 public:
  explicit Transform(SceneObject* owner) : m_owner(owner) {}

  SceneObject* gameObject() const { return m_owner; }
  Transform* parent() const;

  const glm::vec3& localPosition() const { return m_localPos; }
  const glm::quat& localRotation() const { return m_localRot; }
  const glm::vec3& localScale() const { return m_localScale; }
  void setLocalPosition(const glm::vec3& p);
  void setLocalRotation(const glm::quat& r);
  void setLocalScale(const glm::vec3& s);
  // Degrees, applied about z, then x, then y.
  glm::vec3 localEulerAngles() const;
  void setLocalEulerAngles(const glm::vec3& deg);

  glm::vec3 position() const;
  glm::quat rotation() const;
  glm::vec3 lossyScale() const;
  void setPosition(const glm::vec3& p);
  void setRotation(const glm::quat& r);
  glm::vec3 eulerAngles() const;
  void setEulerAngles(const glm::vec3& deg);

  glm::vec3 forward() const;  // +z
  glm::vec3 up() const;       // +y
  glm::vec3 right() const;    // +x
  void lookAt(const glm::vec3& point, const glm::vec3& up = {0, 1, 0});
  void translate(const glm::vec3& d, bool worldSpace = false);
  void rotate(const glm::vec3& eulerDeg, bool worldSpace = false);

  const glm::mat4& localToWorld() const;
  glm::mat4 worldToLocal() const;
  glm::vec3 transformPoint(const glm::vec3& p) const;
  glm::vec3 inverseTransformPoint(const glm::vec3& p) const;
  glm::vec3 transformDirection(const glm::vec3& d) const;
  glm::vec3 inverseTransformDirection(const glm::vec3& d) const;

  bool hasRect() const { return m_hasRect; }
  RectData& rect() {
    m_hasRect = true;
    return m_rect;
  }
  const RectData& rect() const { return m_rect; }

  // Bumped on every set of this transform, and on a set of a parent once this
  // world pose has been read since the last change: an unchanged version
  // means an unchanged world pose (physics relies on it).
  uint64_t version() const { return m_version; }
  void markDirty();
  // A watched transform (physics watches those of its bodies and colliders)
  // lists itself on each version bump until the list is taken, so its
  // watcher learns what moved without walking everything it watches. The
  // slot (0: not watched) is the watcher's own index for it.
  uint32_t watchSlot() const { return m_watch.slot; }
  // Unwatched (0), it leaves the list.
  void setWatchSlot(uint32_t slot);
  static const std::vector<Transform*>& watchedChanges() { return s_watchedChanges; }
  static void clearWatchedChanges();
  ~Transform();

  static glm::quat eulerToQuat(const glm::vec3& deg);
  static glm::vec3 quatToEuler(const glm::quat& q);

 private:
  void refresh() const;

  SceneObject* m_owner;
  glm::vec3 m_localPos{0.0f};
  glm::quat m_localRot{1, 0, 0, 0};
  glm::vec3 m_localScale{1.0f};
  bool m_hasRect = false;
  RectData m_rect;
  mutable bool m_dirty = true;
  mutable glm::mat4 m_world{1.0f};
  mutable glm::quat m_worldRot{1, 0, 0, 0};
  uint64_t m_version = 0;
  // Not copied with the pose: watchers hold on to one transform.
  struct Watch {
    uint32_t slot = 0;
    bool listed = false;
    Watch() = default;
    Watch(const Watch&) {}
    Watch& operator=(const Watch&) { return *this; }
  } m_watch;
  inline static std::vector<Transform*> s_watchedChanges;
};
