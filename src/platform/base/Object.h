#pragma once
#include <cstdint>
#include <memory>
#include <string>

class Object;

// Shared between an object and every weak reference to it; cleared when the
// object is really destroyed so references read empty from then on.
struct ObjectHandle {
  Object* ptr = nullptr;
};

// Base of everything that lives in a scene and can be referenced weakly.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  int32_t instanceId() const { return m_id; }
  const std::shared_ptr<ObjectHandle>& handle() const { return m_handle; }

  // Looks an object up by instance id (null once it is gone).
  static Object* byInstanceId(int32_t id);

 private:
  int32_t m_id;
  std::shared_ptr<ObjectHandle> m_handle;
};
