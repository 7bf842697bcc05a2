#pragma once
#include <memory>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/scene/ComponentRegistry.h"

class SceneObject;
class ObjectTemplate;

// Builds objects from template and scene files, and copies live objects.
// Content errors write one log line naming the file, the JSON line and the
// field; the caller then gets nothing.
class TemplateLoader {
 public:
  static SceneObject* instantiate(const std::string& resPath, SceneObject* parent,
                                  const glm::vec3* pos = nullptr, const glm::quat* rot = nullptr);
  static SceneObject* instantiate(const ObjectTemplate& t, SceneObject* parent,
                                  const glm::vec3* pos = nullptr, const glm::quat* rot = nullptr);
  // A detached tree, not yet live; null on failure.
  static std::unique_ptr<SceneObject> build(const ObjectTemplate& t);
  static SceneObject* copy(const SceneObject* original, SceneObject* parent);
  // The object as template JSON (fields of registered components only).
  static Json serialize(const SceneObject* o);
  // Loads assets/scenes/<name>.json into the (empty) engine scene.
  static bool loadScene(const std::string& name);
  // 1-based line of a JSON pointer ("/components/0/speed") in `text`; 0 if unknown.
  static int lineOf(const std::string& text, const std::string& pointer);
};
