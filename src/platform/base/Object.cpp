/*
 * Each live object sits in a map by id and owns a shared handle; construction fills both and
 * destruction clears both.
 */
#include "platform/base/Object.h"

#include <unordered_map>

#include "platform/base/Assert.h"

namespace {
int32_t g_nextId = 1;
std::unordered_map<int32_t, Object*>& registry() {
  static std::unordered_map<int32_t, Object*> r;
  return r;
}
}  // namespace

Object::Object() : m_id(g_nextId++), m_handle(std::make_shared<ObjectHandle>()) {
  m_handle->ptr = this;
  const bool fresh = registry().insert_or_assign(m_id, this).second;
  Q_ASSERT(fresh);  // instance ids are never reused in a process
}

// Derived destructors have already run by now; until this point weak references still resolve.
Object::~Object() {
  m_handle->ptr = nullptr;
  registry().erase(m_id);
}

Object* Object::byInstanceId(int32_t id) {
  auto it = registry().find(id);
  return it == registry().end() ? nullptr : it->second;
}
