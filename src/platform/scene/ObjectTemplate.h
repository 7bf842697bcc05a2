#pragma once
#include <memory>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Resources.h"

class SceneObject;

// A parsed object template file, shared by every instance made from it.
// A template field of a component holds one of these (by resource path).
class ObjectTemplate : public Asset {
 public:
  std::string file;  // the file it came from, for messages
  std::string text;  // kept to name JSON lines in messages
  Json json;
  // Set after a build failed (and was logged), so it is not re-read and re-logged.
  mutable bool buildFailed = false;

  // Null (after one log line) when the file is missing or not JSON.
  static std::shared_ptr<ObjectTemplate> loadResource(const std::string& resPath);

  // A live instance under `parent` (a scene root when null); null on failure.
  SceneObject* instantiate(SceneObject* parent = nullptr) const;
  SceneObject* instantiate(const glm::vec3& pos, const glm::quat& rot, SceneObject* parent = nullptr) const;
};
